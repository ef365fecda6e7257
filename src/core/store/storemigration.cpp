#include "store/storemigration.h"

#include "store/connection.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "store/sql.h"
#include "store/storebackup.h"
#include "store/upgrade.h"
#include "store/writetransaction.h"

#include <QAtomicInt>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace StoreMigration {
namespace {

using kel::Refusal;
using Step = kel::Outcome<kel::Done>;

QAtomicInt migrations;

QString reasonOf(const QSqlError& error)
{
    const QString driver = error.driverText().trimmed();
    const QString database = error.databaseText().trimmed();
    if (driver.isEmpty() || database.isEmpty() || driver.contains(database))
        return driver.isEmpty() ? database : driver;
    return driver + u" ("_s + database + u')';
}

// A database into which a store is copied holds nothing yet, so that what the file holds is all
// the server's store holds afterwards, every sale number once.
Step emptyDatabase(const QList<StoreCopy::TableCount>& counts)
{
    for (const StoreCopy::TableCount& count : counts) {
        if ((count.table == schema::table::tbltrans || count.table == schema::table::tbltrans2) &&
            count.records > 0)
            return Refusal::notDone(
                u"the database holds sales already; copy the store only into one that "
                "kel-store init URL has just made"_s);
    }
    for (const StoreCopy::TableCount& count : counts) {
        if (count.records > 0)
            return Refusal::notDone(
                u"the database is not empty: %1 holds %2 %3; copy the store only into one "
                "that kel-store init URL has just made"_s.arg(count.table)
                    .arg(count.records)
                    .arg(count.records == 1 ? u"record"_s : u"records"_s));
    }
    return kel::Done{};
}

QSqlError valueOf(QSqlDatabase db, const QString& statement, QVariant& value)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement) || !query.next())
        return query.lastError().isValid()
                   ? query.lastError()
                   : QSqlError(u"The store gave no answer"_s, statement, QSqlError::StatementError);
    value = query.value(0);
    return {};
}

// The server's ordering keys go on after the places the copy gave, so that what the tills add
// comes after it, and a new session takes the next number. Part of the transaction: a copy that
// is not committed leaves the keys as they were.
QSqlError restartStoreOrders(QSqlDatabase server)
{
    for (const QStringView table : StoreCopy::tablesInOrder()) {
        QVariant highest;
        if (const QSqlError error =
                valueOf(server, sql::copy::highestPlace(table, sql::postgres::storeOrder), highest);
            error.isValid())
            return error;
        if (highest.isNull())
            continue;
        // The server prepares no statement that changes a table, and this one has no value.
        QSqlQuery restart(server);
        if (!restart.exec(sql::postgres::restartStoreOrder(table, highest.toLongLong() + 1)))
            return restart.lastError();
    }
    return {};
}

// The counter hands out the number after the highest one the file's sales carry, as the
// register on the file would have numbered its next sale: the number it hands out next.
kel::Outcome<qint64> nextNumberOn(QSqlDatabase file, QSqlDatabase server)
{
    QVariant highest;
    QVariant counter;
    if (const QSqlError error = valueOf(
            file, sql::highestWholeNumberInUse({schema::table::tbltrans, schema::table::tbltrans2}),
            highest);
        error.isValid())
        return Refusal::notDone(reasonOf(error));
    if (const QSqlError error = valueOf(server, sql::postgres::readCounter, counter);
        error.isValid())
        return Refusal::notDone(reasonOf(error));
    const qint64 next = counter.toLongLong();
    const qint64 expected = highest.isNull() ? 1 : highest.toLongLong() + 1;
    if (next != expected)
        return Refusal::notDone(
            u"the server's next sale number is %1, the file's would be %2"_s.arg(next).arg(
                expected));
    return next;
}

// Writes the copy inside the server's transaction and checks it there; the caller commits.
Outcome copyInto(QSqlDatabase file, QSqlDatabase server, const QString& shownServer,
                 const StoreCopy::Progress& progress)
{
    QList<StoreCopy::TableCount> held;
    if (const QSqlError error = StoreCopy::countRecords(server, held); error.isValid())
        return Refusal::notDone(
            u"could not read the store on %1: %2"_s.arg(shownServer, reasonOf(error)));
    if (const Step empty = emptyDatabase(held); !empty)
        return empty.refusal();

    Migrated migrated;
    QSqlError error = StoreCopy::copyRecords(file, server, migrated.copied, progress);
    if (!error.isValid())
        error = restartStoreOrders(server);
    if (!error.isValid())
        error = sql::run(server, sql::postgres::counterAfterNumbersInUse);
    if (error.isValid())
        return Refusal::notDone(u"the server refused the copy: %1"_s.arg(reasonOf(error)));

    QStringList differences;
    if (error = StoreCopy::differences(file, server, differences); error.isValid())
        return Refusal::notDone(u"the copy could not be read back: %1"_s.arg(reasonOf(error)));
    if (!differences.isEmpty())
        return Refusal::notDone(u"the copy on the server is not the store file"_s, differences);
    const kel::Outcome<qint64> next = nextNumberOn(file, server);
    if (!next)
        return next.refusal();
    migrated.nextNumber = *next;
    return migrated;
}

