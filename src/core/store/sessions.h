#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <optional>

// The cash sessions of the store and the times of its sales. A session is the till's day: it
// opens with the first sale after the last close, and closes with a Z report, which gives it the
// next Z number. Every sale opened since the store knows sessions has a row of times that names
// its session; every other sale belongs to session 0.
namespace Sessions {

// A time as the store keeps it: UTC, ISO text with milliseconds, so text order is time order.
QString storedTime(const QDateTime& time);
// A stored time, in UTC; an invalid time for none.
QDateTime timeFromStored(const QVariant& value);

struct Session
{
    qint64 session = 0;
    QDateTime opened;
    QDateTime closed; // invalid while open
    QVariant openingFloat;
    std::optional<qint64> znumber;
    QVariant cashCounted;
};

// A sale as the session's figures need it: its times and the amounts its record holds.
struct SaleAmounts
{
    QString transid;
    // The times as stored (null for none); a report of thousands of sales reads few of them
    // as times.
    QVariant opened;
    QVariant paidAt;
    bool paid = false; // the record holds a payment
    QVariant paidAmount;
    QVariant change;
    QVariant total;
    // For a sale still open when its session closed: the session the close carried it into. It
    // is listed as open among the closed session's sales, whatever became of it since.
    std::optional<qint64> carriedTo;
    // A refund: a transaction of its own that gives back what a sale took.
    bool refund = false;
    // For a voided sale: when it was voided (as stored) and why; null for any other.
    QVariant voidedAt;
    QString voidReason;
};

// A tender's amount of a sale or a refund, as the store keeps it.
struct TenderRow
{
    QString transid;
    QString tender;
    QVariant amount;
};

// Cash moved in or out of the drawer without a sale, or the drawer opened for none.
struct DrawerRow
{
    QString kind; // "nosale", "paidin", "paidout"
    QVariant amount;
    QString reason;
    QVariant movedAt; // as stored
};

// The open session, if there is one.
[[nodiscard]] QSqlError openSession(QSqlDatabase db, std::optional<Session>& session);
// A session by its number, if there is one.
[[nodiscard]] QSqlError session(QSqlDatabase db, qint64 number, std::optional<Session>& session);
// The session a Z number closed, if any.
[[nodiscard]] QSqlError sessionOfZ(QSqlDatabase db, qint64 znumber,
                                   std::optional<Session>& session);

// Under the caller's write lock: the open session's number, opening one at `now` with a float of
// 0 when none is open.
[[nodiscard]] QSqlError sessionForNewSale(QSqlDatabase db, const QDateTime& now, qint64& number);
// Under the caller's write lock: the times row of a sale just opened.
[[nodiscard]] QSqlError recordOpened(QSqlDatabase db, const QString& transid, qint64 session,
                                     const QDateTime& now);
// Under the caller's write lock: the times row of a transaction opened and paid at once (a
// refund).
[[nodiscard]] QSqlError recordOpenedAndPaid(QSqlDatabase db, const QString& transid, qint64 session,
                                            const QDateTime& now);
// Under the caller's write lock: the time a sale was paid. A sale without a times row (one
// opened before the store knew sessions) keeps none.
[[nodiscard]] QSqlError recordPaid(QSqlDatabase db, const QString& transid, const QDateTime& now);
// The time the sale was paid, in UTC; an invalid time when the store keeps none (a sale opened
// before the store kept times, or one not paid).
[[nodiscard]] QSqlError paidTime(QSqlDatabase db, const QString& transid, QDateTime& paidAt);

[[nodiscard]] QSqlError setOpeningFloat(QSqlDatabase db, qint64 session, const QString& amount);
// Under the caller's write lock: opens a session at `now` with the given float.
[[nodiscard]] QSqlError startSession(QSqlDatabase db, const QDateTime& now, const QString& amount,
                                     qint64& number);

// Under the caller's write lock: closes the open session with the next Z number, one more than
// the highest given, so no number is skipped or given twice. The sales still open in it (another
// till's, in the middle of a sale) go on into the next session, opened at `now` with a float of
// 0, where they can be finished; the closed session keeps which they were.
[[nodiscard]] QSqlError close(QSqlDatabase db, qint64 session, const QDateTime& now,
                              const QString& cashCounted, qint64& znumber);

// Whether the store keeps the money beyond cash: tenders, refunds, voids and the drawer's moves
// (a store of version 5 or later). One of an earlier version has cash sales alone.
[[nodiscard]] QSqlError keepsMoney(QSqlDatabase db, bool& money);

// A sale parked at the counter: its number, the session and the time (as stored) it was parked.
struct ParkedRow
{
    QString transid;
    qint64 session = 0;
    QVariant parkedAt;
};

// Whether the store keeps parked sales (a store of version 6 or later).
[[nodiscard]] QSqlError keepsParking(QSqlDatabase db, bool& parking);
// Every parked sale, the one parked last first; none in a store that keeps none.
[[nodiscard]] QSqlError parkedSales(QSqlDatabase db, QList<ParkedRow>& parked);

// The sales of a session, in the order they were opened (session 0: in store order), then those a
// close carried from it into the next session, as open. With money (keepsMoney), each says
// whether it is a refund or was voided.
[[nodiscard]] QSqlError salesOfSession(QSqlDatabase db, qint64 session, bool money,
                                       QList<SaleAmounts>& sales);
// The sales paid in [from, to), and those opened then and not paid.
[[nodiscard]] QSqlError salesBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to,
                                     bool money, QList<SaleAmounts>& sales);

// Of a store that keeps money: the tender rows of the sales of a session, or of those paid in
// [from, to), in store order.
[[nodiscard]] QSqlError tendersOfSession(QSqlDatabase db, qint64 session,
                                         QList<TenderRow>& tenders);
[[nodiscard]] QSqlError tendersBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to,
                                       QList<TenderRow>& tenders);
// The totals of a sale's lines, as stored.
[[nodiscard]] QSqlError lineTotals(QSqlDatabase db, const QString& transid, QVariantList& totals);
// The drawer's moves of a session, or of [from, to), in time order.
[[nodiscard]] QSqlError drawerOfSession(QSqlDatabase db, qint64 session, QList<DrawerRow>& moves);
[[nodiscard]] QSqlError drawerBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to,
                                      QList<DrawerRow>& moves);

} // namespace Sessions
