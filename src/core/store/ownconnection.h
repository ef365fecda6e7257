#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

struct sqlite3;

// True when the file begins as every database does. The engine is never given any other file:
// reading one, it takes a log beside it for empty and may remove it.
bool looksLikeDatabase(const QString& path);

// The engine's own handle under a connection, for what the driver does not offer (the backup
// interface, the currency sum); null while it is closed.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// A connection to a store file of its own, beside the register's one, for the store tool's
// commands: it opens the file as it is and closes it when it goes.
class OwnConnection
{
public:
    OwnConnection();
    ~OwnConnection();
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    // Opens the file at path. Never creates a file and writes nothing on opening, so a check
    // leaves the store as it found it. A file that is no database opens too: only reading it
    // tells.
    [[nodiscard]] QSqlError open(const QString& path, int busyTimeoutMs);
    void close();

    QSqlDatabase& db() { return m_db; }
    sqlite3* handle() const { return sqliteHandle(m_db); }

private:
    QString m_name;
    QSqlDatabase m_db;
};
