#include "sale/limits.h"
#include "sale/money.h"
#include "sale/moneyamounts.h"
#include "sale/numbering.h"
#include "sale/paidsale.h"
#include "sale/writelock.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "store/sql.h"
#include "values/conversions.h"

#include <QHash>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {
namespace {

const QString notSaved = u"The refund could not be saved; nothing was given back."_s;

// A stored amount as the register counts it: a text of a number, or a number.
std::optional<Currency> storedAmount(const QVariant& value)
{
    if (const auto text = conversions::textOfValue(value)) {
        if (const auto amount = Currency::fromText(*text))
            return amount;
    }
    return Currency::fromDouble(conversions::numberOfValue(value));
}

// A sale line's quantity as the whole number sold; 0 for one that is none (another program's
// fraction), which no refund can take back a part of.
qint64 wholeQuantity(const QVariant& value)
{
    const double number = conversions::numberOfValue(value);
    if (!(number >= 1) || number > 1e15 || std::floor(number) != number)
        return 0;
    return static_cast<qint64>(number);
}

// A text of digits alone as a whole number above 0; none for anything else.
std::optional<qint64> refundQuantity(const QString& text)
{
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const qint64 quantity = text.toLongLong();
    return quantity > 0 ? std::optional<qint64>(quantity) : std::nullopt;
}

// A line's total times a quantity can pass 64 bits; the compiler's 128-bit integer holds it.
__extension__ using Wide = __int128;

// What the first `count` of a line's `sold` units are worth, to the cent: its total in
// proportion. Taking units back in any parts gives back, over all of them, exactly the total.
Currency shareOf(Currency total, qint64 count, qint64 sold)
{
    constexpr qint64 unitsPerCent = Currency::unitsPerWhole / 100;
    const Wide scaled = static_cast<Wide>(total.units()) * count;
    // To the nearest cent, halves away from zero.
    const Wide denominator = static_cast<Wide>(sold) * unitsPerCent;
    const Wide half = denominator / 2;
    const Wide cents =
        scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator);
    return *Currency::fromUnits(static_cast<qint64>(cents * unitsPerCent));
}

// What the sale's tenders kept: a sale paid in cash alone (no tender rows) kept its paid less the
// change; otherwise the change came out of the cash tendered.
Outcome<QList<TenderAmount>> netTenders(QSqlDatabase store, const QString& transid,
                                        const QVariant& paid, const QVariant& changeGiven)
{
    const auto rows = readTenders(store, transid);
    if (!rows)
        return rows.refusal();
    const auto change = storedAmount(changeGiven).value_or(Currency());
    QList<TenderAmount> tenders = *rows;
    if (tenders.isEmpty()) {
        const auto whole = storedAmount(paid).value_or(Currency());
        tenders.append(
            {Tenders::cashId.toString(), amountText(whole.minus(change).value_or(whole))});
        return tenders;
    }
    for (TenderAmount& tender : tenders) {
        if (tender.tender != Tenders::cashId)
            continue;
        const auto amount = Currency::fromText(tender.amount).value_or(Currency());
        tender.amount = amountText(amount.minus(change).value_or(amount));
        break;
    }
    return tenders;
}

// Adds an amount to the entry of its tender, in the order the tenders first came.
void addTo(QList<TenderAmount>& sums, const QString& tender, Currency amount)
{
    for (TenderAmount& sum : sums) {
        if (sum.tender == tender) {
            const auto before = Currency::fromText(sum.amount).value_or(Currency());
            sum.amount = amountText(before.plus(amount).value_or(before));
            return;
        }
    }
    sums.append({tender, amountText(amount)});
}

Currency amountOf(const QList<TenderAmount>& sums, const QString& tender)
{
    for (const TenderAmount& sum : sums) {
        if (sum.tender == tender)
            return Currency::fromText(sum.amount).value_or(Currency());
    }
    return Currency();
}

// What the refunds of the sale gave back by each tender so far, as positive amounts.
QSqlError readGivenBack(QSqlDatabase store, const QString& original, QList<TenderAmount>& given)
{
    QSqlQuery rows(store);
    rows.setForwardOnly(true);
    if (const QSqlError error = sql::run(
            rows, sql::money::tendersGivenBack(StoreEngine::of(store).storeOrder()), {original});
        error.isValid())
        return error;
    while (rows.next()) {
        const auto amount = storedAmount(rows.value(1)).value_or(Currency());
        addTo(given, rows.value(0).toString(), Currency().minus(amount).value_or(Currency()));
    }
    return rows.lastError();
}

