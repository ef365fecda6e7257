#include "sale/receiptrows.h"

#include "store/recordset.h"
#include "store/schema.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

QList<ReceiptRow> receiptHeader(const QDateTime& now)
{
    QList<ReceiptRow> rows;
    for (const QString& banner :
         {u"KEL System"_s, u"Access and Orvik"_s, conversions::dateText(now.date()),
          conversions::timeText(now.time())})
        rows.append(ReceiptRow{{QString(), banner, {}, {}}, {}});
    for (int i = 0; i < 3; ++i)
        rows.append(ReceiptRow{{QString(), {}, {}, {}}, {}});
    rows.append(ReceiptRow{{u"QTY"_s, u"ITEM"_s, u"PRICE"_s, u"TOTAL"_s}, {}});
    return rows;
}

Outcome<StoredSale> readSale(QSqlDatabase store, const QString& transid)
{
    RecordSet lines(store);
    if (const QSqlError error = lines.open(selections::linesOfTransaction(transid));
        error.isValid())
        return Refusal::readFailed(store, u"The sale could not be read."_s, error);
    StoredSale sale;
    std::optional<Currency> total = Currency();
    auto text = [&lines](QStringView name) {
        return conversions::textOfValue(lines.field(name)).value_or(QString());
    };
    for (; !lines.eof(); lines.moveNext()) {
        const auto lineTotal =
            Currency::fromDouble(conversions::numberOfValue(lines.field(column::total)));
        total = total && lineTotal ? total->plus(*lineTotal) : std::nullopt;
        const auto quantity = conversions::textOfValue(lines.field(column::qty));
        if (!quantity)
            continue;
        sale.lines.append(ReceiptRow{
            {*quantity, text(column::itemname), text(column::price), text(column::total)},
            lines.bookmark()});
    }
    sale.total = total;
    return sale;
}

QList<ReceiptRow> receiptLines(QSqlDatabase store, const QString& transid)
{
    const auto sale = readSale(store, transid);
    return sale ? sale->lines : QList<ReceiptRow>();
}

QList<ReceiptRow> receiptFooter(const QString& total, const QString& paid, const QString& change)
{
    return {
        {{QString(), {}, {}, {}}, {}},
        {{QString(27, u'-'), QString(43, u'-'), QString(10, u'-'), QString(11, u'-')}, {}},
        {{QString(), u"Total"_s, total, {}}, {}},
        {{QString(), u"Paid"_s, paid, {}}, {}},
        {{QString(), u"Change"_s, change, {}}, {}},
    };
}

QList<ReceiptRow> receiptFooter(const QString& total, const QString& paid,
                                const QList<NamedTender>& tenders, const QString& change)
{
    QList<ReceiptRow> rows = receiptFooter(total, paid, change);
    if (tenders.isEmpty())
        return rows;
    // The Paid row gives way to the tenders, in the order they were taken.
    rows.removeAt(rows.size() - 2);
    for (const NamedTender& tender : tenders)
        rows.insert(rows.size() - 1, {{QString(), tender.name, tender.amount, {}}, {}});
    return rows;
}

} // namespace sale
