#pragma once

#include "store/serveraddress.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class StoreEngine;

// Where a store is: a store file, by its path, or a store on a PostgreSQL server, by its address
// (postgresql://USER@HOST:PORT/DATABASE). Read once from what the user gives (a path or a URL in
// kel-store's arguments, the connection text or kel.ini's url for the register), it says which
// engine keeps the store; nothing else guesses that from a text.
class StoreLocation
{
public:
    // No store: a file location with an empty path, which no store opens at.
    StoreLocation() = default;

    // A store file at path.
    static StoreLocation file(const QString& path);
    // The store on a server a store URL names. A text that is no such URL, or one that carries
    // a password or another setting, is a server location all the same, which no store opens at;
    // problem() says why.
    static StoreLocation server(const QString& url);
    static StoreLocation server(const ServerAddress& address);
    // What a user wrote for a store: a URL ("postgresql://..."; a store file's path never holds
    // "://") is a server's, anything else a file's path.
    static StoreLocation fromText(const QString& text);
    // The file a connection text names: the text after "Data Source=" up to the next ";", with
    // "\" read as a folder separator; no file when the text names none.
    static StoreLocation fromConnectionText(const QString& connectionText);
    // Where the store a connection has open (or was set up for) is, as its engine tells.
    static StoreLocation of(const QSqlDatabase& db);

    bool isServer() const { return m_server; }
    bool isFile() const { return !m_server; }

    // The store file's path; empty for a server.
    QString path() const { return m_path; }
    // The server's address; none for a file, or for a URL that is no store URL.
    const std::optional<ServerAddress>& address() const { return m_address; }
    // Why a server location names no server; empty otherwise.
    QString problem() const { return m_problem; }
    // The store URL of a server's store, postgresql://USER@HOST:PORT/DATABASE, never with a
    // password; empty for a file or a URL that is no store URL.
    QString url() const;
    // The store as the tools and the Z backups name it: the file's path, or the server's URL.
    QString text() const { return m_server ? url() : m_path; }
    // The store as messages name it: the file's path, or HOST:PORT/DATABASE (never the URL's
    // text, which may hold a password); "the server" when the URL names none.
    QString shown() const;

    // The Qt driver and the engine that keep a store there.
    QString driverName() const;
    const StoreEngine& engine() const;

private:
    bool m_server = false;
    QString m_path;
    std::optional<ServerAddress> m_address;
    QString m_problem;
};