// The sale as a refund sees it; with its time of payment for the cashier to see, not for the
// refund itself, which needs none. Four reads, whatever the sale and its refunds hold.
Outcome<RefundableSale> readRefundable(QSqlDatabase store, const QString& original,
                                       bool withPaymentTime)
{
    const QString notRead = u"Sale %1 could not be read for its refund."_s.arg(original);
    if (original.isEmpty())
        return Refusal::because(Refusal::Reason::NoSuchSale,
                                u"Type or scan the number of the sale to refund."_s);
    const QString storeOrder = StoreEngine::of(store).storeOrder();
    QSqlQuery record(store);
    record.setForwardOnly(true);
    if (const QSqlError error = sql::run(record, sql::money::saleToRefund(storeOrder), {original});
        error.isValid())
        return Refusal::readFailed(store, notRead, error);
    if (!record.next()) {
        if (record.lastError().isValid())
            return Refusal::readFailed(store, notRead, record.lastError());
        return Refusal::because(Refusal::Reason::NoSuchSale,
                                u"There is no sale %1 in the store."_s.arg(original));
    }
    if (record.value(3).toBool())
        return Refusal::because(
            Refusal::Reason::NotRefundable,
            u"%1 is the number of a refund, not of a sale: a refund is not refunded."_s.arg(
                original));
    if (record.value(4).toBool())
        return Refusal::because(
            Refusal::Reason::NotRefundable,
            u"Sale %1 was voided: nothing was paid, so nothing is given back."_s.arg(original));
    const QVariant paid = record.value(0);
    if (paid.isNull())
        return Refusal::because(
            Refusal::Reason::NotRefundable,
            u"Sale %1 is still open: it is corrected or voided, not refunded."_s.arg(original));

    RefundableSale sale;
    sale.transid = original;
    sale.total =
        conversions::amountFormat(conversions::textOfValue(record.value(2)).value_or(QString()));
    const auto tenders = netTenders(store, original, paid, record.value(1));
    if (!tenders)
        return tenders.refusal();
    sale.tenders = *tenders;
    if (const QSqlError error = readGivenBack(store, original, sale.refundedTenders);
        error.isValid())
        return Refusal::readFailed(store, notRead, error);

    QSqlQuery lines(store);
    lines.setForwardOnly(true);
    if (const QSqlError error = sql::run(lines, sql::money::linesToRefund(storeOrder), {original});
        error.isValid())
        return Refusal::readFailed(store, notRead, error);
    const auto text = [&lines](int column) {
        return conversions::textOfValue(lines.value(column)).value_or(QString());
    };
    while (lines.next()) {
        RefundableLine line;
        line.place = lines.value(0).toLongLong();
        line.itemcode = text(1);
        line.itemname = text(2);
        line.sold = wholeQuantity(lines.value(3));
        line.price = text(4);
        line.total = text(5);
        line.refunded = lines.value(6).toLongLong();
        sale.lines.append(line);
    }
    if (lines.lastError().isValid())
        return Refusal::readFailed(store, notRead, lines.lastError());
    if (withPaymentTime) {
        const auto paidAt = paymentTime(store, original);
        if (!paidAt)
            return paidAt.refusal();
        sale.paidAt = *paidAt;
    }
    return sale;
}

// A refund line to write: the row of tbltrans2, and the original line it takes back from (none
// for a refund without the receipt).
struct RefundLine
{
    QString itemcode;
    QString itemname;
    qint64 qty = 0;
    QString price;
    Currency amount; // what it gives back, above 0
    std::optional<qint64> originalLine;
};

// Gives the refund's sum back first by each tender other than cash the sale was paid with, up to
// what it kept less what earlier refunds gave back by it, in the order they were taken; the rest
// in cash.
QList<TenderAmount> tendersBack(const RefundableSale& sale, Currency sum, bool inCash)
{
    QList<TenderAmount> back;
    Currency left = sum;
    if (!inCash) {
        for (const TenderAmount& tender : sale.tenders) {
            if (tender.tender == Tenders::cashId || left <= Currency())
                continue;
            const auto paid = Currency::fromText(tender.amount).value_or(Currency());
            const auto open =
                paid.minus(amountOf(sale.refundedTenders, tender.tender)).value_or(Currency());
            const Currency give = std::min(open, left);
            if (give <= Currency())
                continue;
            addTo(back, tender.tender, Currency().minus(give).value_or(Currency()));
            left = left.minus(give).value_or(Currency());
        }
    }
    if (left > Currency())
        addTo(back, Tenders::cashId.toString(), Currency().minus(left).value_or(Currency()));
    return back;
}

