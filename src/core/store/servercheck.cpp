#include "store/servercheck.h"

#include "store/connection.h"
#include "store/sql.h"
#include "store/storebackup.h"

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace ServerCheck {
namespace {

// A counter behind a number in use would hand that number to a second sale.
void checkCounter(QSqlDatabase db, QStringList& faults)
{
    QSqlQuery counter(db);
    if (!counter.exec(sql::postgres::counterAndNumbersInUse) || !counter.next()) {
        faults << u"the sale-number counter could not be read: "_s + counter.lastError().text();
        return;
    }
    const qint64 next = counter.value(0).toLongLong();
    const qint64 afterInUse = counter.value(1).toLongLong();
    if (next < afterInUse)
        faults << u"the sale-number counter hands out %1 next, but sale %2 is in the store"_s
                      .arg(next)
                      .arg(afterInUse - 1);
}

// What only the server's store has to hold (its counter), and the server's own check of each
// index's tree, where the database offers it.
void checkOnServer(const QString& url, QStringList& faults)
{
    const QString name = u"kel-check-server"_s;
    {
        const StoreLocation server = StoreLocation::server(url);
        QSqlDatabase db = StoreConnection::add(server, name);
        if (const QSqlError error = StoreConnection::open(db, server); error.isValid()) {
            faults << u"the server's store could not be checked: "_s + error.text();
        } else {
            checkCounter(db, faults);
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
    QTemporaryDir folder;
    if (!folder.isValid())
        return kel::Refusal::notDone(u"could not make a folder for the copy: "_s +
                                     folder.errorString());
    const kel::Outcome<QString> copy = StoreBackup::soundCopyInto(folder.path(), url);
    if (!copy)
        return copy.refusal();
    StoreCheck::Outcome outcome = StoreCheck::checkFile(*copy);
    if (outcome)
        checkOnServer(url, *outcome);
    return outcome;
}

} // namespace ServerCheck
