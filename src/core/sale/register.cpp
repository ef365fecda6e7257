#include "sale/register.h"
#include "sale/storefacts.h"

#include "sale/daytakings.h"
#include "sale/items.h"
#include "sale/logmove.h"

namespace sale {

namespace {

// Counts a write towards the next move of the log, and hands its outcome on.
template <typename Value> Outcome<Value> counted(LogMove& logMove, Outcome<Value> outcome)
{
    if (outcome)
        logMove.afterWrite();
    return outcome;
}

} // namespace

Register::Register(QSqlDatabase store)
    : m_store(std::move(store)), m_logMove(std::make_shared<LogMove>(m_store))
{
}

Outcome<QString> Register::openSale() const
{
    return counted(*m_logMove, sale::openSale(m_store));
}

Outcome<std::optional<QString>> Register::saleLeftOpen(const std::optional<QString>& noted) const
{
    return sale::saleLeftOpen(m_store, noted);
}

Outcome<Item> Register::lookUp(const QString& itemcode) const
{
    return sale::lookUp(m_store, itemcode);
}

Outcome<QString> Register::post(const Posting& posting) const
{
    return counted(*m_logMove, sale::post(m_store, posting));
}

Outcome<std::optional<QString>> Register::postScan(const Barcodes::Rules& rules,
                                                   const Scan& scan) const
{
    Outcome<std::optional<QString>> total = sale::postScan(m_store, rules, scan);
    if (total && total.value())
        m_logMove->afterWrite();
    return total;
}

Outcome<Paid> Register::pay(const Payment& payment) const
{
    Outcome<Paid> paid = sale::pay(m_store, payment);
    // A paid sale is in the store's log until the log is moved into kel.mdb, and a copy of
    // kel.mdb alone would lack it. The cashier never waits for the move.
    if (paid)
        m_logMove->afterPaidSale();
    return paid;
}

Outcome<Deletion> Register::deleteLine(const QString& transid, const Pick& pick,
                                       const QString& runningTotal) const
{
    return counted(*m_logMove, sale::deleteLine(m_store, transid, pick, runningTotal));
}

Outcome<Line> Register::readPickedLine(const QString& transid, const Pick& pick) const
{
    return sale::readPickedLine(m_store, transid, pick);
}

Outcome<std::optional<QString>> Register::changeLine(const LineChange& change) const
{
    return counted(*m_logMove, sale::changeLine(m_store, change));
}

Outcome<QList<TenderAmount>> Register::tendersOfSale(const QString& transid) const
{
    return sale::tendersOfSale(m_store, transid);
}

Outcome<RefundableSale> Register::refundableSale(const QString& original) const
{
    return sale::refundableSale(m_store, original);
}

Outcome<Refunded> Register::refund(const Tenders::Rules& rules, const RefundRequest& request) const
{
    Outcome<Refunded> refunded = sale::refund(m_store, rules, request);
    // Money given back is kept like money taken: in the store file soon after.
    if (refunded)
        m_logMove->afterPaidSale();
    return refunded;
}

Outcome<Refunded> Register::refundWithoutReceipt(const Tenders::Rules& rules,
                                                 const QList<ItemReturn>& items,
                                                 const QString& tenderId) const
{
    Outcome<Refunded> refunded = sale::refundWithoutReceipt(m_store, rules, items, tenderId);
    if (refunded)
        m_logMove->afterPaidSale();
    return refunded;
}

Outcome<ParkedSale> Register::parkSale(const QString& transid) const
{
    return counted(*m_logMove, sale::parkSale(m_store, transid));
}

Outcome<QList<ParkedSale>> Register::parkedSales() const
{
    return sale::parkedSales(m_store);
}

Outcome<Recalled> Register::recallSale(const QString& transid) const
{
    return counted(*m_logMove, sale::recallSale(m_store, transid));
}

Outcome<Voided> Register::voidSale(const QString& transid, const QString& reason) const
{
    return counted(*m_logMove, sale::voidSale(m_store, transid, reason));
}

Outcome<DrawerMoved> Register::moveCash(const DrawerMove& move) const
{
    return counted(*m_logMove, sale::moveCash(m_store, move));
}

Outcome<StoredSale> Register::readSale(const QString& transid) const
{
    return sale::readSale(m_store, transid);
}

QList<ReceiptRow> Register::receiptLines(const QString& transid) const
{
    return sale::receiptLines(m_store, transid);
}

Outcome<std::optional<PaidSale>> Register::paidSale(const QString& transid) const
{
    return sale::paidSale(m_store, transid);
}

Outcome<std::optional<PaidSale>> Register::lastPaidSale() const
{
    return sale::lastPaidSale(m_store);
}

bool Register::mayDifferFromShown(const Refusal& refusal) const
{
    return refusal.reason == Refusal::Reason::StoreFailed &&
           (isDiskFailure(m_store, refusal.error) || isSavedAfterAll(m_store, refusal.error));
}

bool Register::savedAfterAll(const Refusal& refusal) const
{
    return refusal.reason == Refusal::Reason::StoreFailed &&
           isSavedAfterAll(m_store, refusal.error);
}

Items Register::items() const
{
    return Items(m_store, m_logMove);
}

DayTakings Register::takings() const
{
    return DayTakings(m_store);
}

} // namespace sale