QSqlError addRecord(QSqlDatabase store, QStringView table,
                    const QList<std::pair<QStringView, QVariant>>& fields)
{
    RecordSet records(store);
    if (const QSqlError error = records.open(selections::newRecords(table)); error.isValid())
        return error;
    records.addNew();
    for (const auto& [name, value] : fields)
        records.setField(name, value);
    return records.update();
}

// Writes the refund under the caller's write lock: its number, record, lines, what they took back,
// its tenders and its times, in the open session.
QSqlError writeRefund(QSqlDatabase store, const std::optional<QString>& original,
                      const QList<RefundLine>& lines, const QList<TenderAmount>& tenders,
                      Refunded& refunded)
{
    const TransactionNumber number = nextTransactionNumber(store);
    if (number.error.isValid())
        return number.error;
    refunded.transid = number.transid;
    Currency sum;
    for (const RefundLine& line : lines)
        sum = sum.plus(line.amount).value_or(sum);
    const QString total = amountText(Currency().minus(sum).value_or(Currency()));
    refunded.total = total;
    QDateTime now;
    qint64 session = 0;
    QSqlError error = StoreEngine::of(store).timeNow(store, now);
    if (!error.isValid())
        error = Sessions::sessionForNewSale(store, now, session);
    if (!error.isValid())
        error = Sessions::recordOpenedAndPaid(store, refunded.transid, session, now);
    // All that was tendered, and the total, as tbltrans keeps them: a program that sums the
    // totals of tbltrans sums the takings net of refunds.
    if (!error.isValid())
        error = addRecord(store, schema::table::tbltrans,
                          {{column::transid, refunded.transid},
                           {column::paid, total},
                           {column::Change, u"0.00"_s},
                           {column::totalamount, total}});
    if (!error.isValid())
        error = addRecord(store, schema::table::tblrefund,
                          {{column::transid, refunded.transid},
                           {column::original, original ? QVariant(*original) : QVariant()}});
    // The lines, and what they took back, in a statement each whatever their number: a refund of
    // a long sale costs the cashier no more waits than a short one.
    QVariantList lineValues;
    QVariantList takenBack;
    for (const RefundLine& line : lines) {
        const QString qty = QString::number(-line.qty);
        const QString lineTotal = amountText(Currency().minus(line.amount).value_or(Currency()));
        lineValues << refunded.transid << line.itemcode << line.itemname << qty << line.price
                   << lineTotal;
        if (line.originalLine)
            takenBack << refunded.transid << *line.originalLine << line.qty;
        refunded.lines.append(ReceiptRow{{qty, line.itemname, line.price, lineTotal}, {}});
    }
    if (!error.isValid() && !lines.isEmpty())
        error = sql::run(store,
                         sql::insertRecords(schema::table::tbltrans2,
                                            schema::columnsOf(schema::table::tbltrans2),
                                            int(lines.size())),
                         lineValues);
    if (!error.isValid() && !takenBack.isEmpty())
        error = sql::run(store,
                         sql::insertRecords(schema::table::tblrefundline,
                                            schema::columnsOf(schema::table::tblrefundline),
                                            int(takenBack.size() / 3)),
                         takenBack);
    for (const TenderAmount& tender : tenders) {
        if (error.isValid())
            break;
        error = addTender(store, refunded.transid, tender);
    }
    refunded.tenders = tenders;
    refunded.at = now.toUTC();
    return error;
}

} // namespace

Outcome<RefundableSale> refundableSale(QSqlDatabase store, const QString& original)
{
    return readRefundable(store, original.trimmed(), true);
}

