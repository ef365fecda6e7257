#include "sale/takings.h"
#include "sale/limits.h"

#include "store/engine.h"
#include "store/sessions.h"
#include "store/writetransaction.h"
#include "values/clock.h"
#include "values/tenders.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sale {
namespace {

const QString notRead = u"The takings could not be read."_s;

// A stored amount as the register counts it: a text that is a number as a whole, or a number,
// rounded to ten-thousandths. Anything else counts as the number it starts with, as the payment
// counted it when the sale was paid (a paid text of letters alone counts as 0).
std::optional<Currency> amountOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Currency();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        qint64 units = 0;
        if (__builtin_mul_overflow(value.toLongLong(), Currency::unitsPerWhole, &units))
            return std::nullopt;
        return Currency::fromUnits(units);
    }
    case QMetaType::Double:
        return Currency::fromDouble(value.toDouble());
    default:
        if (const auto amount = Currency::fromText(value.toString()))
            return amount;
        return Currency::fromDouble(conversions::numberValue(value.toString()));
    }
}

// Adds a stored amount to a sum; false when either leaves the range of amounts.
bool add(Currency& sum, const QVariant& value)
{
    const auto amount = amountOf(value);
    if (!amount)
        return false;
    const auto total = sum.plus(*amount);
    if (!total)
        return false;
    sum = *total;
    return true;
}

Refusal tooLarge()
{
    return Refusal::because(Refusal::Reason::TooLarge, tooLargeMessage());
}

// The start of the local hour a moment falls in, as a moment: taken back from the moment itself,
// so the hour that a change of clocks repeats is two hours, each with its own sales.
QDateTime hourOf(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    const QTime time = local.time();
    return local.addMSecs(-qint64(time.minute() * 60 + time.second()) * 1000 - time.msec()).toUTC();
}

// The records beside the sales that the figures of money beyond cash need: the tender rows by
// sale, the sum of each voided sale's lines, and the drawer's moves; and the parked sales with the
// sum of their lines, the one parked last first.
struct MoneyRecords
{
    QHash<QString, QList<Sessions::TenderRow>> tendersOf;
    QHash<QString, Currency> voidValues;
    QList<Sessions::DrawerRow> drawer;
    QList<ParkedSale> parked;
};

// Cash first, then card and voucher, then the shop's own tenders in the order met.
int rankOf(const QString& tender)
{
    if (tender == Tenders::cashId)
        return 0;
    if (tender == Tenders::cardId)
        return 1;
    if (tender == Tenders::voucherId)
        return 2;
    return 3;
}

bool addTo(QList<TenderTakings>& tenders, const QString& tender, Currency amount)
{
    auto place = std::find_if(tenders.begin(), tenders.end(),
                              [&](const TenderTakings& entry) { return entry.tender == tender; });
    if (place == tenders.end()) {
        const int rank = rankOf(tender);
        place = std::find_if(tenders.begin(), tenders.end(), [&](const TenderTakings& entry) {
            return rankOf(entry.tender) > rank;
        });
        place = tenders.insert(place, TenderTakings{tender, Currency()});
    }
    const auto sum = place->amount.plus(amount);
    if (!sum)
        return false;
    place->amount = *sum;
    return true;
}

// A stored amount turned round: what a refund's negative amount gave back.
std::optional<Currency> givenBack(const QVariant& value)
{
    const auto amount = amountOf(value);
    return amount ? Currency().minus(*amount) : std::nullopt;
}

