#include "values/conversions.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace conversions {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Exponents are kept within this bound while parsing; anything beyond it is far outside the
// range of a double either way, and the bound keeps the arithmetic below from overflowing.
constexpr qint64 exponentLimit = 1'000'000;

// A decimal number taken apart: value = digits x 10^exponent, digits without leading zeros
// (empty for zero).
struct Decimal
{
    bool negative = false;
    std::string digits;
    qint64 exponent = 0;
};

void appendExponentDigit(qint64& exponent, QChar digit)
{
    if (exponent < exponentLimit)
        exponent = exponent * 10 + (digit.unicode() - u'0');
}

Decimal normalised(Decimal d)
{
    const auto firstNonZero = d.digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        d.negative = false;
    } else {
        d.digits.erase(0, firstNonZero);
    }
    return d;
}

// The whole text as one number, blanks around it allowed; nothing when it is anything else.
std::optional<Decimal> parseWhole(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    qsizetype end = n;
    while (end > i && isBlank(text[end - 1]))
        --end;

    Decimal d;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false;
    qint64 fractionDigits = 0;
    bool seenPoint = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            anyDigit = true;
            d.digits.push_back(char(c.unicode()));
            if (seenPoint)
                ++fractionDigits;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;

    qint64 exponent = 0;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i >= end || !isDigit(text[i]))
            return std::nullopt;
        for (; i < end && isDigit(text[i]); ++i)
            appendExponentDigit(exponent, text[i]);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != end)
        return std::nullopt;

    d.exponent = exponent - fractionDigits;
    return normalised(std::move(d));
}

// The position of the leading digit: 0 for 1..9, 2 for 100..999, -1 for 0.1..0.9.
qint64 magnitude(const Decimal& d)
{
    return qint64(d.digits.size()) - 1 + d.exponent;
}

bool fitsDouble(const Decimal& d)
{
    if (d.digits.empty())
        return true;
    const qint64 m = magnitude(d);
    if (m < 308)
        return true;
    if (m > 308)
        return false;
    // Near the top of the range only a real conversion can tell.
    const std::string text = d.digits + "e" + std::to_string(d.exponent);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && std::isfinite(value);
}

void incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The value times 10^decimals, rounded half away from zero to a whole number, as its digits
// (no sign, "0" for zero). The caller has checked that the value fits a double, so the result
// is at most a few hundred digits long.
std::string scaledWholeDigits(const Decimal& d, int decimals)
{
    if (d.digits.empty())
        return "0";
    const qint64 shift = d.exponent + decimals;
    std::string whole;
    if (shift >= 0) {
        whole = d.digits + std::string(std::size_t(shift), '0');
    } else {
        const qint64 cut = -shift;
        const qint64 size = qint64(d.digits.size());
        bool roundUp = false;
        if (cut < size) {
            whole = d.digits.substr(0, std::size_t(size - cut));
            roundUp = d.digits[std::size_t(size - cut)] >= '5';
        } else {
            whole = "0";
            roundUp = cut == size && d.digits[0] >= '5';
        }
        if (roundUp)
            incrementDigits(whole);
    }
    const auto firstNonZero = whole.find_first_not_of('0');
    return firstNonZero == std::string::npos ? std::string("0") : whole.substr(firstNonZero);
}

} // namespace

double numberValue(QStringView text)
{
    std::string number;
    bool anyDigit = false;
    bool seenPoint = false;
    bool seenSign = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            continue;
        if ((c == u'+' || c == u'-') && !seenSign && !anyDigit && !seenPoint) {
            seenSign = true;
            if (c == u'-')
                number.push_back('-');
        } else if (isDigit(c)) {
            anyDigit = true;
            number.push_back(char(c.unicode()));
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            number.push_back('.');
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;

    // An exponent counts only when at least one digit follows the "e" and its sign.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        while (j < n && isBlank(text[j]))
            ++j;
        bool negativeExponent = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            negativeExponent = text[j] == u'-';
            ++j;
        }
        qint64 exponent = 0;
        bool anyExponentDigit = false;
        for (; j < n; ++j) {
            if (isBlank(text[j]))
                continue;
            if (!isDigit(text[j]))
                break;
            anyExponentDigit = true;
            appendExponentDigit(exponent, text[j]);
        }
        if (anyExponentDigit)
            number += "e" + std::to_string(negativeExponent ? -exponent : exponent);
    }

    double value = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small a zero; the digits tell which.
        const auto parsed =
            parseWhole(QString::fromLatin1(number.data(), qsizetype(number.size())));
        if (!parsed || parsed->digits.empty() || magnitude(*parsed) < 0)
            return 0.0;
        return parsed->negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value == 0.0 ? 0.0 : value;
}

