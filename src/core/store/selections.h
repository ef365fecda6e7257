#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

#include <optional>

// The named record selections. Each narrows one table in SQL, with every compared value bound
// as a literal text, so no character of an item code, item name or transaction number can
// change which records are chosen. An item code also finds a record that holds it as the number
// that the code spells exactly, as another program may have written it ("123" finds 123 and
// 123.0; "0123" and "123.0" find only their own text). Matches come in store order, the order the
// records were added, so the first match is the record added first.
struct Selection
{
    enum class Reach { Matches, LastRecord, Nothing };

    // A column that must hold one of the values, compared as the store compares them.
    struct Match
    {
        QStringView column;
        QVariantList values;
    };

    QStringView table;
    // Only the record at this place in the store, when there is one.
    std::optional<qint64> place;
    // What every chosen record holds; none chooses every record.
    QList<Match> matches;
    Reach reach = Reach::Matches;
    // Columns every chosen record holds a value in, other than the empty text.
    QList<QStringView> filled = {};
};

namespace selections {

// A record set for adding new records to a table, holding none of its records.
Selection newRecords(QStringView table);

Selection itemByCode(const QString& itemcode);
Selection lineByCode(const QString& transid, const QString& itemcode);
// The sale's line of an item code posted at the price, the price compared as the text it was
// posted with.
Selection lineByCodeAt(const QString& transid, const QString& itemcode, const QString& price);
// The sale lines of an item code in every sale.
Selection linesOfItem(const QString& itemcode);
Selection linesOfTransaction(const QString& transid);
Selection lineByName(const QString& transid, const QString& itemname);
// One line known by its place in the store, as long as it still belongs to the transaction and
// carries the name.
Selection lineAt(qint64 bookmark, const QString& transid, const QString& itemname);
// The line at a place in the store, whatever sale it belongs to.
Selection lineAt(qint64 bookmark);
Selection transactionByNumber(const QString& transid);
// The whole transaction table, positioned on its last record.
Selection lastTransaction();
// The last transaction record, in store order, that holds a payment.
Selection lastPaidTransaction();

// The tender rows of a transaction; its refund record (the sale it took back from), and every
// refund of a sale; the lines a refund took back; the void of a sale.
Selection tendersOfTransaction(const QString& transid);
Selection refundRecord(const QString& transid);
Selection refundsOfSale(const QString& original);
Selection refundedLines(const QString& refund);
Selection voidOfSale(const QString& transid);
// The mark of a parked sale.
Selection parkOfSale(const QString& transid);

} // namespace selections