// A paid sale's share of the figures: the cash tendered, the change and each other tender. A sale
// without tender rows was paid in cash alone, as its record says.
bool addSale(Takings& takings, const Sessions::SaleAmounts& sale, const MoneyRecords& money)
{
    ++takings.paidSales;
    Currency cash;
    const QList<Sessions::TenderRow> rows = money.tendersOf.value(sale.transid);
    if (rows.isEmpty() && !add(cash, sale.paidAmount))
        return false;
    for (const Sessions::TenderRow& row : rows) {
        const auto amount = amountOf(row.amount);
        if (!amount)
            return false;
        if (row.tender == Tenders::cashId) {
            if (!add(cash, row.amount))
                return false;
        } else if (!addTo(takings.tenders, row.tender, *amount)) {
            return false;
        }
    }
    Currency change;
    if (!add(takings.takings, sale.total) || !add(change, sale.change))
        return false;
    const auto received = takings.cashReceived.plus(cash);
    const auto given = takings.changeGiven.plus(change);
    const auto kept = cash.minus(change);
    if (!received || !given || !kept)
        return false;
    takings.cashReceived = *received;
    takings.changeGiven = *given;
    return addTo(takings.tenders, Tenders::cashId.toString(), *kept);
}

// A refund gives back by its tender rows; one without them gave back in cash what it paid.
bool addRefund(Takings& takings, const Sessions::SaleAmounts& refund, const MoneyRecords& money)
{
    ++takings.refundCount;
    const auto value = givenBack(refund.total);
    const auto sum = value ? takings.refundValue.plus(*value) : std::nullopt;
    if (!sum)
        return false;
    takings.refundValue = *sum;
    QList<Sessions::TenderRow> rows = money.tendersOf.value(refund.transid);
    if (rows.isEmpty())
        rows << Sessions::TenderRow{refund.transid, Tenders::cashId.toString(), refund.paidAmount};
    for (const Sessions::TenderRow& row : rows) {
        const auto back = givenBack(row.amount);
        if (!back || !addTo(takings.refundTenders, row.tender, *back))
            return false;
        if (row.tender == Tenders::cashId) {
            const auto cash = takings.cashRefunded.plus(*back);
            if (!cash)
                return false;
            takings.cashRefunded = *cash;
        }
    }
    return true;
}

bool addDrawerMove(Takings& takings, const Sessions::DrawerRow& move)
{
    if (move.kind == u"nosale"_s) {
        ++takings.noSales;
        return true;
    }
    const bool in = move.kind == u"paidin"_s;
    if (!in && move.kind != u"paidout"_s)
        return true;
    Currency& sum = in ? takings.paidIn : takings.paidOut;
    const auto amount = amountOf(move.amount);
    if (!amount || !add(sum, move.amount))
        return false;
    takings.cashMoves << CashMove{in ? DrawerMoveKind::PaidIn : DrawerMoveKind::PaidOut, *amount,
                                  move.reason, Sessions::timeFromStored(move.movedAt)};
    return true;
}

