// The currency text of every amount the register can hold: the running total is written into its
// label as this text and read back from there for the next posting.

#include "fuzzinput.h"
#include "values/conversions.h"

#include <QRegularExpression>

#include <cmath>

using conversions::Currency;
using namespace fuzz;

namespace {

// Digits without leading zeros, then at most four decimals without trailing zeros.
bool isCurrencyText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]{0,3}[1-9])?$"));
    return form.match(text).hasMatch() && text != QStringLiteral("-0");
}

// The amount rounded half away from zero to whole cents, in the amount format.
QString centsText(qint64 units)
{
    const bool negative = units < 0;
    Wide magnitude = negative ? -Wide(units) : Wide(units);
    Wide cents = magnitude / 100;
    if (magnitude % 100 >= 50)
        ++cents;
    const auto whole = quint64(cents / 100);
    const auto part = int(cents % 100);
    QString text = QString::number(whole) + u'.' + QString::number(part).rightJustified(2, u'0');
    if (negative && cents != 0)
        text.prepend(u'-');
    return text;
}

void checkUnits(qint64 units)
{
    const auto amount = Currency::fromUnits(units);
    const QString given = QString::number(units);
    if (!amount) {
        check(units < -Currency::maxUnits, "every amount in range is a currency value", given,
              QStringLiteral("(refused)"));
        return;
    }
    const QString text = amount->toText();
    check(isCurrencyText(text), "a currency text is digits with at most four decimals", given,
          text);
    const auto back = Currency::fromText(text);
    check(back && back->units() == units, "currency text read back gives the same amount", given,
          back ? QString::number(back->units()) : QStringLiteral("(refused)"), given);
    check(conversions::isNumber(text), "a currency text is a number", given, text);
    check(conversions::amountFormat(text) == centsText(units),
          "the amount format of a currency text is its amount to the cent", given,
          conversions::amountFormat(text), centsText(units));
    const double value = conversions::numberValue(text);
    const double expected = amount->toDouble();
    check(std::fabs(value - expected) <= std::fabs(expected) * 4.5e-16,
          "the number value of a currency text is its amount", given,
          QString::number(value, 'g', 17), QString::number(expected, 'g', 17));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* rest = data;
    size_t left = size;
    const auto units = take<qint64>(rest, left);
    checkUnits(units);
    // Small amounts, the ones a shop sees, and the edges of the range.
    checkUnits(units % 10'000'000);
    checkUnits(Currency::maxUnits - (units & 0xffff));
    checkUnits(-Currency::maxUnits + (units & 0xffff));
    return 0;
}
