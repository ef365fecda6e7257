#include "store/serveraddress.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

QString ServerAddress::shown() const
{
    return u"%1:%2/%3"_s.arg(host).arg(port).arg(database);
}

kel::Outcome<ServerAddress> ServerAddress::parse(const QString& text)
{
    const QString form = u"write it as postgresql://USER@HOST:PORT/DATABASE"_s;
    // A control character (a NUL above all, written as it is or as %00) would end the name
    // where libpq and the messages read it, so the server named would not be the one written.
    const auto holdsControl = [](const QString& part) {
        return std::any_of(part.cbegin(), part.cend(),
                           [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    const QString control = u"The store URL holds a control character (a NUL, a tab or a line "
                            "break), which no server, user or database name may hold: "_s +
                            form + u'.';
    if (holdsControl(text))
        return kel::Refusal::notDone(control);
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"postgresql"_s && url.scheme() != u"postgres"_s)) {
        return kel::Refusal::notDone(u"The store URL is not a PostgreSQL address: "_s + form +
                                     u'.');
    }
    // The password stays out of kel.ini, where every cashier could read it; the text itself is
    // not repeated in the message, as it holds the password.
    // A ";" is how a connection's settings are joined (the driver's options, "port=1"), never
    // part of a name the register writes.
    if (url.userInfo().contains(u':') || url.hasQuery() || url.hasFragment() ||
        url.path().contains(u';') || url.userName().contains(u';')) {
        return kel::Refusal::notDone(
            u"The store URL carries a password or other settings, which kel.ini must not "
            "hold: "_s +
            form + u", and keep the password in the password file (~/.pgpass) or in PGPASSWORD."_s);
    }
    ServerAddress address;
    address.user = url.userName();
    address.host = url.host();
    address.port = url.port(5432);
    address.database = url.path().mid(1);
    if (holdsControl(address.user) || holdsControl(address.host) ||
        holdsControl(address.database)) {
        return kel::Refusal::notDone(control);
    }
    if (address.user.isEmpty() || address.host.isEmpty() || address.database.isEmpty() ||
        address.database.contains(u'/')) {
        return kel::Refusal::notDone(u"The store URL lacks a user, a host or a database: "_s +
                                     form + u'.');
    }
    return address;
}
