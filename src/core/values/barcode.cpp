#include "values/barcode.h"

#include "values/inivalue.h"

#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;
using IniValue::listText;
using IniValue::scalarText;

namespace Barcodes {
namespace {

constexpr int barcodeDigits = 13;
// Between the prefix and the check digit: the code, the value and the value's check digit.
constexpr int bodyDigits = barcodeDigits - 2 - 1;

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int digitAt(QStringView text, qsizetype i)
{
    return text[i].unicode() - u'0';
}

// GS1's weighting factors of the price check digit, each digit's product as its table gives it.
int weighTwoMinus(int d)
{
    const int p = 2 * d;
    return (p % 10 - p / 10 + 10) % 10;
}

int weighThree(int d)
{
    return 3 * d % 10;
}

int weighFivePlus(int d)
{
    const int p = 5 * d;
    return (p % 10 + p / 10) % 10;
}

int weighFiveMinus(int d)
{
    const int p = 5 * d;
    return (p % 10 - p / 10 + 10) % 10;
}

qsizetype indexOf(int prefix)
{
    for (qsizetype i = 0; i < qsizetype(prefixes.size()); ++i) {
        if (prefixes[std::size_t(i)] == prefix)
            return i;
    }
    return -1;
}

QString prefixKey(int prefix)
{
    return u"barcodes/prefix%1"_s.arg(prefix, 2, 10, QChar(u'0'));
}

} // namespace

const Layout* Rules::layoutOf(int prefix) const
{
    const qsizetype i = indexOf(prefix);
    if (i < 0 || !layouts[std::size_t(i)])
        return nullptr;
    return &*layouts[std::size_t(i)];
}

void Rules::setLayout(int prefix, std::optional<Layout> layout)
{
    if (const qsizetype i = indexOf(prefix); i >= 0)
        layouts[std::size_t(i)] = layout;
}

bool Rules::soldByWeight(const QString& itemcode) const
{
    return perKg.isEmpty() || perKg.contains(itemcode);
}

std::optional<Layout> layoutNamed(QStringView name, bool* known)
{
    if (known)
        *known = true;
    const QString word = name.trimmed().toString().toLower();
    if (word.isEmpty() || word == u"none"_s)
        return std::nullopt;
    if (known)
        *known = false;
    const QStringList parts = word.split(u'-');
    if (parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    Layout layout;
    if (parts[0] == u"price"_s)
        layout.measure = Measure::Price;
    else if (parts[0] == u"weight"_s)
        layout.measure = Measure::Weight;
    else
        return std::nullopt;
    if (parts.size() == 4 && parts[3] != u"check"_s)
        return std::nullopt;
    layout.valueCheck = parts.size() == 4;
    if (parts[1].size() != 1 || parts[2].size() != 1 || !allDigits(parts[1]) ||
        !allDigits(parts[2]))
        return std::nullopt;
    layout.codeDigits = parts[1].toInt();
    layout.valueDigits = parts[2].toInt();
    // The price check digit is GS1's for four and five digits only.
    if (layout.codeDigits < 1 || layout.valueDigits < 1 ||
        layout.codeDigits + layout.valueDigits + (layout.valueCheck ? 1 : 0) != bodyDigits ||
        (layout.valueCheck && layout.valueDigits != 4 && layout.valueDigits != 5))
        return std::nullopt;
    if (known)
        *known = true;
    return layout;
}

QString nameOf(const Layout& layout)
{
    return u"%1-%2-%3%4"_s.arg(layout.measure == Measure::Price ? u"price"_s : u"weight"_s)
        .arg(layout.codeDigits)
        .arg(layout.valueDigits)
        .arg(layout.valueCheck ? u"-check"_s : QString());
}

Rules read(const QString& settingsPath)
{
    Rules rules;
    if (!QFileInfo(settingsPath).isFile())
        return rules;
    const QSettings file(settingsPath, QSettings::IniFormat);
    const auto layoutAt = [&](const QString& key) -> std::optional<std::optional<Layout>> {
        if (!file.contains(key))
            return std::nullopt;
        const QString text = scalarText(file.value(key));
        bool known = false;
        const std::optional<Layout> layout = layoutNamed(text, &known);
        if (!known) {
            rules.problems << u"[barcodes] %1=%2: none, or a layout such as price-5-5, "
                              "price-5-4-check or weight-5-5."_s.arg(key.section(u'/', 1), text);
            return std::optional<Layout>();
        }
        return layout;
    };
    if (const auto all = layoutAt(u"barcodes/layout"_s)) {
        for (const int prefix : prefixes)
            rules.setLayout(prefix, *all);
    }
    for (const int prefix : prefixes) {
        if (const auto own = layoutAt(prefixKey(prefix)))
            rules.setLayout(prefix, *own);
    }
    for (const QString& code : listText(file.value(u"barcodes/per_kg"_s))) {
        if (!code.trimmed().isEmpty())
            rules.perKg << code.trimmed();
    }
    const QString multiply = scalarText(file.value(u"register/multiply"_s)).trimmed().toLower();
    if (multiply == u"yes"_s || multiply == u"1"_s || multiply == u"true"_s)
        rules.multiply = true;
    else if (!multiply.isEmpty() && multiply != u"no"_s && multiply != u"0"_s &&
             multiply != u"false"_s)
        rules.problems << u"[register] multiply=%1: yes or no."_s.arg(multiply);
    return rules;
}

int checkDigit(QStringView digits)
{
    // From the right, the digits weigh 3, 1, 3, ...: the check digit makes the sum a multiple
    // of 10.
    int sum = 0;
    bool three = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, three = !three)
        sum += digitAt(digits, i) * (three ? 3 : 1);
    return (10 - sum % 10) % 10;
}

int valueCheckDigit(QStringView digits)
{
    if (digits.size() == 4) {
        const int sum = weighTwoMinus(digitAt(digits, 0)) + weighTwoMinus(digitAt(digits, 1)) +
                        weighThree(digitAt(digits, 2)) + weighFiveMinus(digitAt(digits, 3));
        return sum * 3 % 10;
    }
    if (digits.size() == 5) {
        const int sum = weighFivePlus(digitAt(digits, 0)) + weighTwoMinus(digitAt(digits, 1)) +
                        weighFiveMinus(digitAt(digits, 2)) + weighFivePlus(digitAt(digits, 3)) +
                        weighTwoMinus(digitAt(digits, 4));
        // The check digit is the one whose 5- product takes the sum up to a multiple of 10.
        const int wanted = (10 - sum % 10) % 10;
        for (int d = 0; d < 10; ++d) {
            if (weighFiveMinus(d) == wanted)
                return d;
        }
    }
    return -1;
}

Reading recognise(const Rules& rules, QStringView code)
{
    Reading reading;
    if (!allDigits(code))
        return reading;
    QString digits;
    if (code.size() == barcodeDigits - 1 && code.front() == u'2') {
        digits = u'0' + code.toString();
        reading.upc = true;
    } else if (code.size() == barcodeDigits) {
        digits = code.toString();
    } else {
        return reading;
    }
    const int prefix = digitAt(digits, 0) * 10 + digitAt(digits, 1);
    const Layout* layout = rules.layoutOf(prefix);
    if (!layout)
        return reading;
    reading.prefix = prefix;
    reading.layout = *layout;
    const QStringView all(digits);
    const QStringView value =
        all.sliced(barcodeDigits - 1 - layout->valueDigits, layout->valueDigits);
    if (checkDigit(all.first(barcodeDigits - 1)) != digitAt(all, barcodeDigits - 1) ||
        (layout->valueCheck &&
         valueCheckDigit(value) != digitAt(all, 2 + qsizetype(layout->codeDigits)))) {
        reading.kind = Reading::Kind::Misread;
        return reading;
    }
    reading.kind = Reading::Kind::Read;
    reading.itemcode = all.sliced(2, layout->codeDigits).toString();
    reading.value = value.toLongLong();
    return reading;
}

QString encode(const Reading& reading)
{
    const Layout& layout = reading.layout;
    if (reading.itemcode.size() != layout.codeDigits || !allDigits(reading.itemcode) ||
        reading.value < 0 || indexOf(reading.prefix) < 0 || (reading.upc && reading.prefix != 2))
        return {};
    const QString value = QString::number(reading.value).rightJustified(layout.valueDigits, u'0');
    if (value.size() != layout.valueDigits)
        return {};
    QString digits = u"%1"_s.arg(reading.prefix, 2, 10, QChar(u'0')) + reading.itemcode;
    if (layout.valueCheck)
        digits += QString::number(valueCheckDigit(value));
    digits += value;
    digits += QString::number(checkDigit(digits));
    return reading.upc ? digits.sliced(1) : digits;
}

} // namespace Barcodes
