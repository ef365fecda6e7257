#include "store/sessions.h"

#include "store/engine.h"
#include "store/sql.h"
#include "store/upgrade.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace Sessions {
namespace {

QSqlError oneSession(QSqlDatabase db, const QString& select, const QVariantList& values,
                     std::optional<Session>& found)
{
    found.reset();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = sql::run(query, select, values); error.isValid())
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

bool hasAmount(const QVariant& value)
{
    return value.isValid() && !value.isNull();
}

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
        sale.refund = !query.value(6).isNull();
        sale.voidedAt = query.value(7);
        sale.voidReason = query.value(8).toString();
        // A sale that was opened and never paid keeps a record with its number alone.
        sale.paid = hasAmount(sale.paidAmount) || hasAmount(sale.change) || hasAmount(sale.total);
        sales << sale;
    }
    return query.lastError();
}

QSqlError carryOver(QSqlDatabase db, qint64 closed, const QDateTime& now)
{
    bool money = false;
    if (const QSqlError error = keepsMoney(db, money); error.isValid())
        return error;
    QSqlQuery open(db);
    open.setForwardOnly(true);
    if (const QSqlError error = sql::run(
            open, sql::sessions::openSalesOfSession(StoreEngine::of(db).storeOrder(), money),
            {closed});
        error.isValid())
        return error;
    QStringList transids;
    while (open.next())
        transids << open.value(0).toString();
    if (open.lastError().isValid())
        return open.lastError();
    open.finish();
    if (transids.isEmpty())
        return {};
    qint64 next = 0;
    if (const QSqlError error = startSession(db, now, u"0"_s, next); error.isValid())
        return error;
    for (const QString& transid : std::as_const(transids)) {
        if (const QSqlError error =
                sql::run(db, sql::sessions::recordCarryOver(), {transid, closed, next});
            error.isValid())
            return error;
        if (const QSqlError error =
                sql::run(db, sql::sessions::moveToSession(), {next, transid, closed});
            error.isValid())
            return error;
    }
    return {};
}

} // namespace

QString storedTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeFromStored(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

QSqlError openSession(QSqlDatabase db, std::optional<Session>& session)
{
    return oneSession(db, sql::sessions::openSession(), {}, session);
}

QSqlError session(QSqlDatabase db, qint64 number, std::optional<Session>& session)
{
    return oneSession(db, sql::sessions::sessionByNumber(), {number}, session);
}

QSqlError sessionOfZ(QSqlDatabase db, qint64 znumber, std::optional<Session>& session)
{
    return oneSession(db, sql::sessions::sessionOfZ(), {znumber}, session);
}

QSqlError startSession(QSqlDatabase db, const QDateTime& now, const QString& amount, qint64& number)
{
    const StoreEngine& engine = StoreEngine::of(db);
    QSqlQuery query(db);
    if (const QSqlError error =
            sql::run(query, engine.insertReturningId(sql::sessions::startSession()),
                     {storedTime(now), amount});
        error.isValid())
        return error;
    // A session's number is its place in the store.
    number = engine.lastInsertId(query);
    return {};
}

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
    return sql::run(db, sql::sessions::recordOpened(), {transid, session, storedTime(now)});
}

QSqlError recordOpenedAndPaid(QSqlDatabase db, const QString& transid, qint64 session,
                              const QDateTime& now)
{
    return sql::run(db, sql::sessions::recordOpenedAndPaid(),
                    {transid, session, storedTime(now), storedTime(now)});
}

QSqlError recordPaid(QSqlDatabase db, const QString& transid, const QDateTime& now)
{
    return sql::run(db, sql::sessions::recordPaid(), {storedTime(now), transid});
}

QSqlError paidTime(QSqlDatabase db, const QString& transid, QDateTime& paidAt)
{
    paidAt = QDateTime();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = sql::run(query, sql::sessions::paidTimeOfSale(), {transid});
        error.isValid())
        return error;
    if (query.next())
        paidAt = timeFromStored(query.value(0));
    return query.lastError();
}

QSqlError setOpeningFloat(QSqlDatabase db, qint64 session, const QString& amount)
{
    return sql::run(db, sql::sessions::setOpeningFloat(), {amount, session});
}

QSqlError close(QSqlDatabase db, qint64 session, const QDateTime& now, const QString& cashCounted,
                qint64& znumber)
{
    QSqlQuery next(db);
    next.setForwardOnly(true);
    if (const QSqlError error = sql::run(next, sql::sessions::nextZNumber(), {}); error.isValid())
        return error;
    if (!next.next())
        return next.lastError();
    znumber = next.value(0).toLongLong();
    QSqlQuery update(db);
    if (const QSqlError error = sql::run(update, sql::sessions::closeSession(),
                                         {storedTime(now), znumber, cashCounted, session});
        error.isValid())
        return error;
    if (update.numRowsAffected() != 1)
        return QSqlError(u"The day could not be closed"_s, u"the session is no longer open"_s,
                         QSqlError::TransactionError);
    return carryOver(db, session, now);
}

