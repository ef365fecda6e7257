#pragma once

#include "sale/outcome.h"
#include "sale/receiptrows.h"
#include "sale/sale.h"
#include "values/tenders.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Money as shops take it, beyond a sale paid in cash: a sale paid by card or in parts by several
// tenders, refunds of what a sale sold, sales abandoned, and cash put into or taken from the
// drawer. Nothing that was paid is ever changed: every correction is a record of its own.
namespace sale {

// --- Tenders (tendering.cpp) ---

// A step of a payment by a tender other than cash, checked before anything is saved.
struct TenderStep
{
    // The tenders taken so far, the new one last.
    QList<TenderAmount> tendered;
    // What is still due after them, in the amount format: "0.00" once they cover the sale.
    QString due;
    // They cover the sale: it is paid by them alone, with no cash and no change.
    bool covered = false;
};

// Takes `amount` by the tender `tenderId` toward the sale's running total, after the tenders
// taken before. An empty amount takes all that is still due. Refused, with a message naming the
// problem, for a tender the rules do not hold (UnknownTender), an amount that is no plain amount
// above 0 (BadAmount), and an amount above what is still due (AboveAmountDue): only cash gives
// change. Cash is not taken here: it is the paid box of pay().
Outcome<TenderStep> takeTender(const Tenders::Rules& rules, const QString& runningTotal,
                               const QList<TenderAmount>& before, const QString& tenderId,
                               const QString& amount);

// What is still due of the running total after the tenders taken, in the amount format; none when
// the total is no amount.
std::optional<QString> amountDue(const QString& runningTotal, const QList<TenderAmount>& tendered);

// Whether the drawer opens for a payment or a refund: when cash changed hands, or a tender that
// opens it was taken. A sale paid by card alone leaves it shut.
bool opensDrawer(const Tenders::Rules& rules, const QList<TenderAmount>& tenders);

// The tenders of a paid sale as the store keeps them; a sale paid in cash alone (no tender rows)
// gives cash: what tbltrans says was paid.
Outcome<QList<TenderAmount>> tendersOfSale(QSqlDatabase store, const QString& transid);

// --- Refunds (refund.cpp) ---

// A line of the sale to refund, with what was sold and what earlier refunds took back of it.
struct RefundableLine
{
    // The line's place in the store, which a refund names it by.
    qint64 place = 0;
    QString itemcode;
    QString itemname;
    QString price;
    QString total;
    qint64 sold = 0;
    qint64 refunded = 0;

    qint64 refundable() const { return sold - refunded; }
};

struct RefundableSale
{
    QString transid;
    QString total;
    QDateTime paidAt; // UTC; invalid for a sale paid before the store kept times
    QList<RefundableLine> lines;
    // What the sale was paid by, net of the change, and what earlier refunds gave back by each
    // (as positive amounts).
    QList<TenderAmount> tenders;
    QList<TenderAmount> refundedTenders;
};

// The sale `original` as a refund sees it. Refused for a number no sale has (NoSuchSale), a
// refund itself, a sale still open or a voided one (NotRefundable).
Outcome<RefundableSale> refundableSale(QSqlDatabase store, const QString& original);

// A line to take back and how many, as typed.
struct RefundPick
{
    qint64 place = 0;
    QString qty;
};

struct RefundRequest
{
    QString original;
    QList<RefundPick> lines;
};

// A refund as the store saved it, for the window and its receipt.
struct Refunded
{
    QString transid;
    // The sale it takes back from; empty for a refund without the receipt.
    QString original;
    // Negative, in the amount format: -5.00.
    QString total;
    // Each tender and what it gave back (negative), in the order the refund gives them.
    QList<TenderAmount> tenders;
    // The refund's lines as the receipt list shows them: negative quantities and totals.
    QList<ReceiptRow> lines;
    QDateTime at; // UTC
};

// Refunds the quantities picked of the original's lines, in one transaction with the next sale
// number: the refund's own record and lines (negative quantities and totals), the lines and
// quantities it took back, and its tenders. The money goes back by the sale's tenders: first to
// each tender other than cash, up to what it paid less what earlier refunds gave back to it, the
// rest in cash; with refundsInCash all of it in cash. A line's refund is its total in proportion
// to the quantity, to the cent; the last of a line takes what is left of its total, so a line
// refunded whole gives back exactly what it cost. The original never changes. Refused, with
// nothing written, for what refundableSale refuses, a quantity that is no whole number above 0
// (BadQuantity), above what may still be refunded (AboveRefundable, also when another till took
// it back meanwhile), a line of no such place, or no line picked (NothingToRefund).
Outcome<Refunded> refund(QSqlDatabase store, const Tenders::Rules& rules,
                         const RefundRequest& request);

// An item taken back without the sale it was bought in, at its current price.
struct ItemReturn
{
    QString itemcode;
    QString qty;
};

// A refund without the original receipt, when the rules allow it: the items by code at the
// catalogue's price now, all given back by the one tender named (cash unless said). Refused as
// refund() is, for an unknown code (InvalidItemCode), a tender the rules lack (UnknownTender), and
// when the rules do not allow it (NotRefundable).
Outcome<Refunded> refundWithoutReceipt(QSqlDatabase store, const Tenders::Rules& rules,
                                       const QList<ItemReturn>& items,
                                       const QString& tenderId = Tenders::cashId.toString());

// --- Voids (voiding.cpp) ---

struct Voided
{
    QString transid;
    // The sum of its lines, in the amount format: the value the reports list among the voids.
    QString total;
    QDateTime at; // UTC
};

// Abandons a sale that holds no payment: it keeps its lines, is marked void with the time and the
// reason, counts in no takings and can no longer be changed or paid. Refused for a sale of no
// such number (NoSuchSale), one paid, a refund or one voided already (NotVoidable), and without a
// reason (NoReasonGiven). A parked sale is voided as it waits, its park mark taken off with it.
Outcome<Voided> voidSale(QSqlDatabase store, const QString& transid, const QString& reason);

// --- Cash in and out (drawermoves.cpp) ---

enum class DrawerMoveKind {
    // The drawer opened without a sale.
    NoSale,
    PaidIn,
    PaidOut,
};

// The kind as the store keeps it: "nosale", "paidin", "paidout".
QString storedKind(DrawerMoveKind kind);
// The kind as slips and reports name it: "No sale", "Paid in", "Paid out".
QString kindName(DrawerMoveKind kind);

struct DrawerMove
{
    DrawerMoveKind kind = DrawerMoveKind::NoSale;
    // A plain amount above 0, as typed; none for a no-sale.
    QString amount;
    // Why; a paid in or out needs one, a no-sale may have one.
    QString reason;
};

struct DrawerMoved
{
    DrawerMoveKind kind = DrawerMoveKind::NoSale;
    // In the amount format; empty for a no-sale.
    QString amount;
    QString reason;
    qint64 session = 0;
    QDateTime at; // UTC
};

// Keeps the move in the open session (opening one when none is open), with the store's time.
// Refused for an amount that is no plain amount above 0 (BadAmount, NoAmountPaid when empty) and
// for a paid in or out without a reason (NoReasonGiven).
Outcome<DrawerMoved> moveCash(QSqlDatabase store, const DrawerMove& move);

} // namespace sale
