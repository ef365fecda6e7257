// The amount format the register keeps its total, prices and amount paid in.

#include "fuzzinput.h"
#include "values/conversions.h"

#include <QRegularExpression>

#include <cmath>

using namespace fuzz;

namespace {

// Digits, a point and exactly two decimals; no leading zeros, no sign on zero.
bool isAmountText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^-?(0|[1-9][0-9]*)\\.[0-9][0-9]$"));
    return form.match(text).hasMatch() && text != QStringLiteral("-0.00");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = text(data, size);
    const QString formatted = conversions::amountFormat(input);
    if (!conversions::isNumber(input)) {
        check(formatted == input, "the amount format leaves a text that is no number unchanged",
              input, formatted, input);
    } else {
        check(isAmountText(formatted), "the amount format of a number has two decimals", input,
              formatted);
        check(conversions::amountFormat(formatted) == formatted,
              "the amount format of an amount-format text is the same text", input,
              conversions::amountFormat(formatted), formatted);
        // A plain decimal has one right answer: its cents, rounded half away from zero.
        constexpr Wide limit = Wide(1) << 120;
        if (const Exact exact = exactScaled(input, 2, limit); exact.kind == Exact::Kind::Value) {
            const Wide magnitude = exact.value < 0 ? -exact.value : exact.value;
            QString expected = wideText(magnitude / 100) + u'.' +
                               wideText(magnitude % 100).rightJustified(2, u'0');
            if (exact.value < 0)
                expected.prepend(u'-');
            check(formatted == expected, "the amount format rounds half away from zero to cents",
                  input, formatted, expected);
        }
        // Rounding to cents moves the value by half a cent at most (beyond the double's own
        // rounding of each text).
        const double before = conversions::numberValue(input);
        const double after = conversions::numberValue(formatted);
        check(std::fabs(after - before) <= 0.005 * (1 + 1e-9) + std::fabs(before) * 4.5e-16,
              "the amount format rounds to the nearest cent", input, formatted);
    }

    // Whole cents written out by hand are already in the amount format.
    const uint8_t* rest = data;
    size_t left = size;
    const auto cents = take<qint64>(rest, left);
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    const QString amount = (cents < 0 ? QStringLiteral("-") : QString()) +
                           QString::number(magnitude / 100) + u'.' +
                           QString::number(magnitude % 100).rightJustified(2, u'0');
    check(conversions::amountFormat(amount) == amount,
          "the amount format of an amount-format text is the same text", amount,
          conversions::amountFormat(amount), amount);
    return 0;
}