Outcome<Refunded> refund(QSqlDatabase store, const Tenders::Rules& rules,
                         const RefundRequest& request)
{
    // The quantities are checked as typed before the store is asked anything.
    QList<std::pair<qint64, qint64>> picks;
    for (const RefundPick& pick : request.lines) {
        const QString typed = pick.qty.trimmed();
        if (typed.isEmpty() || typed == u"0"_s)
            continue;
        const auto quantity = refundQuantity(typed);
        if (!quantity)
            return Refusal::because(
                Refusal::Reason::BadQuantity,
                u"The quantity to refund must be a whole number above 0, not \"%1\"."_s.arg(typed));
        picks.append({pick.place, *quantity});
    }
    if (picks.isEmpty())
        return Refusal::because(Refusal::Reason::NothingToRefund,
                                u"Pick the lines to take back and how many of each."_s);
    const QString original = request.original.trimmed();

    // Read again under the write lock: what another till refunded a moment ago counts, so a line
    // is never given back twice.
    return underWriteLock<Refunded>(store, notSaved, [&]() -> Outcome<Refunded> {
        const auto sale = readRefundable(store, original, false);
        if (!sale)
            return sale.refusal();
        QList<RefundLine> lines;
        QHash<qint64, qint64> pickedOfLine;
        for (const auto& pick : picks) {
            // A structured binding cannot be captured by the lambda below.
            const qint64 place = pick.first;
            const qint64 quantity = pick.second;
            const auto line =
                std::find_if(sale->lines.cbegin(), sale->lines.cend(),
                             [place](const RefundableLine& l) { return l.place == place; });
            if (line == sale->lines.cend())
                return Refusal::because(Refusal::Reason::NothingToRefund,
                                        u"Sale %1 has no such line to refund."_s.arg(original));
            const qint64 before = line->refunded + pickedOfLine.value(place);
            if (quantity > line->sold - before) {
                return Refusal::because(
                    Refusal::Reason::AboveRefundable,
                    u"Only %1 x %2 of sale %3 may still be refunded: %4 sold, %5 refunded "
                    "already."_s.arg(QString::number(std::max<qint64>(0, line->sold - before)),
                                     line->itemname, original, QString::number(line->sold),
                                     QString::number(before)));
            }
            pickedOfLine[place] += quantity;
            const auto total = storedAmount(line->total);
            if (!total)
                return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
            const Currency amount = shareOf(*total, before + quantity, line->sold)
                                        .minus(shareOf(*total, before, line->sold))
                                        .value_or(Currency());
            lines.append(
                {line->itemcode, line->itemname, quantity, line->price, amount, line->place});
        }
        Currency sum;
        for (const RefundLine& line : lines) {
            const auto next = sum.plus(line.amount);
            if (!next)
                return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
            sum = *next;
        }
        Refunded refunded;
        refunded.original = original;
        if (const QSqlError error = writeRefund(
                store, original, lines, tendersBack(*sale, sum, rules.refundsInCash), refunded);
            error.isValid())
            return storeError(error);
        return refunded;
    });
}

Outcome<Refunded> refundWithoutReceipt(QSqlDatabase store, const Tenders::Rules& rules,
                                       const QList<ItemReturn>& items, const QString& tenderId)
{
    if (!rules.refundWithoutReceipt)
        return Refusal::because(Refusal::Reason::NotRefundable,
                                u"A refund needs the number of the sale on its receipt: this "
                                "register takes nothing back without it."_s);
    const Tenders::Tender* tender = rules.find(tenderId);
    if (!tender)
        return Refusal::because(Refusal::Reason::UnknownTender,
                                u"The tender \"%1\" is not one this register takes: kel.ini's "
                                "[tenders] does not name it."_s.arg(tenderId));
    QList<std::pair<QString, qint64>> wanted;
    for (const ItemReturn& item : items) {
        const QString typed = item.qty.trimmed();
        if (item.itemcode.trimmed().isEmpty() && typed.isEmpty())
            continue;
        const auto quantity = refundQuantity(typed);
        if (!quantity)
            return Refusal::because(
                Refusal::Reason::BadQuantity,
                u"The quantity to refund must be a whole number above 0, not \"%1\"."_s.arg(typed));
        wanted.append({item.itemcode.trimmed(), *quantity});
    }
    if (wanted.isEmpty())
        return Refusal::because(Refusal::Reason::NothingToRefund,
                                u"Type the codes of the items taken back and how many of each."_s);
    return underWriteLock<Refunded>(store, notSaved, [&]() -> Outcome<Refunded> {
        QList<RefundLine> lines;
        Currency sum;
        for (const auto& [code, quantity] : wanted) {
            const auto item = lookUp(store, code);
            if (!item) {
                if (item.refusal().reason == Refusal::Reason::InvalidItemCode)
                    return Refusal::because(Refusal::Reason::InvalidItemCode,
                                            u"Invalid item code: %1"_s.arg(code));
                return item.refusal();
            }
            const auto price = Currency::fromText(item->price);
            qint64 units = 0;
            if (!price || __builtin_mul_overflow(price->units(), quantity, &units))
                return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
            const auto amount = Currency::fromUnits(units);
            const auto next = amount ? sum.plus(*amount) : std::nullopt;
            if (!next)
                return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
            sum = *next;
            lines.append({code, item->name, quantity, item->price, *amount, std::nullopt});
        }
        Refunded refunded;
        const QList<TenderAmount> back{
            {tender->id, amountText(Currency().minus(sum).value_or(Currency()))}};
        if (const QSqlError error = writeRefund(store, std::nullopt, lines, back, refunded);
            error.isValid())
            return storeError(error);
        return refunded;
    });
}

} // namespace sale
