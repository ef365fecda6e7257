#include "store/upgrade.h"

#include "core/clock.h"
#include "store/storebackup.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <optional>

using namespace Qt::StringLiterals;

namespace StoreUpgrade {
namespace {

// The register's steps, oldest first; each feature that needs more of the store adds one.
const QList<Step> registerSteps = {
    // Version 1: the day's takings. The times and the cash session of a sale are kept in a table
    // of their own beside tbltrans, not in new columns of it, so another program's INSERT into
    // tbltrans by position goes on working. A sale without a row there (one from before this
    // version, or one another program added) belongs to session 0 and has no times. Times are
    // UTC, as ISO text, which sorts as the times do. The triggers keep a closed session's sales
    // as they were closed, whichever program tries to change them.
    {1,
     {
         u"CREATE TABLE tblsession (session INTEGER PRIMARY KEY, opened TEXT NOT NULL,"
         " openingfloat NOT NULL DEFAULT '0', closed TEXT, znumber INTEGER UNIQUE,"
         " cashcounted)"_s,
         // At most one session is open at a time.
         u"CREATE UNIQUE INDEX tblsession_one_open ON tblsession ((closed IS NULL))"
         " WHERE closed IS NULL"_s,
         u"CREATE TABLE tbltranstime (transid PRIMARY KEY, session INTEGER NOT NULL,"
         " openedat TEXT, paidat TEXT)"_s,
         u"CREATE INDEX tbltranstime_by_session ON tbltranstime (session)"_s,
         u"CREATE INDEX tbltranstime_by_paidat ON tbltranstime (paidat)"_s,
         u"CREATE INDEX tbltranstime_by_openedat ON tbltranstime (openedat)"_s,
         u"CREATE TRIGGER tbltrans_closed_update BEFORE UPDATE ON tbltrans"
         " WHEN EXISTS (SELECT 1 FROM tbltranstime t JOIN tblsession s ON s.session = t.session"
         " WHERE t.transid = OLD.transid AND s.closed IS NOT NULL)"
         " BEGIN SELECT RAISE(ABORT, 'the sale belongs to a closed day'); END"_s,
         u"CREATE TRIGGER tbltrans_closed_delete BEFORE DELETE ON tbltrans"
         " WHEN EXISTS (SELECT 1 FROM tbltranstime t JOIN tblsession s ON s.session = t.session"
         " WHERE t.transid = OLD.transid AND s.closed IS NOT NULL)"
         " BEGIN SELECT RAISE(ABORT, 'the sale belongs to a closed day'); END"_s,
         u"CREATE TRIGGER tbltrans2_closed_insert BEFORE INSERT ON tbltrans2"
         " WHEN EXISTS (SELECT 1 FROM tbltranstime t JOIN tblsession s ON s.session = t.session"
         " WHERE t.transid = NEW.transid AND s.closed IS NOT NULL)"
         " BEGIN SELECT RAISE(ABORT, 'the sale belongs to a closed day'); END"_s,
         u"CREATE TRIGGER tbltrans2_closed_update BEFORE UPDATE ON tbltrans2"
         " WHEN EXISTS (SELECT 1 FROM tbltranstime t JOIN tblsession s ON s.session = t.session"
         " WHERE t.transid IN (OLD.transid, NEW.transid) AND s.closed IS NOT NULL)"
         " BEGIN SELECT RAISE(ABORT, 'the sale belongs to a closed day'); END"_s,
         u"CREATE TRIGGER tbltrans2_closed_delete BEFORE DELETE ON tbltrans2"
         " WHEN EXISTS (SELECT 1 FROM tbltranstime t JOIN tblsession s ON s.session = t.session"
         " WHERE t.transid = OLD.transid AND s.closed IS NOT NULL)"
         " BEGIN SELECT RAISE(ABORT, 'the sale belongs to a closed day'); END"_s,
     }},
};

std::optional<QList<Step>> stepsForTesting;

const QList<Step>& steps()
{
    return stepsForTesting ? *stepsForTesting : registerSteps;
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
    QSqlQuery query(db);
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next())
        return query.lastError();
    version = query.value(0).toInt();
    return {};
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
    // to go back to, not to be mended.
    const QString copy = storePath + u".before-upgrade-%1-%2"_s.arg(version).arg(
                                         Clock::now().toString(u"yyyyMMdd-HHmmss"_s));
    const StoreBackup::Outcome kept =
        StoreBackup::backup(storePath, copy, StoreCheck::Scope::SoundStore);
    if (!kept.ok()) {
        return failure(u"The store could not be copied before it is brought up to date"_s,
                       kept.failure);
    }

    if (const QSqlError error = exec(db, u"BEGIN IMMEDIATE"_s); error.isValid())
        return error;
    QStringList statements = statementsSince(version);
    statements << u"PRAGMA user_version = %1"_s.arg(current) << u"COMMIT"_s;
    for (const QString& statement : std::as_const(statements)) {
        if (const QSqlError error = exec(db, statement); error.isValid()) {
            exec(db, u"ROLLBACK"_s);
            return error;
        }
    }
    return {};
}

void setStepsForTesting(const QList<Step>& steps)
{
    if (steps.isEmpty())
        stepsForTesting.reset();
    else
        stepsForTesting = steps;
}

} // namespace StoreUpgrade
