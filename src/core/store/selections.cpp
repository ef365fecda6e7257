#include "store/selections.h"

#include "store/schema.h"
#include "values/conversions.h"

#include <cmath>
#include <optional>

namespace selections {
namespace {

// Binds a text as a text: an empty text must compare as the empty text, never as a missing value.
QVariant literal(const QString& text)
{
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

// The number that an item code spells, for a catalogue or a sale line that another program wrote
// with the code as a number. A code spells a number only when it is that number's own text, as
// the register shows a stored number: an optional minus, digits with no leading zero (but for a
// lone 0, as in "0" or "0.5"), and a fraction with no trailing zero ("123", "-5", "12.5").
// "0123", "+123", " 123", "123.0", "12.50" and "1e2" spell none: each is a code of its own, and
// a program that writes such a text into the catalogue keeps it as text. So a code never finds
// an item under another code.
std::optional<QVariant> numberSpelledBy(const QString& itemcode)
{
    qsizetype digits = 0;
    qsizetype points = 0;
    for (qsizetype i = 0; i < itemcode.size(); ++i) {
        const QChar c = itemcode[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else if (!(c == u'-' && i == 0))
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    if (points == 0) {
        bool ok = false;
        const qlonglong whole = itemcode.toLongLong(&ok);
        // A whole number is bound as an integer, which the store finds equal to the same
        // number held as a real (125 and 125.0).
        if (ok && QString::number(whole) == itemcode)
            return QVariant(whole);
        return std::nullopt;
    }
    bool ok = false;
    const double fraction = itemcode.toDouble(&ok);
    if (ok && std::isfinite(fraction) && conversions::generalNumberText(fraction) == itemcode)
        return QVariant(fraction);
    return std::nullopt;
}

// The item code as text, and the number it spells when it spells one. Either way the item code
// index finds the records, one search for each value.
Selection::Match codeMatch(const QString& itemcode)
{
    if (const auto number = numberSpelledBy(itemcode))
        return {schema::column::itemcode, {literal(itemcode), *number}};
    return {schema::column::itemcode, {literal(itemcode)}};
}

Selection::Match is(QStringView column, const QString& text)
{
    return {column, {literal(text)}};
}

} // namespace

Selection newRecords(QStringView table)
{
    return {table, {}, {}, Selection::Reach::Nothing};
}

Selection itemByCode(const QString& itemcode)
{
    return {schema::table::tblitem, {}, {codeMatch(itemcode)}};
}

Selection lineByCode(const QString& transid, const QString& itemcode)
{
    return {
        schema::table::tbltrans2, {}, {is(schema::column::transid, transid), codeMatch(itemcode)}};
}

Selection lineByCodeAt(const QString& transid, const QString& itemcode, const QString& price)
{
    return {schema::table::tbltrans2,
            {},
            {is(schema::column::transid, transid), codeMatch(itemcode),
             is(schema::column::price, price)}};
}

Selection linesOfItem(const QString& itemcode)
{
    return {schema::table::tbltrans2, {}, {codeMatch(itemcode)}};
}

Selection linesOfTransaction(const QString& transid)
{
    return {schema::table::tbltrans2, {}, {is(schema::column::transid, transid)}};
}

Selection lineByName(const QString& transid, const QString& itemname)
{
    return {schema::table::tbltrans2,
            {},
            {is(schema::column::transid, transid), is(schema::column::itemname, itemname)}};
}

Selection lineAt(qint64 bookmark, const QString& transid, const QString& itemname)
{
    return {schema::table::tbltrans2,
            bookmark,
            {is(schema::column::transid, transid), is(schema::column::itemname, itemname)}};
}

Selection lineAt(qint64 bookmark)
{
    return {schema::table::tbltrans2, bookmark, {}};
}

Selection transactionByNumber(const QString& transid)
{
    return {schema::table::tbltrans, {}, {is(schema::column::transid, transid)}};
}

Selection lastTransaction()
{
    return {schema::table::tbltrans, {}, {}, Selection::Reach::LastRecord};
}

Selection lastPaidTransaction()
{
    return {schema::table::tbltrans, {}, {}, Selection::Reach::LastRecord, {schema::column::paid}};
}

Selection tendersOfTransaction(const QString& transid)
{
    return {schema::table::tbltender, {}, {is(schema::column::transid, transid)}};
}

Selection refundRecord(const QString& transid)
{
    return {schema::table::tblrefund, {}, {is(schema::column::transid, transid)}};
}

Selection refundsOfSale(const QString& original)
{
    return {schema::table::tblrefund, {}, {is(schema::column::original, original)}};
}

Selection refundedLines(const QString& refund)
{
    return {schema::table::tblrefundline, {}, {is(schema::column::transid, refund)}};
}

Selection voidOfSale(const QString& transid)
{
    return {schema::table::tblvoid, {}, {is(schema::column::transid, transid)}};
}

Selection parkOfSale(const QString& transid)
{
    return {schema::table::tblparked, {}, {is(schema::column::transid, transid)}};
}

} // namespace selections
