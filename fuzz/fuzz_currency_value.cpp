// Currency values read from texts and doubles, and the currency arithmetic of the running total.

#include "fuzzinput.h"
#include "toolkit/conversions.h"

#include <cmath>
#include <optional>

using conversions::Currency;
using namespace fuzz;

namespace {

using Wide = __int128;

constexpr Wide maxUnits = Currency::maxUnits;

QString wideText(Wide value)
{
    if (value == 0)
        return QStringLiteral("0");
    const bool negative = value < 0;
    QString digits;
    for (Wide rest = negative ? -value : value; rest > 0; rest /= 10)
        digits.prepend(QChar(char16_t(u'0' + int(rest % 10))));
    return negative ? u'-' + digits : digits;
}

QString unitsText(const std::optional<Currency>& amount)
{
    return amount ? QString::number(amount->units()) : QStringLiteral("(refused)");
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The ten-thousandths a plain decimal text stands for, worked out exactly in 128 bits, rounded
// half away from zero; nothing when the text is not a plain decimal of at most 30 digits with a
// small exponent (those are left to the other checks). The outer optional says whether the
// text was worked out at all, the inner one whether its amount fits the register's range.
std::optional<std::optional<Wide>> exactUnits(const QString& input)
{
    qsizetype i = 0;
    qsizetype end = input.size();
    while (i < end && isBlank(input[i]))
        ++i;
    while (end > i && isBlank(input[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (input[i] == u'+' || input[i] == u'-'))
        negative = input[i++] == u'-';
    Wide digits = 0;
    int significant = 0;
    int fraction = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < end; ++i) {
        const QChar c = input[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (digits != 0 || c != u'0')
                ++significant;
            if (significant > 30)
                return std::nullopt;
            digits = digits * 10 + (c.unicode() - u'0');
            if (point)
                ++fraction;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < end && (input[i] == u'e' || input[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (input[i] == u'+' || input[i] == u'-'))
            negativeExponent = input[i++] == u'-';
        if (i >= end || input[i] < u'0' || input[i] > u'9')
            return std::nullopt;
        for (; i < end && input[i] >= u'0' && input[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (input[i].unicode() - u'0');
            if (exponent > 60)
                return std::nullopt;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != end)
        return std::nullopt;

    int shift = exponent - fraction + 4;
    Wide units = digits;
    if (digits == 0) {
        units = 0;
    } else if (shift >= 0) {
        for (; shift > 0; --shift) {
            if (units > maxUnits)
                return std::optional<Wide>(); // far out of range; stop before 128 bits wrap
            units *= 10;
        }
    } else {
        Wide divisor = 1;
        int cut = -shift;
        if (cut > 37)
            units = 0; // 30 digits moved 38 places down: far below half a unit
        else {
            for (; cut > 0; --cut)
                divisor *= 10;
            const Wide rest = units % divisor;
            units /= divisor;
            if (rest * 2 >= divisor)
                ++units;
        }
    }
    if (units > maxUnits)
        return std::optional<Wide>();
    return std::optional<Wide>(negative ? -units : units);
}

void checkText(const QString& input)
{
    const auto amount = Currency::fromText(input);
    if (!conversions::isNumber(input))
        check(!amount, "a text that is no number has no currency value", input, unitsText(amount));
    if (const auto exact = exactUnits(input)) {
        const bool agrees =
            exact->has_value() ? amount && Wide(amount->units()) == **exact : !amount;
        check(agrees, "the currency value of a text is its amount to four decimals", input,
              unitsText(amount),
              exact->has_value() ? wideText(**exact) : QStringLiteral("(refused)"));
    }
    if (amount) {
        const auto back = Currency::fromText(amount->toText());
        check(back && *back == *amount, "currency text read back gives the same amount", input,
              unitsText(back), unitsText(amount));
    }
}

void checkArithmetic(qint64 a, qint64 b)
{
    const auto left = Currency::fromUnits(a);
    const auto right = Currency::fromUnits(b);
    const QString operands = QString::number(a) + QStringLiteral(", ") + QString::number(b);
    check(left.has_value() == (Wide(a) >= -maxUnits), "every amount in range is a currency value",
          operands, unitsText(left));
    if (!left || !right)
        return;
    const Wide sum = Wide(a) + Wide(b);
    const Wide difference = Wide(a) - Wide(b);
    const auto plus = left->plus(*right);
    const auto minus = left->minus(*right);
    const auto inRange = [](Wide value) { return value >= -maxUnits && value <= maxUnits; };
    check(inRange(sum) ? plus && Wide(plus->units()) == sum : !plus,
          "currency addition never wraps", operands, unitsText(plus), wideText(sum));
    check(inRange(difference) ? minus && Wide(minus->units()) == difference : !minus,
          "currency subtraction never wraps", operands, unitsText(minus), wideText(difference));
}

void checkDouble(double value)
{
    const auto amount = Currency::fromDouble(value);
    const QString shown = QString::number(value, 'g', 17);
    if (!std::isfinite(value)) {
        check(!amount, "an infinity or NaN has no currency value", shown, unitsText(amount));
        return;
    }
    const double scaled = value * 1e4;
    // Clearly inside the range, and clearly outside it; the edge itself is left to the double.
    if (std::fabs(scaled) < 9.2e18)
        check(amount.has_value(), "a double in range has a currency value", shown,
              unitsText(amount));
    if (std::fabs(scaled) > 9.3e18)
        check(!amount, "a double out of range has no currency value", shown, unitsText(amount));
    if (amount) {
        const double off = std::fabs(double(amount->units()) - scaled);
        check(off <= 0.5 + std::fabs(scaled) * 3e-16, "a double becomes its nearest ten-thousandth",
              shown, unitsText(amount));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkText(text(data, size));

    const uint8_t* rest = data;
    size_t left = size;
    const auto a = take<qint64>(rest, left);
    const auto b = take<qint64>(rest, left);
    checkArithmetic(a, b);
    // Amounts near the edges of the range, where wrapping would show.
    checkArithmetic(Currency::maxUnits - (a & 0xffff), b);
    checkArithmetic(-Currency::maxUnits + (b & 0xffff), a);

    const uint8_t* again = data;
    size_t remaining = size;
    checkDouble(take<double>(again, remaining));
    return 0;
}
