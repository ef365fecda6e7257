#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>

#include <memory>

namespace PgServer {
class Database;
}

// A fresh store "kel.mdb" in a temporary program folder, opened on the register's one store
// connection exactly as start-up opens it. Tests read the store back with plain SQL.
//
// With KEL_TEST_STORE=server in the environment the store is on the test server instead (a
// database of its own there, PgServer), and kel.ini in the program folder names it, so the
// register's start-up opens it as a till of a shop with a server does. A test whose case is about
// the store file itself skips that case there (KEL_FILE_ONLY).
class StoreFixture
{
public:
    // True when the tests of this run keep their stores on the test server.
    static bool onServer();

    // Creates the folder and the store with its tables; open() connects to it.
    StoreFixture();
    ~StoreFixture();
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString storePath() const;

    // Opens the program's store connection on the store; false (with a test warning) if it fails.
    bool open();
    QSqlDatabase db() const;

    // Runs a statement with bound values; false (with a warning) if the store refused it.
    bool exec(const QString& sql, const QVariantList& values = {});
    // Every row of a query, each as its list of values.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or an invalid value.
    QVariant value(const QString& sql, const QVariantList& values = {});

    bool addItem(const QString& itemcode, const QString& itemname, const QVariant& price);

    // The column that gives a record's place in the store, for ORDER BY and WHERE in a test's SQL:
    // rowid in a store file, the ordering key on the server.
    static QString storeOrder();

    // kindOf: an SQL expression for the storage class a value is kept in ("text", "integer",
    // "real", "null"). keptAs: the class this run's store keeps a value in that a store file
    // keeps as fileKind. The server keeps every value as text, so there the value's text itself
    // tells how it was kept.
    static QString kindOf(const QString& column);
    static QString keptAs(const QString& fileKind);
    // An SQL expression for the bytes of a value in hex digits, with its storage class in front
    // ("text:41"), the same on both engines for a text; a missing value reads "null:".
    static QString bytesOf(const QString& column);

    // Makes the store refuse every write of the kind event (INSERT, UPDATE, DELETE) to the table
    // with the message, as a store whose other writer or whose rules refuse it does; allowWrites
    // takes that refusal away again. False, with a warning, if the store did not take it.
    bool refuseWrites(const QString& name, const QString& table, const QString& event,
                      const QString& message);
    bool allowWrites(const QString& name, const QString& table);
    // Runs a statement of the store's own language as it stands, unprepared, as the server takes
    // a definition of a function or a trigger; false, with a warning, if the store refused it.
    bool define(const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PgServer::Database> m_server;
    QString m_url;
    bool m_valid = false;
};

// Skips the rest of a test case when the run keeps its stores on the server, for a case about the
// store file itself (its pages, its journal, its pragmas, the folder it lies in).
#define KEL_FILE_ONLY(why)                                                                         \
    do {                                                                                           \
        if (StoreFixture::onServer())                                                              \
            QSKIP("a store file's own behaviour: " why);                                           \
    } while (false)

// Skips a case on the server run when it builds widgets and nothing else: it touches no store,
// so it runs on the store file alone and the server would only repeat it. Called in init()
// before the fixture is made, so that no store is made for it.
#define KEL_WIDGETS_ALONE(why)                                                                     \
    do {                                                                                           \
        if (StoreFixture::onServer())                                                              \
            QSKIP("widgets alone, run on the store file: " why);                                   \
    } while (false)