QString generalNumberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen digits round the very largest doubles up past the largest double, to a text that
    // would read back as an infinity; those are written rounded toward zero instead.
    constexpr double largestRoundedUp = 1.79769313486231e308;
    if (std::isfinite(value) && std::fabs(value) > largestRoundedUp)
        return value < 0 ? QStringLiteral("-1.79769313486231e+308")
                         : QStringLiteral("1.79769313486231e+308");
    return QString::number(value, 'g', 15);
}

bool isNumber(QStringView text)
{
    const auto parsed = parseWhole(text);
    return parsed && fitsDouble(*parsed);
}

QString amountFormat(const QString& text)
{
    const auto parsed = parseWhole(text);
    if (!parsed || !fitsDouble(*parsed))
        return text;
    std::string cents = scaledWholeDigits(*parsed, 2);
    if (cents.size() < 3)
        cents.insert(0, 3 - cents.size(), '0');
    cents.insert(cents.size() - 2, 1, '.');
    if (parsed->negative && cents.find_first_not_of("0.") != std::string::npos)
        cents.insert(0, 1, '-');
    return QString::fromLatin1(cents.data(), qsizetype(cents.size()));
}

std::optional<Currency> Currency::fromUnits(qint64 units)
{
    if (units < -maxUnits)
        return std::nullopt;
    return Currency(units);
}

std::optional<Currency> Currency::fromText(QStringView text)
{
    const auto parsed = parseWhole(text);
    if (!parsed || !fitsDouble(*parsed))
        return std::nullopt;
    const std::string units = scaledWholeDigits(*parsed, 4);
    if (units.size() > 19)
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto result = std::from_chars(units.data(), units.data() + units.size(), magnitude);
    if (result.ec != std::errc() || magnitude > static_cast<unsigned long long>(maxUnits))
        return std::nullopt;
    const auto signedUnits = static_cast<qint64>(magnitude);
    return Currency(parsed->negative ? -signedUnits : signedUnits);
}

std::optional<Currency> Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Scaling the whole value by 10^4 in doubles would round it before it is rounded to
    // ten-thousandths, and for large amounts lose them. The whole part and the fraction are
    // split apart exactly and only the fraction is scaled; each comparison with its product is
    // made by fma, whose single rounding keeps the sign of the exact difference.
    const double magnitude = std::fabs(value);
    const double whole = std::trunc(magnitude);
    // The first whole amount past the range (its ten-thousandths would not fit 64 bits).
    constexpr double firstOutOfRange = 922337203685478.0;
    if (whole >= firstOutOfRange)
        return std::nullopt;
    const double fraction = magnitude - whole;
    const double scale = double(unitsPerWhole);
    double tenThousandths = std::floor(fraction * scale);
    if (std::fma(fraction, scale, -tenThousandths) < 0)
        tenThousandths -= 1;
    if (std::fma(fraction, scale, -(tenThousandths + 0.5)) >= 0)
        tenThousandths += 1;
    qint64 units = 0;
    if (__builtin_add_overflow(static_cast<qint64>(whole) * unitsPerWhole,
                               static_cast<qint64>(tenThousandths), &units))
        return std::nullopt;
    return fromUnits(value < 0 ? -units : units);
}

std::optional<Currency> Currency::plus(Currency other) const
{
    qint64 sum = 0;
    if (__builtin_add_overflow(m_units, other.m_units, &sum))
        return std::nullopt;
    return fromUnits(sum);
}

std::optional<Currency> Currency::minus(Currency other) const
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &difference))
        return std::nullopt;
    return fromUnits(difference);
}

double Currency::toDouble() const
{
    return double(m_units) / double(unitsPerWhole);
}

QString Currency::toText() const
{
    const bool negative = m_units < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(m_units)
                                                  : static_cast<unsigned long long>(m_units);
    const unsigned long long whole = magnitude / unitsPerWhole;
    unsigned long long fraction = magnitude % unitsPerWhole;
    QString text = QString::number(whole);
    if (fraction != 0) {
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    if (negative)
        text.prepend(u'-');
    return text;
}

std::optional<QString> textOfValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return generalNumberText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        if (value.canConvert<QString>())
            return value.toString();
        return std::nullopt;
    }
}

double numberOfValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return numberValue(textOfValue(value).value_or(QString()));
    }
}

QString dateText(QDate date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString timeText(QTime time)
{
    // The locale's long time form has the seconds the clock needs, but also a time zone,
    // which a shop's clock does not show: keep every part of the form but the zone.
    const QString form = QLocale().timeFormat(QLocale::LongFormat);
    QString withoutZone;
    bool quoted = false;
    for (const QChar c : form) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u't' && !quoted)
            continue;
        withoutZone += c;
    }
    return QLocale().toString(time, withoutZone.simplified());
}

} // namespace conversions
