#include "support/storetexts.h"

#include "support/storefixture.h"

using namespace Qt::StringLiterals;

QString cellText(const QVariant& value)
{
    return value.isNull() ? u"NULL"_s : value.toString();
}

QStringList rowTexts(StoreFixture& store, const QString& sql)
{
    QStringList texts;
    // A refused query comes back as no rows, with a warning, so an empty list can mean either.
    for (const QVariantList& row : store.rows(sql)) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells << cellText(cell);
        texts << cells.join(u'|');
    }
    return texts;
}

QStringList rowTexts(StoreFixture& store, const QStringList& queries)
{
    QStringList texts;
    for (const QString& query : queries)
        texts << rowTexts(store, query.arg(StoreFixture::storeOrder())) << u"--"_s;
    return texts;
}

QStringList storedLines(StoreFixture& store)
{
    return rowTexts(
        store,
        u"SELECT transid, itemcode, itemname, qty, price, total FROM tbltrans2 ORDER BY %1"_s.arg(
            StoreFixture::storeOrder()));
}

QStringList storedTransactions(StoreFixture& store)
{
    // The quotes keep the capital in Change, which the server would otherwise fold to small
    // letters.
    return rowTexts(
        store, u"SELECT transid, paid, \"Change\", totalamount FROM tbltrans ORDER BY %1"_s.arg(
                   StoreFixture::storeOrder()));
}
