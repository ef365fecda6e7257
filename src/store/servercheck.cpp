#include "store/servercheck.h"

#include "store/connection.h"
#include "store/sql.h"
#include "store/storebackup.h"

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace ServerCheck {
namespace {

// The server's own check of each index's tree, where the database offers it.
void checkIndexes(const QString& url, QStringList& faults)
{
    const QString name = u"kel-check-server"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        if (const QSqlError error = StoreConnection::openServer(db, url); error.isValid()) {
            faults << u"the server's indexes could not be checked: "_s + error.text();
        } else {
            QSqlQuery offered(db);
            if (offered.exec(sql::postgres::indexCheckOffered) && offered.next() &&
                offered.value(0).toInt() > 0) {
                QSqlQuery names(db);
                QStringList indexes;
                if (names.exec(sql::postgres::indexNames)) {
                    while (names.next())
                        indexes << names.value(0).toString();
                }
                for (const QString& index : std::as_const(indexes)) {
                    QSqlQuery check(db);
                    if (sql::run(check, sql::postgres::checkIndex, {index}).isValid())
                        faults << u"index %1: %2"_s.arg(index,
                                                        check.lastError().databaseText().trimmed());
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

StoreCheck::Outcome check(const QString& url)
{
    StoreCheck::Outcome outcome;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        outcome.failure = u"could not make a folder for the copy: "_s + folder.errorString();
        return outcome;
    }
    const QString copy = folder.filePath(u"kel.mdb"_s);
    const StoreBackup::Outcome copied =
        StoreBackup::backupServer(url, copy, StoreCheck::Scope::SoundStore);
    if (!copied.ok()) {
        outcome.failure = copied.failure;
        if (!copied.faults.isEmpty())
            outcome.failure += u": "_s + copied.faults.first();
        return outcome;
    }
    outcome = StoreCheck::checkFile(copy);
    checkIndexes(url, outcome.faults);
    return outcome;
}

} // namespace ServerCheck
