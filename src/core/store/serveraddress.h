#pragma once

#include "values/outcome.h"

#include <QString>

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

    // The address a store URL gives, or the refusal that says why there is none: a text that is
    // not such a URL, or one that carries a password or any other setting.
    static kel::Outcome<ServerAddress> parse(const QString& url);
};
