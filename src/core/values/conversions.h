#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <compare>
#include <limits>
#include <optional>

// The register keeps its amounts as texts in its boxes and labels; these functions turn those
// texts into numbers and back. They use "." as the decimal point whatever the user's locale, so
// that a number read back is the number that was written. Only the date and time texts follow
// the locale, because they are for the cashier to read.
namespace conversions {

// The number at the start of a text: sign, digits, one ".", an exponent, with blanks skipped.
// A text that starts with no number gives 0 ("3abc" gives 3, "" gives 0). A number too large
// for a double gives an infinity, which callers must refuse rather than show or store.
double numberValue(QStringView text);

// Up to 15 significant digits, no grouping, no trailing zeros: 7.5, 12, 0.
QString generalNumberText(double value);

// True when the text, blanks around it aside, is one number and nothing else, and that number
// fits a double.
bool isNumber(QStringView text);

// A text that is a number as a whole becomes that number with exactly two decimals, rounded
// half away from zero on its decimal digits (12.5 gives 12.50, -3 gives -3.00). Any other text,
// the empty text included, comes back unchanged.
QString amountFormat(const QString& text);

// A money amount with four fixed decimals, held as a signed 64-bit count of ten-thousandths.
// Every operation that would leave the range says so instead of wrapping.
class Currency
{
public:
    static constexpr qint64 unitsPerWhole = 10000;
    static constexpr qint64 maxUnits = std::numeric_limits<qint64>::max();

    constexpr Currency() = default;

    static std::optional<Currency> fromUnits(qint64 units);
    // Fails for a text that is not a number as a whole, or whose value leaves the range.
    static std::optional<Currency> fromText(QStringView text);
    // Rounds to four decimals; fails for an infinity, a NaN or a value out of range.
    static std::optional<Currency> fromDouble(double value);

    std::optional<Currency> plus(Currency other) const;
    std::optional<Currency> minus(Currency other) const;

    qint64 units() const { return m_units; }
    double toDouble() const;
    // Like the general number text, with at most four decimals: 12.5, 7, -0.0001.
    QString toText() const;

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(qint64 units) : m_units(units) {}

    qint64 m_units = 0;
};

// A stored value as text: a text unchanged, a number as its general number text. A missing
// (null) value has no text.
std::optional<QString> textOfValue(const QVariant& value);

// A stored value as a number: a number as it is, a text by its number value, a missing value 0.
double numberOfValue(const QVariant& value);

// The date in the user's short date form, the time with hours, minutes and seconds.
QString dateText(QDate date);
QString timeText(QTime time);

} // namespace conversions