// Brings the snapshot up to date, copies it onto the server in one transaction and commits it.
Outcome migrateOn(QSqlDatabase file, QSqlDatabase server, const QString& snapshot,
                  const QString& url, const StoreCopy::Progress& progress)
{
    QSqlError error = StoreConnection::open(file, StoreLocation::file(snapshot));
    int version = 0;
    int upgradedFrom = -1;
    if (!error.isValid())
        error = StoreUpgrade::versionOf(file, version);
    if (!error.isValid() && version != StoreUpgrade::currentVersion()) {
        error = StoreUpgrade::bringUpToDate(file, snapshot);
        upgradedFrom = version;
    }
    if (error.isValid())
        return Refusal::notDone(reasonOf(error));
    if (error = StoreConnection::open(server, StoreLocation::server(url)); error.isValid())
        return Refusal::notDone(reasonOf(error));
    WriteTransaction transaction(server);
    const QString shown = ServerAddress::parse(url)->shown();
    if (error = transaction.begin(); error.isValid())
        return Refusal::notDone(u"could not write to %1: %2"_s.arg(shown, reasonOf(error)));
    Outcome outcome = copyInto(file, server, shown, progress);
    // The reporting views of a store made by an earlier init come with the copy.
    if (outcome) {
        outcome->upgradedFrom = upgradedFrom;
        QSqlQuery views(server);
        for (const QString& statement : sql::postgres::createReportingViews()) {
            if (!views.exec(statement)) {
                outcome = Refusal::notDone(u"could not make the reporting views on %1: %2"_s.arg(
                    shown, reasonOf(views.lastError())));
                break;
            }
        }
    }
    if (!outcome) {
        transaction.abandon({});
        return outcome;
    }
    if (error = transaction.commit(); error.isValid())
        return Refusal::notDone(u"the server did not commit the copy: %1"_s.arg(reasonOf(error)));
    // The copied tables have no statistics yet: without them the first takings report on a
    // large store can take a plan that never finishes.
    if (error = StoreConnection::analyzeStore(server); error.isValid())
        return Refusal::notDone(u"the copy is on the server, but its statistics could not be "
                                "gathered (ANALYZE): %1"_s.arg(reasonOf(error)));
    return outcome;
}

Outcome migrateSnapshot(const QString& snapshot, const QString& url,
                        const StoreCopy::Progress& progress)
{
    const int serial = migrations.fetchAndAddRelaxed(1);
    const QString fileName = u"kel-migrate-file-%1"_s.arg(serial);
    const QString serverName = u"kel-migrate-server-%1"_s.arg(serial);
    std::optional<Outcome> outcome;
    {
        QSqlDatabase file = StoreConnection::add(StoreLocation::file(snapshot), fileName);
        QSqlDatabase server = StoreConnection::add(StoreLocation::server(url), serverName);
        outcome.emplace(migrateOn(file, server, snapshot, url, progress));
        server.close();
        file.close();
    }
    QSqlDatabase::removeDatabase(serverName);
    QSqlDatabase::removeDatabase(fileName);
    return *outcome;
}

} // namespace

Outcome migrate(const QString& storePath, const QString& url, const StoreCopy::Progress& progress)
{
    if (const kel::Outcome<ServerAddress> address = ServerAddress::parse(url); !address)
        return address.refusal();
    // The copy is taken in one read of the file, whatever a register on it writes meanwhile, and
    // is this tool's own: bringing it up to date leaves the shop's file as the register that may
    // still sell on it knows it.
    QTemporaryDir folder;
    if (!folder.isValid())
        return Refusal::notDone(u"could not make a folder for the copy: "_s + folder.errorString());
    const kel::Outcome<QString> snapshot = StoreBackup::soundCopyInto(folder.path(), storePath);
    if (!snapshot)
        return snapshot.refusal();
    return migrateSnapshot(*snapshot, url, progress);
}

} // namespace StoreMigration
