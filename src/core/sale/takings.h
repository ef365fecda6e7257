#pragma once

#include "sale/money.h"
#include "sale/outcome.h"
#include "sale/parking.h"
#include "values/conversions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The day's takings without a window: the figures of the X report (takings so far) and of the Z
// report that closes the day. Every amount is summed in the register's currency arithmetic from
// the amounts the sales' records hold, so each figure is, to the cent, the sum of what the
// session's receipts show.
namespace sale {

using conversions::Currency;

struct HourTakings
{
    QDateTime start; // the start of the local hour, as a moment (UTC)
    qint64 sales = 0;
    Currency takings;
};

struct OpenSale
{
    QString transid;
    QDateTime opened; // UTC; invalid for a sale from before the store kept times
    // Open when the session closed: the session the close carried it into, to be finished there.
    std::optional<qint64> carriedTo;
};

// What one tender took, or gave back: its id as the store keeps it ("cash", "card", "voucher",
// a shop's own name) and the amount.
struct TenderTakings
{
    QString tender;
    Currency amount;

    friend bool operator==(const TenderTakings&, const TenderTakings&) = default;
};

// A sale abandoned: listed apart, counted in no figure but its own.
struct VoidedSale
{
    QString transid;
    QDateTime voidedAt; // UTC
    QString reason;
    Currency value; // the sum of its lines
};

// Cash put into (PaidIn) or taken from (PaidOut) the drawer without a sale.
struct CashMove
{
    DrawerMoveKind kind = DrawerMoveKind::PaidIn;
    Currency amount;
    QString reason;
    QDateTime at; // UTC
};

struct Takings
{
    // The session the figures are of; none for a range of dates, or when no session is open.
    std::optional<qint64> session;
    QDateTime opened; // UTC
    QDateTime closed; // UTC; invalid while open
    std::optional<qint64> znumber;
    // For a range of dates: the first day and the last, in local time.
    QDate from;
    QDate to;

    // The paid sales; a refund is no sale, and is counted apart below.
    qint64 paidSales = 0;
    Currency takings;      // sum of the totals
    Currency cashReceived; // sum of the cash tendered (for a sale paid in cash alone: paid)
    Currency changeGiven;  // sum of the change
    // What each tender took for the paid sales, cash (first, always there) net of the change
    // given, then card, voucher and the shop's own tenders in the order met: they add up to the
    // takings.
    QList<TenderTakings> tenders;
    // The refunds: how many, what they gave back (a positive amount: the sum of their totals
    // turned round) and what each tender gave back of it, in the same order as the tenders (cash
    // first, always there).
    qint64 refundCount = 0;
    Currency refundValue;
    QList<TenderTakings> refundTenders;
    Currency cashRefunded; // the cash the refunds gave back from the drawer
    Currency netTakings;   // takings - the refunds' value
    // The drawer opened without a sale, and the cash put in and taken out, each move listed.
    qint64 noSales = 0;
    Currency paidIn;
    Currency paidOut;
    QList<CashMove> cashMoves;
    Currency openingFloat;
    // float + cash received - change given - cash refunded + paid in - paid out
    Currency expectedInDrawer;
    std::optional<Currency> cashCounted;
    std::optional<Currency> difference; // counted - expected

    // Opened and not paid (for a closed session: at its close): listed apart, counted in no
    // figure.
    QList<OpenSale> openSales;
    // Parked at the counter and not recalled (for a closed session: parked still when it is
    // read), newest first: listed apart from the open sales, counted in no figure. A parked sale
    // left at a close is carried into the next session as an open one is, parked still.
    QList<ParkedSale> parked;
    // Voided: listed apart with their value, counted in no other figure, in the order opened.
    QList<VoidedSale> voids;
    Currency voidValue;
    // Only the hours in which a sale was paid, in time order.
    QList<HourTakings> perHour;
};

// The figures of a session; of the open one when none is named (no session is open between a
// close and the next sale: then the figures are empty and name no session).
Outcome<Takings> takingsOfSession(QSqlDatabase store, std::optional<qint64> session = {});
// The figures of the session a Z number closed.
Outcome<Takings> takingsOfZ(QSqlDatabase store, qint64 znumber);
// The figures of the sales paid (and, apart, those opened and not paid) on the local days from
// `from` to `to`, both included.
Outcome<Takings> takingsBetween(QSqlDatabase store, QDate from, QDate to);

// Sets the opening float of the open session, opening one now when none is open.
Outcome<Done> setOpeningFloat(QSqlDatabase store, const QString& amount);

// The Z report: closes the open session with the next Z number and the cash counted, in one
// transaction, and gives its figures as they were closed. A close asked for from figures shown
// names their session (shownSession): it is refused (SessionChanged) when that session is no
// longer the open one, closed at another till or followed by a new one, so a count is never
// booked against a day it was not made for.
Outcome<Takings> closeDay(QSqlDatabase store, const QString& cashCounted,
                          std::optional<qint64> shownSession = {});

} // namespace sale
