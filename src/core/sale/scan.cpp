#include "sale/scan.h"

#include "sale/limits.h"
#include "sale/sale.h"
#include "values/conversions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using Barcodes::Measure;
using Barcodes::Reading;
using conversions::Currency;

namespace sale {
namespace {

__extension__ using Wide = __int128;

constexpr qint64 gramsPerKilogram = 1000;
constexpr qint64 unitsPerCent = Currency::unitsPerWhole / 100;

// Cents as the amount format writes them: 9.00, 0.05.
QString centsText(qint64 cents)
{
    return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

// The weight as the scale printed it, in kilograms to the gram: 0.750.
QString kilogramsText(qint64 grams)
{
    return u"%1.%2"_s.arg(grams / gramsPerKilogram)
        .arg(grams % gramsPerKilogram, 3, 10, QChar(u'0'));
}

// The worth of a weight at a price per kilogram in cents, rounded to the cent half away from
// zero; none beyond what a line can hold.
std::optional<qint64> worthOf(qint64 grams, qint64 centsPerKilogram)
{
    const Wide exact = Wide(grams) * centsPerKilogram;
    const Wide magnitude = exact < 0 ? -exact : exact;
    Wide cents = magnitude / gramsPerKilogram;
    if (magnitude % gramsPerKilogram * 2 >= gramsPerKilogram)
        ++cents;
    if (cents > Wide(Currency::maxUnits / unitsPerCent))
        return std::nullopt;
    return qint64(exact < 0 ? -cents : cents);
}

// The item's price to the cent, as its line and the receipt show it.
std::optional<qint64> centsOf(const QString& price)
{
    const auto amount = Currency::fromText(price);
    if (!amount)
        return std::nullopt;
    const auto back = Currency::fromText(conversions::amountFormat(amount->toText()));
    if (!back)
        return std::nullopt;
    return back->units() / unitsPerCent;
}

Outcome<std::optional<QString>> posted(Outcome<QString> total)
{
    if (!total)
        return total.refusal();
    return std::optional<QString>(total.value());
}

} // namespace

Outcome<std::optional<QString>> postScan(QSqlDatabase store, const Barcodes::Rules& rules,
                                         const Scan& scan)
{
    // "3*4002": three of the item, where the shop multiplies; elsewhere a "*" is only part of
    // a code, as it always was.
    QString code = scan.typed;
    std::optional<QString> quantity;
    if (rules.multiply && scan.typed.contains(u'*')) {
        static const QRegularExpression form(u"^([1-9][0-9]*)\\*([^*]+)$"_s);
        const QRegularExpressionMatch match = form.match(scan.typed);
        if (!match.hasMatch())
            return Refusal::because(Refusal::Reason::BadQuantity,
                                    u"Type the quantity, a whole number above 0, then * and the "
                                    "item: 3*4002."_s);
        quantity = match.captured(1);
        code = match.captured(2);
    }

    const Reading reading = Barcodes::recognise(rules, code);
    if (reading.kind == Reading::Kind::Misread)
        return Refusal::because(Refusal::Reason::Misread, misreadMessage());
    if (reading.kind == Reading::Kind::ItemCode) {
        if (!quantity)
            return std::optional<QString>();
        const auto item = lookUp(store, code);
        if (!item)
            return item.refusal();
        // At the price as the price box shows it, so that it joins the item's line posted from
        // there.
        return posted(post(store, {scan.transid, code, code, item->name, *quantity,
                                   conversions::amountFormat(item->price), scan.runningTotal,
                                   scan.quantityLimit}));
    }

    const auto item = lookUp(store, reading.itemcode);
    if (!item)
        return item.refusal();
    Posting posting{scan.transid,      reading.itemcode,          reading.itemcode,
                    item->name,        quantity.value_or(u"1"_s), {},
                    scan.runningTotal, scan.quantityLimit};
    posting.ownLine = true;
    if (reading.layout.measure == Measure::Price) {
        if (reading.value == 0)
            return Refusal::because(Refusal::Reason::BadPrice,
                                    u"The barcode carries no price: label the item again."_s);
        posting.price = centsText(reading.value);
        return posted(post(store, posting));
    }

    // A label is one weighed package: its weight is the quantity, and no other is taken.
    if (quantity)
        return Refusal::because(Refusal::Reason::BadQuantity,
                                u"%1 is sold by the weight on its label: scan it without a "
                                "quantity."_s.arg(item->name));
    if (!rules.soldByWeight(reading.itemcode))
        return Refusal::because(Refusal::Reason::NotSoldByWeight,
                                u"%1 (%2) is priced per piece, not per kilogram: its weight "
                                "barcode cannot be sold."_s.arg(item->name, reading.itemcode));
    if (reading.value == 0)
        return Refusal::because(Refusal::Reason::BadQuantity,
                                u"The barcode carries no weight: weigh the item again."_s);
    const auto perKilogram = centsOf(item->price);
    if (!perKilogram)
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    const auto worth = worthOf(reading.value, *perKilogram);
    if (!worth)
        return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
    if (*worth <= 0)
        return Refusal::because(Refusal::Reason::BadPrice,
                                u"%1 kg of %2 comes to less than a cent."_s.arg(
                                    kilogramsText(reading.value), item->name));
    // The line is one package at its worth, so that its quantity times its price is its total;
    // its name tells the receipt what was weighed and at what price.
    posting.itemname = u"%1 %2 kg @ %3/kg"_s.arg(item->name, kilogramsText(reading.value),
                                                 centsText(*perKilogram));
    posting.price = centsText(*worth);
    return posted(post(store, posting));
}

} // namespace sale
