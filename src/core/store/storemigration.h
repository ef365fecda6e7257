#pragma once

#include "store/storecopy.h"
#include "values/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

// Moving a shop's store from its file onto a PostgreSQL server (kel-store migrate), once, when
// the shop grows to several tills.
namespace StoreMigration {

// A store copied onto a server.
struct Migrated
{
    // What was copied, table by table.
    QList<StoreCopy::TableCount> copied;
    // The next sale number the server's counter hands out.
    qint64 nextNumber = 0;
    // The version the store file was of, when it was brought up to date on the way.
    int upgradedFrom = -1;
};

// The store copied, or the refusal that says why it was not; the server's database is then as it
// was. When the check after copying found differences, they are the refusal's details.
using Outcome = kel::Outcome<Migrated>;

// Copies the store file at storePath into the store on the server the url names, which
// `kel-store init URL` made and nothing has written to since. The file is read in one state, a
// copy of it taken while a register may go on selling on it, and that copy is brought up to date
// the way the register's start-up would, so the file itself is left as it is. Every record keeps
// its place and its values' texts; the server's counter is set after the highest sale number in
// use. Everything is written in one transaction on the server, which commits only after every
// record was read back and found as it was in the file. Refuses a database that holds a sale,
// or any record.
Outcome migrate(const QString& storePath, const QString& url,
                const StoreCopy::Progress& progress = {});

} // namespace StoreMigration