QSqlError keepsMoney(QSqlDatabase db, bool& money)
{
    // The version that first keeps the tenders, refunds, voids and the drawer's moves.
    constexpr int moneyVersion = 5;
    int version = 0;
    const QSqlError error = StoreUpgrade::versionOf(db, version);
    money = !error.isValid() && version >= moneyVersion;
    return error;
}

QSqlError keepsParking(QSqlDatabase db, bool& parking)
{
    // The version that first keeps the sales parked at the counter.
    constexpr int parkingVersion = 6;
    int version = 0;
    const QSqlError error = StoreUpgrade::versionOf(db, version);
    parking = !error.isValid() && version >= parkingVersion;
    return error;
}

QSqlError parkedSales(QSqlDatabase db, QList<ParkedRow>& parked)
{
    parked.clear();
    bool kept = false;
    if (const QSqlError error = keepsParking(db, kept); error.isValid() || !kept)
        return error;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error =
            sql::run(query, sql::parking::parkedSales(StoreEngine::of(db).storeOrder()), {});
        error.isValid())
        return error;
    while (query.next())
        parked << ParkedRow{query.value(0).toString(), query.value(1).toLongLong(), query.value(2)};
    return query.lastError();
}

QSqlError salesOfSession(QSqlDatabase db, qint64 session, bool money, QList<SaleAmounts>& sales)
{
    sales.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString storeOrder = StoreEngine::of(db).storeOrder();
    const QSqlError error =
        session == 0 ? sql::run(query, sql::sessions::salesWithoutSession(storeOrder), {})
                     : sql::run(query, sql::sessions::salesOfSession(storeOrder, money), {session});
    if (error.isValid())
        return error;
    if (const QSqlError read = readSales(query, sales); read.isValid() || session == 0)
        return read;
    QSqlQuery carried(db);
    carried.setForwardOnly(true);
    if (const QSqlError carriedError =
            sql::run(carried, sql::sessions::carriedFrom(storeOrder), {session});
        carriedError.isValid())
        return carriedError;
    while (carried.next()) {
        SaleAmounts sale;
        sale.transid = carried.value(0).toString();
        sale.opened = carried.value(1);
        sale.carriedTo = carried.value(2).toLongLong();
        sales << sale;
    }
    return carried.lastError();
}

QSqlError salesBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to, bool money,
                       QList<SaleAmounts>& sales)
{
    sales.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString start = storedTime(from);
    const QString end = storedTime(to);
    if (const QSqlError error =
            sql::run(query, sql::sessions::salesBetween(StoreEngine::of(db).storeOrder(), money),
                     {start, end, start, end});
        error.isValid())
        return error;
    return readSales(query, sales);
}

namespace {

QSqlError readTenders(QSqlDatabase db, const QString& statement, const QVariantList& values,
                      QList<TenderRow>& tenders)
{
    tenders.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = sql::run(query, statement, values); error.isValid())
        return error;
    while (query.next())
        tenders << TenderRow{query.value(0).toString(), query.value(1).toString(), query.value(2)};
    return query.lastError();
}

QSqlError readDrawer(QSqlDatabase db, const QString& statement, const QVariantList& values,
                     QList<DrawerRow>& moves)
{
    moves.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = sql::run(query, statement, values); error.isValid())
        return error;
    while (query.next()) {
        moves << DrawerRow{query.value(0).toString(), query.value(1), query.value(2).toString(),
                           query.value(3)};
    }
    return query.lastError();
}

} // namespace

QSqlError tendersOfSession(QSqlDatabase db, qint64 session, QList<TenderRow>& tenders)
{
    return readTenders(db, sql::sessions::tendersOfSession(StoreEngine::of(db).storeOrder()),
                       {session}, tenders);
}

QSqlError tendersBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to,
                         QList<TenderRow>& tenders)
{
    return readTenders(db, sql::sessions::tendersBetween(StoreEngine::of(db).storeOrder()),
                       {storedTime(from), storedTime(to)}, tenders);
}

QSqlError lineTotals(QSqlDatabase db, const QString& transid, QVariantList& totals)
{
    totals.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (const QSqlError error = sql::run(query, sql::sessions::lineTotalsOfSale(), {transid});
        error.isValid())
        return error;
    while (query.next())
        totals << query.value(0);
    return query.lastError();
}

QSqlError drawerOfSession(QSqlDatabase db, qint64 session, QList<DrawerRow>& moves)
{
    return readDrawer(db, sql::sessions::drawerOfSession(StoreEngine::of(db).storeOrder()),
                      {session}, moves);
}

QSqlError drawerBetween(QSqlDatabase db, const QDateTime& from, const QDateTime& to,
                        QList<DrawerRow>& moves)
{
    return readDrawer(db, sql::sessions::drawerBetween(StoreEngine::of(db).storeOrder()),
                      {storedTime(from), storedTime(to)}, moves);
}

} // namespace Sessions
