/*
 * Reads and writes raw files and builds SQLite databases over a connection of its own name.
 */
#include "support/storefiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool makeDatabase(const QString& path, const QStringList& statements)
{
    bool ok = true;
    {
        // The inner block ends db before removeDatabase, which must not run while a handle to the
        // connection is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-test-maker"_s);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& statement : statements) {
            // The first failure skips the remaining statements; what ran before it is not undone
            // here.
            if (ok && !QSqlQuery(db).exec(statement))
                ok = false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-test-maker"_s);
    return ok;
}
