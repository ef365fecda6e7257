#pragma once

#include <QString>

#include <optional>

// Where a store on a PostgreSQL server is: postgresql://USER@HOST:PORT/DATABASE. The password is
// never part of it: libpq finds it in the user's password file (~/.pgpass, or PGPASSFILE) or in
// PGPASSWORD, so it is never written into kel.ini.
struct ServerAddress
{
    QString user;
    QString host;
    int port = 5432;
    QString database;

    // The server as messages name it: HOST:PORT/DATABASE, never with a password.
    QString shown() const;

    // The address a store URL gives, or nullopt with the reason in problem: a text that is not
    // such a URL, or one that carries a password or any other setting.
    static std::optional<ServerAddress> parse(const QString& url, QString& problem);
};
