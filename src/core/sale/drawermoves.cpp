#include "sale/amountrule.h"
#include "sale/money.h"
#include "sale/moneyamounts.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sessions.h"
#include "store/writetransaction.h"
#include "values/conversions.h"

using namespace Qt::StringLiterals;
using conversions::Currency;
namespace column = schema::column;

namespace sale {

QString storedKind(DrawerMoveKind kind)
{
    switch (kind) {
    case DrawerMoveKind::NoSale:
        return u"nosale"_s;
    case DrawerMoveKind::PaidIn:
        return u"paidin"_s;
    case DrawerMoveKind::PaidOut:
        return u"paidout"_s;
    }
    return {};
}

QString kindName(DrawerMoveKind kind)
{
    switch (kind) {
    case DrawerMoveKind::NoSale:
        return u"No sale"_s;
    case DrawerMoveKind::PaidIn:
        return u"Paid in"_s;
    case DrawerMoveKind::PaidOut:
        return u"Paid out"_s;
    }
    return {};
}

Outcome<DrawerMoved> moveCash(QSqlDatabase store, const DrawerMove& move)
{
    DrawerMoved moved;
    moved.kind = move.kind;
    moved.reason = move.reason.trimmed();
    if (move.kind != DrawerMoveKind::NoSale) {
        const QString what = kindName(move.kind);
        const QString amount = move.amount.trimmed();
        if (amount.isEmpty())
            return Refusal::because(Refusal::Reason::NoAmountPaid,
                                    u"Type the amount %1."_s.arg(what.toLower()));
        if (const auto bad = refuseAmount(amount, Refusal::Reason::BadAmount,
                                          u"The amount %1"_s.arg(what.toLower()), u"20.00 or 20"_s))
            return *bad;
        const auto value = Currency::fromText(amount);
        if (!value || *value <= Currency())
            return Refusal::because(Refusal::Reason::BadAmount,
                                    u"The amount %1 must be above 0."_s.arg(what.toLower()));
        if (moved.reason.isEmpty())
            return Refusal::because(Refusal::Reason::NoReasonGiven,
                                    u"Say why the cash is %1."_s.arg(what.toLower()));
        moved.amount = amountText(*value);
    }
    QDateTime now;
    const QSqlError failed = WriteTransaction::run(store, [&] {
        QSqlError error = StoreEngine::of(store).timeNow(store, now);
        // Cash moved before the day's first sale opens the day, as a sale would.
        if (!error.isValid())
            error = Sessions::sessionForNewSale(store, now, moved.session);
        if (error.isValid())
            return error;
        RecordSet moves(store);
        if (error = moves.open(selections::newRecords(schema::table::tbldrawer)); error.isValid())
            return error;
        moves.addNew();
        moves.setField(column::session, moved.session);
        moves.setField(column::kind, storedKind(move.kind));
        moves.setField(column::amount, moved.amount.isEmpty() ? QVariant() : moved.amount);
        moves.setField(column::reason, moved.reason);
        moves.setField(column::movedat, Sessions::storedTime(now));
        return moves.update();
    });
    if (failed.isValid())
        return Refusal::storeFailed(store,
                                    u"The %1 could not be saved; the drawer stays shut."_s.arg(
                                        kindName(move.kind).toLower()),
                                    failed);
    moved.at = now.toUTC();
    return moved;
}

} // namespace sale