Outcome<Takings> figures(Takings takings, const QList<Sessions::SaleAmounts>& sales,
                         const MoneyRecords& money)
{
    takings.tenders = {TenderTakings{Tenders::cashId.toString(), Currency()}};
    takings.refundTenders = takings.tenders;
    // Every zone's offset from UTC is a whole number of quarter hours, so all the moments of one
    // UTC quarter hour fall in the same local hour: it is worked out once per quarter, and a day
    // of sales reads a few dozen times instead of one per sale.
    QHash<QString, QDateTime> hourOfQuarter;
    // The parked sales among the open ones, in the order they were read: the one parked last
    // first, as the recall list shows them.
    QSet<QString> open;
    for (const Sessions::SaleAmounts& sale : sales) {
        if (!sale.paid && sale.voidedAt.isNull())
            open.insert(sale.transid);
    }
    QSet<QString> parked;
    for (const ParkedSale& park : money.parked) {
        if (open.contains(park.transid) && !parked.contains(park.transid)) {
            parked.insert(park.transid);
            takings.parked << park;
        }
    }
    for (const Sessions::SaleAmounts& sale : sales) {
        if (!sale.voidedAt.isNull()) {
            const Currency value = money.voidValues.value(sale.transid);
            const auto sum = takings.voidValue.plus(value);
            if (!sum)
                return tooLarge();
            takings.voidValue = *sum;
            takings.voids << VoidedSale{sale.transid, Sessions::timeFromStored(sale.voidedAt),
                                        sale.voidReason, value};
            continue;
        }
        if (!sale.paid && parked.contains(sale.transid))
            continue;
        if (!sale.paid) {
            takings.openSales << OpenSale{sale.transid, Sessions::timeFromStored(sale.opened),
                                          sale.carriedTo};
            continue;
        }
        if (sale.refund) {
            if (!addRefund(takings, sale, money))
                return tooLarge();
            continue;
        }
        if (!addSale(takings, sale, money))
            return tooLarge();
        if (sale.paidAt.isNull())
            continue;
        const QString stored = sale.paidAt.toString();
        // "yyyy-MM-ddTHH:m" and the quarter of the minute.
        const QString quarter = stored.left(14) + QString::number(stored.mid(14, 2).toInt() / 15);
        auto cached = hourOfQuarter.constFind(quarter);
        if (cached == hourOfQuarter.constEnd()) {
            const QDateTime paidAt = Sessions::timeFromStored(sale.paidAt);
            if (!paidAt.isValid())
                continue;
            cached = hourOfQuarter.insert(quarter, hourOf(paidAt));
        }
        const QDateTime hour = *cached;
        auto place = std::lower_bound(
            takings.perHour.begin(), takings.perHour.end(), hour,
            [](const HourTakings& entry, const QDateTime& start) { return entry.start < start; });
        if (place == takings.perHour.end() || place->start != hour)
            place = takings.perHour.insert(place, HourTakings{hour, 0, Currency()});
        ++place->sales;
        const auto sum = place->takings.plus(*amountOf(sale.total));
        if (!sum)
            return tooLarge();
        place->takings = *sum;
    }
    for (const Sessions::DrawerRow& move : money.drawer) {
        if (!addDrawerMove(takings, move))
            return tooLarge();
    }
    const auto net = takings.takings.minus(takings.refundValue);
    auto expected = takings.openingFloat.plus(takings.cashReceived);
    for (const auto& [amount, in] :
         {std::pair{takings.changeGiven, false}, std::pair{takings.cashRefunded, false},
          std::pair{takings.paidIn, true}, std::pair{takings.paidOut, false}}) {
        if (expected)
            expected = in ? expected->plus(amount) : expected->minus(amount);
    }
    if (!net || !expected)
        return tooLarge();
    takings.netTakings = *net;
    takings.expectedInDrawer = *expected;
    if (takings.cashCounted) {
        const auto difference = takings.cashCounted->minus(*expected);
        if (!difference)
            return tooLarge();
        takings.difference = *difference;
    }
    return takings;
}

// Reads what the money figures need beside the sales; nothing of a store that keeps no money.
template <typename ReadTenders, typename ReadDrawer>
QSqlError readMoney(QSqlDatabase store, bool kept, const QList<Sessions::SaleAmounts>& sales,
                    ReadTenders readTenders, ReadDrawer readDrawer, MoneyRecords& money)
{
    if (!kept)
        return {};
    QList<Sessions::TenderRow> rows;
    if (const QSqlError error = readTenders(rows); error.isValid())
        return error;
    for (const Sessions::TenderRow& row : std::as_const(rows))
        money.tendersOf[row.transid] << row;
    for (const Sessions::SaleAmounts& sale : sales) {
        if (sale.voidedAt.isNull())
            continue;
        QVariantList totals;
        if (const QSqlError error = Sessions::lineTotals(store, sale.transid, totals);
            error.isValid())
            return error;
        Currency value;
        for (const QVariant& total : std::as_const(totals)) {
            if (!add(value, total))
                return QSqlError(notRead, tooLargeMessage(), QSqlError::UnknownError);
        }
        money.voidValues.insert(sale.transid, value);
    }
    QList<Sessions::ParkedRow> parked;
    if (const QSqlError error = Sessions::parkedSales(store, parked); error.isValid())
        return error;
    for (const Sessions::ParkedRow& row : std::as_const(parked)) {
        QVariantList totals;
        if (const QSqlError error = Sessions::lineTotals(store, row.transid, totals);
            error.isValid())
            return error;
        Currency value;
        for (const QVariant& total : std::as_const(totals)) {
            if (!add(value, total))
                return QSqlError(notRead, tooLargeMessage(), QSqlError::UnknownError);
        }
        money.parked << ParkedSale{row.transid, Sessions::timeFromStored(row.parkedAt),
                                   totals.size(), value};
    }
    return readDrawer(money.drawer);
}

