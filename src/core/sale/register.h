#pragma once

#include "sale/money.h"
#include "sale/outcome.h"
#include "sale/paidsale.h"
#include "sale/parking.h"
#include "sale/receiptrows.h"
#include "sale/sale.h"
#include "sale/scan.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace sale {

class Items;
class DayTakings;
class LogMove;

// The register's sales on one store, for the register window and its line editor: every action
// of a sale, each handing back what the window shows next. It holds the register's connection,
// and after a paid sale it moves the store's log into the store file. Copies share the
// connection and the log move; the last copy lets the move go.
class Register
{
public:
    explicit Register(QSqlDatabase store);

    Outcome<QString> openSale() const;
    Outcome<std::optional<QString>> saleLeftOpen(const std::optional<QString>& noted) const;
    Outcome<Item> lookUp(const QString& itemcode) const;
    Outcome<QString> post(const Posting& posting) const;
    // A barcode that carries a price or a weight, or a code with its quantity before it: posted
    // at once; none for an ordinary item code (scan.h).
    Outcome<std::optional<QString>> postScan(const Barcodes::Rules& rules, const Scan& scan) const;
    // Saves the payment and gives the change and the time it saved. The store's log then goes
    // into the store file, on a thread of its own, once the events already waiting are done:
    // the window shows the change by then, and the cashier never waits for the move.
    Outcome<Paid> pay(const Payment& payment) const;
    Outcome<Deletion> deleteLine(const QString& transid, const Pick& pick,
                                 const QString& runningTotal) const;
    Outcome<Line> readPickedLine(const QString& transid, const Pick& pick) const;
    Outcome<std::optional<QString>> changeLine(const LineChange& change) const;

    // Money beyond a sale paid in cash (money.h). A refund, like a paid sale, has the store's
    // log moved into the store file after it; a void and a cash move count as writes.
    Outcome<QList<TenderAmount>> tendersOfSale(const QString& transid) const;
    Outcome<RefundableSale> refundableSale(const QString& original) const;
    Outcome<Refunded> refund(const Tenders::Rules& rules, const RefundRequest& request) const;
    Outcome<Refunded> refundWithoutReceipt(const Tenders::Rules& rules,
                                           const QList<ItemReturn>& items,
                                           const QString& tenderId) const;
    Outcome<Voided> voidSale(const QString& transid, const QString& reason) const;
    Outcome<DrawerMoved> moveCash(const DrawerMove& move) const;

    // Sales parked at the counter (parking.h); a park and a recall count as writes.
    Outcome<ParkedSale> parkSale(const QString& transid) const;
    Outcome<QList<ParkedSale>> parkedSales() const;
    Outcome<Recalled> recallSale(const QString& transid) const;

    // The sale as the store holds it, its receipt rows and their sum.
    Outcome<StoredSale> readSale(const QString& transid) const;
    // The receipt rows of the sale's lines, as much of them as the store gives.
    QList<ReceiptRow> receiptLines(const QString& transid) const;
    Outcome<std::optional<PaidSale>> paidSale(const QString& transid) const;
    Outcome<std::optional<PaidSale>> lastPaidSale() const;

    // After a refused write: whether the store may hold something else than the window was
    // told, so that the window reads the sale again (a failed write to the disk, which may
    // have taken part of it; or an action the server saved though it was reported as failed).
    bool mayDifferFromShown(const Refusal& refusal) const;
    // The server said that an action whose outcome was not known was saved after all.
    bool savedAfterAll(const Refusal& refusal) const;

    // The catalogue and the day's takings on the same store, for the windows the register opens.
    Items items() const;
    DayTakings takings() const;

    // The move of the store's log after a paid sale.
    const LogMove& logMove() const { return *m_logMove; }

private:
    QSqlDatabase m_store;
    std::shared_ptr<LogMove> m_logMove;
};

} // namespace sale
