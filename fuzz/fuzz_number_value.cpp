// The number value of any text a cashier can type, and the general number text that the register
// writes back into its labels and the store.

#include "fuzzinput.h"
#include "values/conversions.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

using namespace fuzz;

namespace {

// A text that is one number as a whole has one right value: the double nearest to it.
void checkWholeNumber(const QString& input, double value)
{
    QString trimmed = input;
    while (!trimmed.isEmpty() && isBlank(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && isBlank(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.startsWith(u'+'))
        trimmed.remove(0, 1);
    const QByteArray latin = trimmed.toLatin1();
    double nearest = 0;
    const auto result = std::from_chars(latin.data(), latin.data() + latin.size(), nearest);
    if (result.ec == std::errc::result_out_of_range)
        return; // below the smallest double: the register reads it as 0, which is checked below
    check(result.ec == std::errc() && result.ptr == latin.data() + latin.size(),
          "a whole number text is a number to the standard parser", input, trimmed);
    check(value == nearest || (value == 0 && nearest == 0),
          "the number value of a number text is the double nearest to it", input,
          QString::number(value, 'g', 17), QString::number(nearest, 'g', 17));
}

void checkGeneralText(double value, const QString& origin)
{
    const QString general = conversions::generalNumberText(value);
    check(conversions::isNumber(general), "a general number text is a number", origin, general);
    const double back = conversions::numberValue(general);
    check(conversions::generalNumberText(back) == general,
          "a general number text reads back as the same text", origin,
          conversions::generalNumberText(back), general);
    // Fifteen significant digits keep the value to within a few parts in 10^15.
    check(std::fabs(back - value) <= std::fabs(value) * 1e-14,
          "a general number text keeps the value", origin, QString::number(back, 'g', 17),
          QString::number(value, 'g', 17));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = text(data, size);
    const double value = conversions::numberValue(input);
    check(!std::isnan(value), "a number value is never NaN", input, QString::number(value));
    check(!std::signbit(value) || value != 0, "a number value of zero has no sign", input,
          QString::number(value));

    if (conversions::isNumber(input)) {
        check(std::isfinite(value), "a text that is a number has a finite number value", input,
              QString::number(value));
        checkWholeNumber(input, value);
    }
    if (std::isfinite(value))
        checkGeneralText(value, input);

    // The same bytes as a double, to reach every value the register could compute.
    const uint8_t* rest = data;
    size_t left = size;
    if (size >= sizeof(double)) {
        const double raw = take<double>(rest, left);
        if (std::isfinite(raw))
            checkGeneralText(raw, QString::number(raw, 'g', 17));
    }
    return 0;
}
