// The in-store barcodes a scanner may send, read under the layouts a kel.ini can give: whatever is
// read as a price or a weight is the very barcode scanned, built again from what was read, and
// its check digits hold; what is refused as misread is a barcode of a prefix in use whose check
// digits do not hold; anything else is left an item code.

#include "fuzzinput.h"
#include "values/barcode.h"

using Barcodes::Layout;
using Barcodes::Reading;
using namespace fuzz;

namespace {

// Every layout kel.ini can name for a prefix, none first.
QList<std::optional<Layout>> allLayouts()
{
    QList<std::optional<Layout>> layouts{std::nullopt};
    for (const QString& measure : {QStringLiteral("price"), QStringLiteral("weight")}) {
        for (int code = 0; code <= 10; ++code) {
            for (const QString& check : {QString(), QStringLiteral("-check")}) {
                const QString name =
                    QStringLiteral("%1-%2-%3%4").arg(measure).arg(code).arg(10 - code).arg(check);
                if (const auto layout = Barcodes::layoutNamed(name))
                    layouts << layout;
                const QString shorter =
                    QStringLiteral("%1-%2-%3%4").arg(measure).arg(code).arg(9 - code).arg(check);
                if (const auto layout = Barcodes::layoutNamed(shorter))
                    layouts << layout;
            }
        }
    }
    return layouts;
}

bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QList<std::optional<Layout>> layouts = allLayouts();
    const uint8_t* rest = data;
    size_t left = size;
    // One byte a prefix picks its layout; then the code, as digits (one a byte) or as any text.
    Barcodes::Rules rules;
    for (const int prefix : Barcodes::prefixes)
        rules.setLayout(prefix, layouts[take<uint8_t>(rest, left) % layouts.size()]);
    const auto mode = take<uint8_t>(rest, left);
    QString code;
    if (mode % 2 == 0) {
        for (size_t i = 0; i < left && i < 14; ++i)
            code += QChar(char16_t(u'0' + rest[i] % 10));
    } else {
        code = text(rest, left);
    }

    const Reading reading = Barcodes::recognise(rules, code);
    const bool barcodeForm =
        allDigits(code) && (code.size() == 13 || (code.size() == 12 && code.front() == u'2'));
    const QString full = code.size() == 12 ? u'0' + code : code;
    const int prefix = barcodeForm ? full.left(2).toInt() : -1;
    const Layout* layout = barcodeForm ? rules.layoutOf(prefix) : nullptr;

    switch (reading.kind) {
    case Reading::Kind::ItemCode:
        check(!layout, "a barcode of a prefix in use is never left an item code", code,
              QStringLiteral("(item code)"));
        break;
    case Reading::Kind::Misread: {
        check(layout != nullptr, "only a barcode of a prefix in use is misread", code,
              QStringLiteral("(misread)"));
        const bool checkHolds =
            Barcodes::checkDigit(QStringView(full).first(12)) == full.back().unicode() - u'0';
        const QString value = full.mid(12 - layout->valueDigits, layout->valueDigits);
        const bool valueHolds =
            !layout->valueCheck ||
            Barcodes::valueCheckDigit(value) == full[2 + layout->codeDigits].unicode() - u'0';
        check(!checkHolds || !valueHolds, "a barcode misread has a check digit that fails", code,
              QStringLiteral("(misread)"));
        break;
    }
    case Reading::Kind::Read: {
        check(layout != nullptr && reading.layout == *layout,
              "a barcode read is read by its prefix's layout", code,
              Barcodes::nameOf(reading.layout));
        const QString again = Barcodes::encode(reading);
        check(again == code, "a barcode read is built again digit for digit", code, again, code);
        check(Barcodes::checkDigit(QStringView(full).first(12)) == full.back().unicode() - u'0',
              "the check digit of a barcode read holds", code, full);
        if (layout->valueCheck) {
            const QString value = full.mid(12 - layout->valueDigits, layout->valueDigits);
            check(Barcodes::valueCheckDigit(value) == full[2 + layout->codeDigits].unicode() - u'0',
                  "the price check digit of a barcode read holds", code, full);
        }
        check(reading.itemcode == full.mid(2, layout->codeDigits),
              "the item code is the digits after the prefix", code, reading.itemcode);
        check(reading.value >= 0 && QString::number(reading.value).size() <= layout->valueDigits,
              "the value fits its digits", code, QString::number(reading.value));
        break;
    }
    }
    return 0;
}
