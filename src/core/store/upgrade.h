#pragma once

#include "store/storelocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The store grows with the register: a later version may keep more than the three tables hold
// (a table or column of its own, an index), and a store made before it is brought up to date
// when the register starts on it. The store's version is its user_version; a store as first made,
// with the three tables alone, is version 0. The three tables keep their columns and their
// meaning in every version, so other programs that read or write them go on working.
namespace StoreUpgrade {

// What one version adds to the one before it.
struct Step
{
    int version;
    QStringList statements;
};

// The version this register writes: that of its last step.
int currentVersion();

// The statements that take a store of the given version to the current one, in order.
QStringList statementsSince(int version);

// The version a store says it is; an error when it cannot be read.
[[nodiscard]] QSqlError versionOf(QSqlDatabase db, int& version);

// Brings the store at storePath, open on db, up to the current version: first a checked copy of
// it as it stands, beside the store file (where a link to it leads) as
// <store>.before-upgrade-<version>-<yyyyMMdd-hhmmss>, then every
// step in one write transaction, which leaves the store at its old version or at the new one,
// never between. A store already current is left alone; one of a later version than this
// register knows is refused, since this register would not keep what that version keeps.
// Nothing is changed when it fails.
[[nodiscard]] QSqlError bringUpToDate(QSqlDatabase db, const QString& storePath);

// The oldest version a server's store can be brought up from: the money tables came after it. A
// server's store is never brought up to date by a till that starts on it, as the shop's tills
// are brought up together (StoreConnection::open refuses one of another version).
inline constexpr int serverUpgradeFrom = 4;

// Brings the store on the server at location from version serverUpgradeFrom or later to the
// current one, for kel-store upgrade: the money tables, their indexes and the voided sale's guard
// (from version 4), the table of parked sales and its guard, the
// reporting views made anew (with those over the money tables), and the version written, all in
// one write transaction under the tills' lock, so the store is left at its old version or at the
// new one, never between. `from` gets the version found; a store
// already current is left alone (from is then the current version). Refused, with nothing
// changed, for a database without the register's tables and a store of any other version.
[[nodiscard]] QSqlError bringServerUpToDate(const StoreLocation& location, int& from);

// Replaces the steps, for tests of the upgrade itself; an empty list brings back the register's.
void setStepsForTesting(const QList<Step>& steps);

} // namespace StoreUpgrade