Outcome<Takings> sessionFigures(QSqlDatabase store, const std::optional<Sessions::Session>& row,
                                qint64 number)
{
    Takings takings;
    if (!row && number != 0)
        return takings;
    takings.session = number;
    if (row) {
        takings.opened = row->opened;
        takings.closed = row->closed;
        takings.znumber = row->znumber;
        if (!add(takings.openingFloat, row->openingFloat))
            return tooLarge();
        if (!row->cashCounted.isNull()) {
            Currency counted;
            if (!add(counted, row->cashCounted))
                return tooLarge();
            takings.cashCounted = counted;
        }
    }
    bool kept = false;
    QList<Sessions::SaleAmounts> sales;
    MoneyRecords money;
    QSqlError error = Sessions::keepsMoney(store, kept);
    if (!error.isValid())
        error = Sessions::salesOfSession(store, number, kept, sales);
    if (!error.isValid()) {
        error = readMoney(
            store, kept, sales,
            [&](QList<Sessions::TenderRow>& rows) {
                return Sessions::tendersOfSession(store, number, rows);
            },
            [&](QList<Sessions::DrawerRow>& moves) {
                return Sessions::drawerOfSession(store, number, moves);
            },
            money);
    }
    if (error.isValid())
        return Refusal::readFailed(store, notRead, error);
    return figures(takings, sales, money);
}

// Runs a read in one snapshot of the store, so the session and its sales agree.
template <typename Read> Outcome<Takings> inOneRead(QSqlDatabase store, Read read)
{
    const StoreEngine& engine = StoreEngine::of(store);
    if (const QSqlError begun = engine.beginReading(store); begun.isValid())
        return Refusal::readFailed(store, notRead, begun);
    Outcome<Takings> result = read();
    // A read has nothing to keep; ending it lets the log move on.
    static_cast<void>(engine.commit(store));
    return result;
}

} // namespace

Outcome<Takings> takingsOfSession(QSqlDatabase store, std::optional<qint64> session)
{
    return inOneRead(store, [&]() -> Outcome<Takings> {
        std::optional<Sessions::Session> row;
        const QSqlError error =
            session ? Sessions::session(store, *session, row) : Sessions::openSession(store, row);
        if (error.isValid())
            return Refusal::readFailed(store, notRead, error);
        return sessionFigures(store, row, row ? row->session : session.value_or(-1));
    });
}

Outcome<Takings> takingsOfZ(QSqlDatabase store, qint64 znumber)
{
    return inOneRead(store, [&]() -> Outcome<Takings> {
        std::optional<Sessions::Session> row;
        if (const QSqlError error = Sessions::sessionOfZ(store, znumber, row); error.isValid())
            return Refusal::readFailed(store, notRead, error);
        if (!row)
            return Takings{};
        return sessionFigures(store, row, row->session);
    });
}

Outcome<Takings> takingsBetween(QSqlDatabase store, QDate from, QDate to)
{
    return inOneRead(store, [&]() -> Outcome<Takings> {
        Takings takings;
        takings.from = from;
        takings.to = to;
        const QDateTime start = from.startOfDay();
        const QDateTime end = to.addDays(1).startOfDay();
        bool kept = false;
        QList<Sessions::SaleAmounts> sales;
        MoneyRecords money;
        QSqlError error = Sessions::keepsMoney(store, kept);
        if (!error.isValid())
            error = Sessions::salesBetween(store, start, end, kept, sales);
        if (!error.isValid()) {
            error = readMoney(
                store, kept, sales,
                [&](QList<Sessions::TenderRow>& rows) {
                    return Sessions::tendersBetween(store, start, end, rows);
                },
                [&](QList<Sessions::DrawerRow>& moves) {
                    return Sessions::drawerBetween(store, start, end, moves);
                },
                money);
        }
        if (error.isValid())
            return Refusal::readFailed(store, notRead, error);
        return figures(takings, sales, money);
    });
}

