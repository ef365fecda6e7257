#include "support/storefixture.h"

#include "support/pgserver.h"

#include "startup/modmain.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/upgrade.h"
#include "values/programfolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

bool StoreFixture::onServer()
{
    return qEnvironmentVariable("KEL_TEST_STORE") == QStringLiteral("server");
}

QString StoreFixture::storeOrder()
{
    return onServer() ? QStringLiteral("kelorder") : QStringLiteral("rowid");
}

QString StoreFixture::kindOf(const QString& column)
{
    if (!onServer())
        return QStringLiteral("typeof(%1)").arg(column);
    // pg_typeof names the column's type even for a missing value, so the CASE picks out NULL first
    // to give the 'null' that typeof gives in a store file.
    return QStringLiteral("CASE WHEN %1 IS NULL THEN 'null' ELSE pg_typeof(%1)::text END")
        .arg(column);
}

QString StoreFixture::keptAs(const QString& fileKind)
{
    // On the server "integer" becomes "text", while "null" stays "null", since a missing value has
    // no text form.
    return onServer() && fileKind != QStringLiteral("null") ? QStringLiteral("text") : fileKind;
}

QString StoreFixture::bytesOf(const QString& column)
{
    if (!onServer())
        return QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(column);
    // The letter J reads "text:4A" on both: encode gives small hex digits, which upper brings in
    // line with SQLite's hex. One NULL operand makes the whole || chain NULL, and COALESCE turns
    // that into the "null:" that typeof and hex give in a file.
    return QStringLiteral("COALESCE(pg_typeof(%1)::text || ':' || "
                          "upper(encode(convert_to(%1, 'UTF8'), 'hex')), 'null:')")
        .arg(column);
}

namespace {

// The name of the server's template of a new store: named by what makes the store, so that a
// server that outlives one build never hands another build a store of an older shape.
QString storeTemplateName()
{
    QCryptographicHash shape(QCryptographicHash::Sha256);
    const QStringList statements =
        sql::postgres::createStore() + sql::postgres::createReportingViews() +
        QStringList{sql::postgres::analyzeStore(), QString::number(StoreUpgrade::currentVersion())};
    for (const QString& statement : statements) {
        shape.addData(statement.toUtf8());
        shape.addData(QByteArrayView("\0", 1));
    }
    return QStringLiteral("kel_test_store_%1")
        .arg(QString::fromLatin1(shape.result().toHex().left(16)));
}

// A new store on the server is a copy of one the register made once for every test of the run,
// as fresh as one made for each test and much quicker to make.
QString storeTemplate()
{
    const QString name = storeTemplateName();
    const bool made = PgServer::makeTemplate(name, [](const QString& url) {
        const QSqlError error = StoreConnection::create(StoreLocation::server(url));
        if (error.isValid())
            qWarning("could not create the test store on the server: %s", qPrintable(error.text()));
        return !error.isValid();
    });
    return made ? name : QString();
}

} // namespace

StoreFixture::StoreFixture()
{
    if (!m_dir.isValid())
        return;
    if (onServer()) {
        const QString storeTemplateOnServer = storeTemplate();
        if (storeTemplateOnServer.isEmpty())
            return;
        m_server = std::make_unique<PgServer::Database>(storeTemplateOnServer);
        if (!m_server->isValid())
            return;
        m_url = m_server->url();
        // The register's start-up finds the server where a till finds it: in kel.ini.
        {
            QSettings settings(m_dir.filePath(QStringLiteral("kel.ini")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("store/url"), m_url);
            settings.sync();
            if (settings.status() != QSettings::NoError) {
                qWarning("could not write kel.ini for the test store on the server");
                return;
            }
        }
        m_valid = true;
        ProgramFolder::setPathForTesting(m_dir.path());
        return;
    }
    if (QFile file(storePath()); !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qWarning("could not create the test store: %s", qPrintable(file.errorString()));
        return;
    }
    const QSqlError error = StoreConnection::create(StoreLocation::file(storePath()));
    m_valid = !error.isValid();
    if (!m_valid)
        qWarning("could not create the test store: %s", qPrintable(error.text()));
    ProgramFolder::setPathForTesting(m_dir.path());
}

StoreFixture::~StoreFixture()
{
    // The connection has to let go first: the server database goes below, and m_dir deletes the
    // folder with the store file once this body is done.
    StoreConnection::release();
    ProgramFolder::setPathForTesting(QString());
    // The database goes with the fixture (after the register's connection to it).
    m_server.reset();
}

QString StoreFixture::storePath() const
{
    return m_dir.filePath(QStringLiteral("kel.mdb"));
}

bool StoreFixture::open()
{
    if (m_server) {
        QSqlDatabase db = StoreConnection::get(StoreLocation::server(m_url));
        if (const QSqlError error = StoreConnection::open(db, StoreLocation::server(m_url));
            error.isValid()) {
            qWarning("could not open the test store on the server: %s", qPrintable(error.text()));
            return false;
        }
        return true;
    }
    QSqlDatabase db = StoreConnection::get();
    const QSqlError error = StoreConnection::open(
        db, StoreLocation::fromConnectionText(modmain::connectionText(m_dir.path())));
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

bool StoreFixture::define(const QString& sql)
{
    QSqlQuery query(db());
    if (!query.exec(sql)) {
        qWarning("could not run %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// The names, the table, the event and the message are the test's own words, never outside text.
bool StoreFixture::refuseWrites(const QString& name, const QString& table, const QString& event,
                                const QString& message)
{
    if (!onServer()) {
        return define(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 "
                                     "BEGIN SELECT RAISE(ABORT, '%4'); END")
                          .arg(name, event, table, message));
    }
    return define(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                                 "AS $$BEGIN RAISE EXCEPTION '%2'; END$$")
                      .arg(name, message)) &&
           define(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 "
                                 "FOR EACH ROW EXECUTE FUNCTION %1()")
                      .arg(name, event, table));
}

bool StoreFixture::allowWrites(const QString& name, const QString& table)
{
    if (!onServer())
        return define(QStringLiteral("DROP TRIGGER %1").arg(name));
    return define(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)) &&
           define(QStringLiteral("DROP FUNCTION %1()").arg(name));
}

// The three values bind in the order schema::columnsOf lists the columns, so that order must stay
// itemcode, itemname, price.
bool StoreFixture::addItem(const QString& itemcode, const QString& itemname, const QVariant& price)
{
    // The values go to the store as they are, a null text as a missing value, as another program
    // might have written them.
    return exec(
        sql::insertRecord(schema::table::tblitem, schema::columnsOf(schema::table::tblitem)),
        {itemcode, itemname, price});
}
