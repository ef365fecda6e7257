#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A fresh store "kel.mdb" in a temporary program folder, opened on the register's one store
// connection exactly as start-up opens it. Tests read the store back with plain SQL.
class StoreFixture
{
public:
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

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
