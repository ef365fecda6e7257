// Currency values read from texts and doubles, and the currency arithmetic of the running total.

#include "fuzzinput.h"
#include "values/conversions.h"

#include <cmath>
#include <optional>

using conversions::Currency;
using namespace fuzz;

namespace {

// Held in 128 bits, so the comparisons and negations below are done in that width and cannot
// overflow.
constexpr Wide maxUnits = Currency::maxUnits;

QString unitsText(const std::optional<Currency>& amount)
{
    return amount ? QString::number(amount->units()) : QStringLiteral("(refused)");
}

// Puts one text to three tests: a text that is no number must be refused, a plain decimal must
// give the units worked out by exactScaled, and an accepted amount must survive toText and
// fromText unchanged.
void checkText(const QString& input)
{
    const auto amount = Currency::fromText(input);
    if (!conversions::isNumber(input))
        check(!amount, "a text that is no number has no currency value", input, unitsText(amount));
    // "1.23456" scaled by four decimals is 12345 with a rest of 6, which rounds up to 12346 units.
    // A result beyond maxUnits comes back as TooLarge, and then fromText must refuse the text.
    if (const Exact exact = exactScaled(input, 4, maxUnits); exact.kind != Exact::Kind::NotPlain) {
        const bool inRange = exact.kind == Exact::Kind::Value;
        const bool agrees = inRange ? amount && Wide(amount->units()) == exact.value : !amount;
        check(agrees, "the currency value of a text is its amount to four decimals", input,
              unitsText(amount), inRange ? wideText(exact.value) : QStringLiteral("(refused)"));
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
    // Only the lower bound is tested, which relies on no qint64 lying above maxUnits.
    check(left.has_value() == (Wide(a) >= -maxUnits), "every amount in range is a currency value",
          operands, unitsText(left));
    if (!left || !right)
        return;
    // Two 64-bit operands cannot overflow here, so these are the true results. With a at maxUnits
    // and b at 1, the sum is one too large and plus must come back empty.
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

// The exact value of a double in ten-thousandths, rounded half away from zero. Every finite
// double is a whole number of at most 53 bits times a power of two, which 128 bits hold exactly
// over the register's range.
Exact exactUnitsOf(double value)
{
    if (value == 0)
        return {Exact::Kind::Value, 0};
    int exponent = 0;
    // The fraction lies from 0.5 up to 1, so scaling it by 2^53 gives a whole number without loss,
    // and the value is mantissa times 2^shift. For 0.5 the mantissa is 2^52 and the shift -53,
    // which ends as 5000 units.
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = Wide(std::ldexp(fraction, 53));
    const int shift = exponent - 53;
    Wide units = mantissa * 10000;
    // Has to come before the shift: the product is below 2^67, so moving it up by at most 60
    // places still fits in 128 bits.
    if (shift > 60)
        return {Exact::Kind::TooLarge};
    if (shift >= 0) {
        units <<= shift;
    } else if (-shift > 100) {
        // Less than 2^67 divided by more than 2^100 is far below one half, and a divisor of 2^127
        // or more would not fit.
        units = 0;
    } else {
        const Wide divisor = Wide(1) << -shift;
        const Wide rest = units % divisor;
        units /= divisor;
        // Works on the magnitude, so halves move away from zero on both sides: 0.03125 is 312.5
        // units and becomes 313, and -0.03125 becomes -313.
        if (rest * 2 >= divisor)
            ++units;
    }
    if (units > maxUnits)
        return {Exact::Kind::TooLarge};
    return {Exact::Kind::Value, value < 0 ? -units : units};
}

void checkDouble(double value)
{
    const auto amount = Currency::fromDouble(value);
    const QString shown = QString::number(value, 'g', 17);
    if (!std::isfinite(value)) {
        check(!amount, "an infinity or NaN has no currency value", shown, unitsText(amount));
        // Returns before exactUnitsOf, whose split into fraction and exponent has a meaning for
        // finite values only.
        return;
    }
    const Exact exact = exactUnitsOf(value);
    const bool inRange = exact.kind == Exact::Kind::Value;
    check(inRange ? amount && Wide(amount->units()) == exact.value : !amount,
          "a double becomes its nearest ten-thousandth", shown, unitsText(amount),
          inRange ? wideText(exact.value) : QStringLiteral("(refused)"));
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
    // The first operand is at most 65535 units above the lower limit, so a small step down already
    // leaves the range.
    checkArithmetic(-Currency::maxUnits + (b & 0xffff), a);

    // Starts again at the first byte, so an input of eight bytes is enough to reach any double.
    const uint8_t* again = data;
    size_t remaining = size;
    checkDouble(take<double>(again, remaining));
    return 0;
}
