#include "support/storefixture.h"

#include "core/programfolder.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

StoreFixture::StoreFixture()
{
    if (!m_dir.isValid())
        return;
    if (QFile file(storePath()); !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qWarning("could not create the test store: %s", qPrintable(file.errorString()));
        return;
    }
    const QSqlError error = StoreConnection::createStore(storePath());
    m_valid = !error.isValid();
    if (!m_valid)
        qWarning("could not create the test store: %s", qPrintable(error.text()));
    ProgramFolder::setPathForTesting(m_dir.path());
}

StoreFixture::~StoreFixture()
{
    StoreConnection::release();
    ProgramFolder::setPathForTesting(QString());
}

QString StoreFixture::storePath() const
{
    return m_dir.filePath(QStringLiteral("kel.mdb"));
}

bool StoreFixture::open()
{
    QSqlDatabase db = StoreConnection::get();
    const QSqlError error = StoreConnection::open(db, modmain::connectionText(m_dir.path()));
    if (error.isValid()) {
        qWarning("could not open the test store: %s", qPrintable(error.text()));
        return false;
    }
    return true;
}

QSqlDatabase StoreFixture::db() const
{
    return StoreConnection::get();
}

bool StoreFixture::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db());
    if (!query.prepare(sql)) {
        qWarning("could not prepare %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning("could not run %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

QList<QVariantList> StoreFixture::rows(const QString& sql, const QVariantList& values)
{
    QList<QVariantList> result;
    QSqlQuery query(db());
    if (!query.prepare(sql)) {
        qWarning("could not prepare %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return result;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning("could not run %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return result;
    }
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

QVariant StoreFixture::value(const QString& sql, const QVariantList& values)
{
    const auto all = rows(sql, values);
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

bool StoreFixture::addItem(const QString& itemcode, const QString& itemname, const QVariant& price)
{
    // The values go to the store as they are, a null text as a missing value, as another program
    // might have written them.
    return exec(
        sql::insertRecord(schema::table::tblitem, schema::columnsOf(schema::table::tblitem)),
        {itemcode, itemname, price});
}
