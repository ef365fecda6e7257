#include "store/sessions.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace Sessions {
namespace {

const QString sessionColumns =
    u"SELECT session, opened, openingfloat, closed, znumber, cashcounted FROM tblsession"_s;

// A sale's record is found by its number; an old store may hold a number twice, and then the
// first record is the sale's, as everywhere else in the register.
const QString saleColumns =
    u"SELECT t.transid, t.openedat, t.paidat, s.paid, s.\"Change\", s.totalamount"
    " FROM tbltranstime t LEFT JOIN tbltrans s"
    " ON s.rowid = (SELECT min(rowid) FROM tbltrans WHERE transid = t.transid)"_s;

QSqlError run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        return query.lastError();
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    return {};
}

QSqlError exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    return run(query, sql, values);
}

QSqlError oneSession(QSqlDatabase db, const QString& where, const QVariantList& values,
                     std::optional<Session>& found)
{
    found.reset();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = run(query, sessionColumns + u" WHERE "_s + where, values);
        error.isValid())
        return error;
    if (!query.next())
        return query.lastError();
    Session session;
    session.session = query.value(0).toLongLong();
    session.opened = timeFromStored(query.value(1));
    session.openingFloat = query.value(2);
    session.closed = timeFromStored(query.value(3));
    if (!query.value(4).isNull())
        session.znumber = query.value(4).toLongLong();
    session.cashCounted = query.value(5);
    found = session;
    return {};
}

// Only a missing value counts as no amount. A stored zero is an amount, so a sale with a total of
// 0 counts as paid.
bool hasAmount(const QVariant& value)
{
    return value.isValid() && !value.isNull();
}

// Reads by column position, so each select passed here must give number, opened, paid, amount
// paid, change and total in that order. It appends to the list, which the callers clear first.
QSqlError readSales(QSqlQuery& query, QList<SaleAmounts>& sales)
{
    while (query.next()) {
        SaleAmounts sale;
        sale.transid = query.value(0).toString();
        sale.opened = query.value(1);
        sale.paidAt = query.value(2);
        sale.paidAmount = query.value(3);
        sale.change = query.value(4);
        sale.total = query.value(5);
        // A sale that was opened and never paid keeps a record with its number alone.
        sale.paid = hasAmount(sale.paidAmount) || hasAmount(sale.change) || hasAmount(sale.total);
        sales << sale;
    }
    return query.lastError();
}

} // namespace

// Times are stored as UTC text of one fixed form, so that 10:05 at one hour ahead of UTC becomes a
// text ending in "T09:05:00.000Z". Texts of this form sort in time order whatever the register's
// time zone.
QString storedTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A missing or unreadable value gives an invalid QDateTime, not an error. A text without a zone is
// read by Qt as local time and then turned into UTC.
QDateTime timeFromStored(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

QSqlError openSession(QSqlDatabase db, std::optional<Session>& session)
{
    return oneSession(db, u"closed IS NULL"_s, {}, session);
}

QSqlError session(QSqlDatabase db, qint64 number, std::optional<Session>& session)
{
    return oneSession(db, u"session = ?"_s, {number}, session);
}

QSqlError sessionOfZ(QSqlDatabase db, qint64 znumber, std::optional<Session>& session)
{
    return oneSession(db, u"znumber = ?"_s, {znumber}, session);
}

QSqlError startSession(QSqlDatabase db, const QDateTime& now, const QString& amount, qint64& number)
{
    QSqlQuery query(db);
    if (const QSqlError error =
            run(query, u"INSERT INTO tblsession (opened, openingfloat) VALUES (?, ?)"_s,
                {storedTime(now), amount});
        error.isValid())
        return error;
    number = query.lastInsertId().toLongLong();
    return {};
}

// Gives the open session when there is one, else starts one with an opening float of 0, so a sale
// can be made before anyone has opened the day.
QSqlError sessionForNewSale(QSqlDatabase db, const QDateTime& now, qint64& number)
{
    std::optional<Session> open;
    if (const QSqlError error = openSession(db, open); error.isValid())
        return error;
    if (open) {
        number = open->session;
        return {};
    }
    return startSession(db, now, u"0"_s, number);
}

QSqlError recordOpened(QSqlDatabase db, const QString& transid, qint64 session,
                       const QDateTime& now)
{
    return exec(db, u"INSERT INTO tbltranstime (transid, session, openedat) VALUES (?, ?, ?)"_s,
                {transid, session, storedTime(now)});
}

QSqlError recordPaid(QSqlDatabase db, const QString& transid, const QDateTime& now)
{
    return exec(db, u"UPDATE tbltranstime SET paidat = ? WHERE transid = ?"_s,
                {storedTime(now), transid});
}

QSqlError setOpeningFloat(QSqlDatabase db, qint64 session, const QString& amount)
{
    return exec(db,
                u"UPDATE tblsession SET openingfloat = ? WHERE session = ? AND closed IS NULL"_s,
                {amount, session});
}

QSqlError close(QSqlDatabase db, qint64 session, const QDateTime& now, const QString& cashCounted,
                qint64& znumber)
{
    QSqlQuery next(db);
    next.setForwardOnly(true);
    if (const QSqlError error =
            run(next, u"SELECT coalesce(max(znumber), 0) + 1 FROM tblsession"_s, {});
        error.isValid())
        return error;
    if (!next.next())
        return next.lastError();
    znumber = next.value(0).toLongLong();
    QSqlQuery update(db);
    if (const QSqlError error =
            run(update,
                u"UPDATE tblsession SET closed = ?, znumber = ?, cashcounted = ?"
                " WHERE session = ? AND closed IS NULL"_s,
                {storedTime(now), znumber, cashCounted, session});
        error.isValid())
        return error;
    if (update.numRowsAffected() != 1)
        return QSqlError(u"The day could not be closed"_s, u"the session is no longer open"_s,
                         QSqlError::TransactionError);
    return {};
}

QSqlError salesOfSession(QSqlDatabase db, qint64 session, QList<SaleAmounts>& sales)
{
    sales.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QSqlError error =
        session == 0
            ? run(query,
                  u"SELECT s.transid, NULL, NULL, s.paid, s.\"Change\", s.totalamount"
                  " FROM tbltrans s WHERE NOT EXISTS"
                  " (SELECT 1 FROM tbltranstime t WHERE t.transid = s.transid) ORDER BY s.rowid"_s,
                  {})
            : run(query, saleColumns + u" WHERE t.session = ? ORDER BY t.openedat, t.rowid"_s,
                  {session});
    if (error.isValid())
        return error;
    return readSales(query, sales);
}

QSqlError salesBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to,
                       QList<SaleAmounts>& sales)
{
    sales.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString start = storedTime(from);
    const QString end = storedTime(to);
    if (const QSqlError error = run(query,
                                    saleColumns +
                                        u" WHERE t.paidat >= ? AND t.paidat < ?"
                                        " UNION ALL "_s +
                                        saleColumns +
                                        u" WHERE t.openedat >= ? AND t.openedat < ?"
                                        " AND t.paidat IS NULL"_s,
                                    {start, end, start, end});
        error.isValid())
        return error;
    return readSales(query, sales);
}

} // namespace Sessions
