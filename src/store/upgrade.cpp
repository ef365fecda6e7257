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
    // The items no longer sold. A table of their own rather than a column of tblitem, so that
    // programs that add items to tblitem by position, or copy it whole, go on working, and an item
    // another program adds is sold until someone says otherwise. An item is named by its code in
    // the form tblitem holds it (the column has no type, so a code kept as a number stays one).
    {1, {u"CREATE TABLE tblitemretired (itemcode PRIMARY KEY)"_s}},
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
