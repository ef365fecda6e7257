#include "store/upgrade.h"

#include "store/connection.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/storebackup.h"
#include "store/writetransaction.h"
#include "values/clock.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

using namespace Qt::StringLiterals;

namespace StoreUpgrade {
namespace {

// The statements that add the indexes a version brought.
QStringList indexesOf(int version)
{
    QStringList statements;
    for (const schema::Index& index : schema::indexesAddedIn(version))
        statements << sql::createIndex(index);
    return statements;
}

// The register's steps, oldest first; each feature that needs more of the store adds one.
const QList<Step>& registerSteps()
{
    static const QList<Step> all = {
        // Version 1: the day's takings. The times and the cash session of a sale are kept in a
        // table of their own beside tbltrans, not in new columns of it, so another program's
        // INSERT into tbltrans by position goes on working. A sale without a row there (one from
        // before this version, or one another program added) belongs to session 0 and has no
        // times. The triggers keep a closed session's sales as they were closed, whichever
        // program tries to change them.
        {1, sql::upgrade::takings()},
        // Version 2: the items no longer sold. A table of their own rather than a column of
        // tblitem, so that programs that add items to tblitem by position, or copy it whole, go
        // on working, and an item another program adds is sold until someone says otherwise.
        {2, sql::upgrade::retiredItems()},
        // Version 3: the numbering indexes, which give a new sale its number without reading
        // every number in use.
        {3, indexesOf(3)},
        // Version 4: the sales still open when another till closed the day. They go on into the
        // next session, where they can be finished, and the closed session keeps which sales
        // were open at its close, so its Z report reads the same whenever it is printed.
        {4, sql::upgrade::carryOver()},
        // Version 5: money beyond cash. Tenders, refunds, voids and the drawer's cash in and out
        // are kept in tables of their own: tbltrans keeps paid (all tendered), Change and
        // totalamount with their meaning, so programs that sum it still sum the takings right.
        {5, sql::upgrade::money()},
        // Version 6: sales parked at the counter. The mark is a table of its own, so a parked
        // sale is still an open sale to every program that reads tbltrans.
        {6, sql::upgrade::parking()},
    };
    return all;
}

std::optional<QList<Step>> stepsForTesting;

const QList<Step>& steps()
{
    return stepsForTesting ? *stepsForTesting : registerSteps();
}

QSqlError failure(const QString& what, const QString& reason)
{
    return QSqlError(what, reason, QSqlError::TransactionError);
}

QSqlError exec(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return {};
}

QSqlError runSteps(QSqlDatabase db, int version)
{
    const StoreEngine& engine = StoreEngine::of(db);
    for (const QString& statement : statementsSince(version)) {
        if (const QSqlError error = exec(db, statement); error.isValid())
            return error;
    }
    return engine.writeVersion(db, currentVersion());
}

// The server as messages name it, HOST:PORT/DATABASE, never with a password.
QString serverOf(const QSqlDatabase& db)
{
    return db.driver()->property("kelServer").toString();
}

// The tables every version of a store on a server has held: the register's three, the counter
// and the version.
bool holdsServerStore(QSqlDatabase db)
{
    if (!schema::isComplete(db))
        return false;
    for (const QStringView table : {schema::server::tblcounter, schema::server::tblstoreversion}) {
        if (db.record(table.toString()).isEmpty())
            return false;
    }
    return true;
}

// Under the write lock: the version read again there, so that two upgrades at once run the
// statements once, and a till that writes meanwhile waits for the new tables.
QSqlError upgradeServerStore(QSqlDatabase db, int& from)
{
    const StoreEngine& engine = StoreEngine::of(db);
    if (const QSqlError error = engine.readVersion(db, from); error.isValid())
        return error;
    const int current = currentVersion();
    if (from == current)
        return {};
    if (from > current) {
        return failure(
            u"The store on %1 was made by a later version of the register"_s.arg(serverOf(db)),
            u"it is version %1, this kel-store knows versions up to %2; upgrade it "
            "with the kel-store of the register it was made with"_s.arg(from)
                .arg(current));
    }
    if (from < serverUpgradeFrom) {
        return failure(u"The store on %1 cannot be brought up to date"_s.arg(serverOf(db)),
                       u"it is version %1; kel-store upgrade takes a server's store of version "
                       "%2 or later to version %3 only"_s.arg(from)
                           .arg(serverUpgradeFrom)
                           .arg(current));
    }
    // Each version's tables after those of the one before. The reporting tools' views are made
    // anew with them, so that those over the money tables are there as in a store made now.
    QStringList statements;
    if (from < 5)
        statements << sql::postgres::upgradeToMoney();
    statements << sql::postgres::upgradeToParking() << sql::postgres::createReportingViews();
    for (const QString& statement : std::as_const(statements)) {
        if (const QSqlError error = exec(db, statement); error.isValid())
            return error;
    }
    return engine.writeVersion(db, current);
}

QAtomicInt serverUpgrades;

} // namespace

int currentVersion()
{
    return steps().isEmpty() ? 0 : steps().last().version;
}

QStringList statementsSince(int version)
{
    QStringList statements;
    for (const Step& step : steps()) {
        if (step.version > version)
            statements << step.statements;
    }
    return statements;
}

QSqlError versionOf(QSqlDatabase db, int& version)
{
    return StoreEngine::of(db).readVersion(db, version);
}

QSqlError bringUpToDate(QSqlDatabase db, const QString& storePath)
{
    int version = 0;
    if (const QSqlError error = versionOf(db, version); error.isValid())
        return error;
    const int current = currentVersion();
    if (version == current)
        return {};
    if (version > current) {
        return failure(u"The store was made by a later version of the register"_s,
                       u"it is version %1, this register knows versions up to %2; start the "
                       "register it was made with"_s.arg(version)
                           .arg(current));
    }

    // The copy keeps the store exactly as it stands, faults of its sales included: it is there
    // to go back to, not to be mended. It lies beside the store file itself, where a link to the
    // store leads, not beside the link in a program folder that cashiers may not write.
    // A copy left by an upgrade that a crash stopped may bear the same second's name: the next
    // free name is taken, so the register starts all the same and keeps both.
    const QString first =
        StoreBackup::storeFileOf(storePath) +
        u".before-upgrade-%1-%2"_s.arg(version).arg(Clock::now().toString(u"yyyyMMdd-HHmmss"_s));
    QString copy = first;
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo::exists(copy + u"-journal"_s) ||
                    QFileInfo::exists(copy + u"-wal"_s);
         ++n)
        copy = first + u'-' + QString::number(n);
    const StoreBackup::Outcome kept =
        StoreBackup::backup(storePath, copy, StoreCheck::Scope::SoundStore);
    if (!kept.ok()) {
        return failure(u"The store could not be copied before it is brought up to date"_s,
                       kept.refusal().message);
    }

    return WriteTransaction::run(db, [&] { return runSteps(db, version); });
}

QSqlError bringServerUpToDate(const StoreLocation& location, int& from)
{
    from = 0;
    const QString name = u"kel-server-upgrade-%1"_s.arg(serverUpgrades.fetchAndAddRelaxed(1));
    QSqlError error;
    {
        QSqlDatabase db = StoreConnection::add(location, name);
        const StoreEngine& engine = StoreEngine::of(db);
        error = engine.connect(db, location, StoreConnection::busyTimeout());
        if (!error.isValid() && !holdsServerStore(db))
            error =
                failure(u"The database %1 does not hold the register's tables"_s.arg(serverOf(db)),
                        u"make a store there with kel-store init URL"_s);
        if (!error.isValid())
            error = WriteTransaction::run(db, [&] { return upgradeServerStore(db, from); });
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

void setStepsForTesting(const QList<Step>& steps)
{
    if (steps.isEmpty())
        stepsForTesting.reset();
    else
        stepsForTesting = steps;
}

} // namespace StoreUpgrade
