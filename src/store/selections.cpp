#include "store/selections.h"

#include "store/schema.h"

namespace selections {
namespace {

// Binds a text as a text: an empty text must compare as the empty text, never as a missing value.
QVariant literal(const QString& text)
{
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

} // namespace

Selection newRecords(QStringView table)
{
    return {table, {}, {}, Selection::Reach::Nothing};
}

Selection itemByCode(const QString& itemcode)
{
    return {schema::table::tblitem, QStringLiteral("itemcode = ?"), {literal(itemcode)}};
}

Selection lineByCode(const QString& transid, const QString& itemcode)
{
    return {schema::table::tbltrans2,
            QStringLiteral("transid = ? AND itemcode = ?"),
            {literal(transid), literal(itemcode)}};
}

Selection linesOfTransaction(const QString& transid)
{
    return {schema::table::tbltrans2, QStringLiteral("transid = ?"), {literal(transid)}};
}

Selection lineByName(const QString& transid, const QString& itemname)
{
    return {schema::table::tbltrans2,
            QStringLiteral("transid = ? AND itemname = ?"),
            {literal(transid), literal(itemname)}};
}

Selection lineAt(qint64 bookmark, const QString& transid, const QString& itemname)
{
    return {schema::table::tbltrans2,
            QStringLiteral("rowid = ? AND transid = ? AND itemname = ?"),
            {QVariant(bookmark), literal(transid), literal(itemname)}};
}

Selection lineAt(qint64 bookmark)
{
    return {schema::table::tbltrans2, QStringLiteral("rowid = ?"), {QVariant(bookmark)}};
}

Selection transactionByNumber(const QString& transid)
{
    return {schema::table::tbltrans, QStringLiteral("transid = ?"), {literal(transid)}};
}

Selection lastTransaction()
{
    return {schema::table::tbltrans, {}, {}, Selection::Reach::LastRecord};
}

} // namespace selections
