#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// The in-store barcodes of items sold by measure: the labels a shop's scale or pricing gun prints,
// EAN-13 numbers starting 20 to 29 and UPC-A numbers starting 2 (read as the EAN-13 number 02 and
// the same eleven digits). Each carries an item code and the price or the weight of that one item.
// Which of these prefixes the shop uses, and how, comes from kel.ini:
//
//     [barcodes]
//     layout=none              the layout of every prefix 02, 20-29; none (the register as it
//                              always was: a code of 12 or 13 digits is an item code like any
//                              other), or one of
//                                price-5-5         2P CCCCC VVVVV K  price in cents, to 999.99
//                                price-5-4-check   2P CCCCC X VVVV K  price to 99.99, price check
//                                price-4-5-check   2P CCCC X VVVVV K  price to 999.99, price check
//                                price-4-6         2P CCCC VVVVVV K   price to 9999.99
//                                weight-5-5        2P CCCCC VVVVV K   weight in grams, to 99.999 kg
//                                weight-5-4-check  2P CCCCC X VVVV K  weight to 9.999 kg, check
//                                weight-4-5-check  2P CCCC X VVVVV K  weight to 99.999 kg, check
//                              or any price-C-V or weight-C-V[-check] whose C code digits, V value
//                              digits and check digit take the ten digits between prefix and K
//     prefix02= ... prefix29=  the layout of one prefix, over layout= (none leaves it out)
//     per_kg=                  the item codes priced per kilogram, separated by commas: a weight
//                              barcode of any other item is refused. Empty: the shop marks none,
//                              and a weight barcode sells its item's price as the price per kg
//     [register]
//     multiply=no              yes: "3*" typed before a scan or an item code posts 3 of it
//
// P is the prefix's second digit, C the item code as the catalogue holds it (leading zeros kept),
// X the price check digit (GS1's four- and five-digit algorithms), V the value, K the barcode's
// check digit (GS1 modulo 10). A barcode of a prefix the shop uses whose check digit is wrong is
// never read as another code.
namespace Barcodes {

enum class Measure { Price, Weight };

struct Layout
{
    Measure measure = Measure::Price;
    int codeDigits = 5;
    int valueDigits = 5;
    bool valueCheck = false;

    friend bool operator==(const Layout&, const Layout&) = default;
};

// The prefixes for in-store use, in the order Rules keeps their layouts: 02, then 20 to 29.
inline constexpr std::array<int, 11> prefixes{2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

struct Rules
{
    std::array<std::optional<Layout>, prefixes.size()> layouts{};
    // The item codes priced per kilogram; empty when the shop marks none.
    QStringList perKg;
    bool multiply = false;
    // One message each for a value that could not be used (that setting is then left at none).
    QStringList problems;

    const Layout* layoutOf(int prefix) const;
    void setLayout(int prefix, std::optional<Layout> layout);
    // Whether the item may be sold by a weight barcode.
    bool soldByWeight(const QString& itemcode) const;
};

// The layout a name in kel.ini stands for; none for "none" (and for a name that is no layout,
// which `known` then tells).
std::optional<Layout> layoutNamed(QStringView name, bool* known = nullptr);
QString nameOf(const Layout& layout);

// Reads the rules from the settings file; a file that is not there gives none.
Rules read(const QString& settingsPath);

// What a scanned code is.
struct Reading
{
    enum class Kind {
        ItemCode, // not a barcode of a prefix the shop uses: an item code as always
        Misread,  // such a barcode whose check digit or price check digit is wrong
        Read,
    };
    Kind kind = Kind::ItemCode;
    int prefix = 0;
    Layout layout;
    QString itemcode;
    // Cents for a price, grams for a weight.
    qint64 value = 0;
    // Scanned as UPC-A, twelve digits.
    bool upc = false;
};

Reading recognise(const Rules& rules, QStringView code);

// The GS1 modulo 10 check digit of the digits (all but the check digit itself).
int checkDigit(QStringView digits);
// GS1's price check digit of a four- or five-digit value; -1 for any other length.
int valueCheckDigit(QStringView digits);

// The barcode of a reading: thirteen digits, twelve for a UPC-A reading; empty when the item code
// or the value does not fit the layout.
QString encode(const Reading& reading);

} // namespace Barcodes
