#include "sale/parking.h"
#include "sale/writelock.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/selections.h"
#include "store/sessions.h"

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace sale {
namespace {

Refusal notDone(const QString& message)
{
    return Refusal::because(Refusal::Reason::NotDone, message);
}

// Whether a selection finds a record; the store's error when it cannot be read.
QSqlError holdsRecord(QSqlDatabase store, const Selection& selection, bool& found)
{
    RecordSet records(store);
    const QSqlError error = records.open(selection);
    found = !error.isValid() && !records.eof();
    return error;
}

} // namespace

Outcome<ParkedSale> parkSale(QSqlDatabase store, const QString& transid)
{
    const QString notSaved =
        u"The sale could not be parked; sale %1 is still open here."_s.arg(transid);
    // Checked under the write lock: a sale paid or voided at this moment at another till is
    // never parked.
    return underWriteLock<ParkedSale>(store, notSaved, [&]() -> Outcome<ParkedSale> {
        RecordSet record(store);
        if (const QSqlError error = record.open(selections::transactionByNumber(transid));
            error.isValid())
            return storeError(error);
        if (record.eof())
            return Refusal::because(Refusal::Reason::NoSuchSale,
                                    u"There is no sale %1 in the store."_s.arg(transid));
        if (!record.field(column::paid).isNull())
            return notDone(u"Sale %1 is paid: only an open sale is parked."_s.arg(transid));
        bool voided = false;
        if (const QSqlError error = holdsRecord(store, selections::voidOfSale(transid), voided);
            error.isValid())
            return storeError(error);
        if (voided)
            return notDone(u"Sale %1 was voided: it cannot be parked."_s.arg(transid));
        bool parked = false;
        if (const QSqlError error = holdsRecord(store, selections::parkOfSale(transid), parked);
            error.isValid())
            return storeError(error);
        if (parked)
            return notDone(u"Sale %1 is parked already."_s.arg(transid));
        const auto stored = readSale(store, transid);
        if (!stored)
            return stored.refusal();
        if (stored->lines.isEmpty())
            return notDone(u"Sale %1 has no lines: there is nothing to park."_s.arg(transid));

        QDateTime now;
        qint64 session = 0;
        QSqlError error = StoreEngine::of(store).timeNow(store, now);
        if (!error.isValid())
            error = Sessions::sessionForNewSale(store, now, session);
        if (!error.isValid()) {
            RecordSet marks(store);
            error = marks.open(selections::newRecords(schema::table::tblparked));
            if (!error.isValid()) {
                marks.addNew();
                marks.setField(column::transid, transid);
                marks.setField(column::session, session);
                marks.setField(column::parkedat, Sessions::storedTime(now));
                error = marks.update();
            }
        }
        if (error.isValid())
            return storeError(error);
        return ParkedSale{transid, now.toUTC(), stored->lines.size(),
                          stored->total.value_or(conversions::Currency())};
    });
}

Outcome<QList<ParkedSale>> parkedSales(QSqlDatabase store)
{
    const QString notRead = u"The parked sales could not be read."_s;
    const StoreEngine& engine = StoreEngine::of(store);
    if (const QSqlError begun = engine.beginReading(store); begun.isValid())
        return Refusal::readFailed(store, notRead, begun);
    const auto read = [&]() -> Outcome<QList<ParkedSale>> {
        QList<Sessions::ParkedRow> rows;
        if (const QSqlError error = Sessions::parkedSales(store, rows); error.isValid())
            return Refusal::readFailed(store, notRead, error);
        QList<ParkedSale> parked;
        for (const Sessions::ParkedRow& row : std::as_const(rows)) {
            const auto stored = readSale(store, row.transid);
            if (!stored)
                return stored.refusal();
            parked << ParkedSale{row.transid, Sessions::timeFromStored(row.parkedAt),
                                 stored->lines.size(),
                                 stored->total.value_or(conversions::Currency())};
        }
        return parked;
    };
    Outcome<QList<ParkedSale>> result = read();
    // A read has nothing to keep; ending it lets the log move on.
    static_cast<void>(engine.commit(store));
    return result;
}

Outcome<Recalled> recallSale(QSqlDatabase store, const QString& transid)
{
    const QString notSaved = u"Sale %1 could not be recalled; it stays parked."_s.arg(transid);
    // The mark is looked for under the write lock: of two tills that recall the sale at once, the
    // second finds it gone.
    return underWriteLock<Recalled>(store, notSaved, [&]() -> Outcome<Recalled> {
        RecordSet mark(store);
        if (const QSqlError error = mark.open(selections::parkOfSale(transid)); error.isValid())
            return storeError(error);
        if (mark.eof()) {
            bool exists = false;
            bool voided = false;
            QSqlError error = holdsRecord(store, selections::transactionByNumber(transid), exists);
            if (!error.isValid())
                error = holdsRecord(store, selections::voidOfSale(transid), voided);
            if (error.isValid())
                return storeError(error);
            if (!exists)
                return Refusal::because(Refusal::Reason::NoSuchSale,
                                        u"There is no sale %1 in the store."_s.arg(transid));
            return notDone(voided ? u"Sale %1 was voided while it was parked."_s.arg(transid)
                                  : u"Sale %1 was recalled at another till."_s.arg(transid));
        }
        const auto stored = readSale(store, transid);
        if (!stored)
            return stored.refusal();
        if (!stored->total)
            return notDone(u"Sale %1's lines add up to more than the register can take; it "
                           "stays parked."_s.arg(transid));
        if (const QSqlError error = mark.deleteCurrent(); error.isValid())
            return storeError(error);
        return Recalled{transid, stored->lines, stored->total->toText()};
    });
}

} // namespace sale
