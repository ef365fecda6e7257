/*
 * Turns a store URL into the user, host, port and database of a PostgreSQL server, or into a
 * message that says what the URL lacks or must not hold, and gives the short form of an address
 * for messages.
 */
#include "store/serveraddress.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QString ServerAddress::shown() const
{
    return u"%1:%2/%3"_s.arg(host).arg(port).arg(database);
}

std::optional<ServerAddress> ServerAddress::parse(const QString& text, QString& problem)
{
    const QString form = u"write it as postgresql://USER@HOST:PORT/DATABASE"_s;
    // Strict mode has QUrl reject malformed text instead of repairing it. Blanks around the URL
    // are trimmed first, so they do no harm.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"postgresql"_s && url.scheme() != u"postgres"_s)) {
        problem = u"The store URL is not a PostgreSQL address: "_s + form + u'.';
        return std::nullopt;
    }
    // The password stays out of kel.ini, where every cashier could read it; the text itself is
    // not repeated in the message, as it holds the password.
    if (url.userInfo().contains(u':') || url.hasQuery() || url.hasFragment()) {
        problem = u"The store URL carries a password or other settings, which kel.ini must not "
                  "hold: "_s +
                  form +
                  u", and keep the password in the password file (~/.pgpass) or in PGPASSWORD."_s;
        return std::nullopt;
    }
    ServerAddress address;
    address.user = url.userName();
    address.host = url.host();
    address.port = url.port(5432);
    // The path starts with a slash, which is dropped: "/shop" gives "shop". No path gives an empty
    // name and "/shop/old" gives "shop/old", and both are refused below.
    address.database = url.path().mid(1);
    if (address.user.isEmpty() || address.host.isEmpty() || address.database.isEmpty() ||
        address.database.contains(u'/')) {
        problem = u"The store URL lacks a user, a host or a database: "_s + form + u'.';
        return std::nullopt;
    }
    return address;
}
