#pragma once

#include "sale/outcome.h"
#include "values/conversions.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

// The rows of the receipt: the header block, a row per line of the sale, the footer block of a
// paid sale. Four texts a row: quantity, item, price, total.
namespace sale {

struct ReceiptRow
{
    std::array<QString, 4> cells;
    // The line of the sale a row shows; header and footer rows show none.
    std::optional<qint64> line;

    friend bool operator==(const ReceiptRow&, const ReceiptRow&) = default;
};

// The banner, the date and time of now, three empty rows and the column titles.
QList<ReceiptRow> receiptHeader(const QDateTime& now);

// A sale as the store holds it: the rows of its lines, and the sum of the totals of all its lines
// in currency arithmetic (none when it leaves the range of amounts), which is what the running
// total must read.
struct StoredSale
{
    QList<ReceiptRow> lines;
    std::optional<conversions::Currency> total;
};

// Reads the sale's lines as receiptLines lists them, with their sum; the store's error when
// they cannot be read.
Outcome<StoredSale> readSale(QSqlDatabase store, const QString& transid);

// The lines of a sale in the order they were first posted. The listing shows what it can: a
// store it cannot read ends it quietly, a line without a quantity is left out, a missing name,
// price or total leaves its cell empty.
QList<ReceiptRow> receiptLines(QSqlDatabase store, const QString& transid);

// The rule of dashes and the total, paid and change of a paid sale.
QList<ReceiptRow> receiptFooter(const QString& total, const QString& paid, const QString& change);

// A tender as the receipt names it ("Card") and its amount.
struct NamedTender
{
    QString name;
    QString amount;
};

// The same for a sale paid by several tenders, or by one other than cash: a row for each tender
// in place of the one Paid row. No tenders gives the footer of a sale paid in cash alone.
QList<ReceiptRow> receiptFooter(const QString& total, const QString& paid,
                                const QList<NamedTender>& tenders, const QString& change);

} // namespace sale