namespace {

// Runs a change under the store's write lock, and commits it or leaves the store as it was.
template <typename Change>
auto underWriteLock(QSqlDatabase store, const QString& notDone, Change change) -> decltype(change())
{
    std::optional<decltype(change())> result;
    const QSqlError error = WriteTransaction::run(store, [&] {
        result = change();
        if (result->ok())
            return QSqlError();
        // A refusal of the change's own ends the transaction as a failed write does.
        const QSqlError refused = result->refusal().error;
        return refused.isValid()
                   ? refused
                   : QSqlError(notDone, result->refusal().message, QSqlError::TransactionError);
    });
    if (result && !result->ok())
        return *result;
    if (error.isValid())
        return Refusal::storeFailed(store, notDone, error);
    return *result;
}

} // namespace

Outcome<Done> setOpeningFloat(QSqlDatabase store, const QString& amount)
{
    const auto value = Currency::fromText(amount.trimmed());
    if (!value || *value < Currency())
        return Refusal::because(Refusal::Reason::BadAmount,
                                u"Please enter the opening float as an amount, such as 50.00."_s);
    const QString notSet = u"The opening float could not be saved."_s;
    return underWriteLock(store, notSet, [&]() -> Outcome<Done> {
        std::optional<Sessions::Session> open;
        QSqlError error = Sessions::openSession(store, open);
        if (!error.isValid()) {
            if (open) {
                error = Sessions::setOpeningFloat(store, open->session, amount.trimmed());
            } else {
                // A day is dated by the store's clock, as its sales are: on a server, the
                // server's.
                QDateTime now;
                qint64 number = 0;
                error = StoreEngine::of(store).timeNow(store, now);
                if (!error.isValid())
                    error = Sessions::startSession(store, now, amount.trimmed(), number);
            }
        }
        if (error.isValid())
            return Refusal::storeFailed(store, notSet, error);
        return Done{};
    });
}

Outcome<Takings> closeDay(QSqlDatabase store, const QString& cashCounted,
                          std::optional<qint64> shownSession)
{
    const auto counted = Currency::fromText(cashCounted.trimmed());
    if (!counted || *counted < Currency())
        return Refusal::because(Refusal::Reason::BadAmount,
                                u"Please enter the cash counted as an amount, such as 250.00."_s);
    const QString notClosed = u"The day could not be closed; it is still open."_s;
    return underWriteLock(store, notClosed, [&]() -> Outcome<Takings> {
        std::optional<Sessions::Session> open;
        if (const QSqlError error = Sessions::openSession(store, open); error.isValid())
            return Refusal::storeFailed(store, notClosed, error);
        if (shownSession && (!open || open->session != *shownSession))
            return Refusal::because(
                Refusal::Reason::SessionChanged,
                u"The day shown is no longer the open one: it was closed at another till%1. "
                "Nothing was closed; the figures are shown anew, to count against them."_s.arg(
                    open ? u", and a new day has begun"_s : QString()));
        if (!open)
            return Refusal::because(Refusal::Reason::NoSessionOpen,
                                    u"No sale was made since the day was last closed."_s);
        QDateTime now;
        if (const QSqlError error = StoreEngine::of(store).timeNow(store, now); error.isValid())
            return Refusal::storeFailed(store, notClosed, error);
        qint64 znumber = 0;
        if (const QSqlError error =
                Sessions::close(store, open->session, now, cashCounted.trimmed(), znumber);
            error.isValid())
            return Refusal::storeFailed(store, notClosed, error);
        std::optional<Sessions::Session> closed;
        if (const QSqlError error = Sessions::session(store, open->session, closed);
            error.isValid())
            return Refusal::storeFailed(store, notClosed, error);
        return sessionFigures(store, closed, open->session);
    });
}

} // namespace sale
