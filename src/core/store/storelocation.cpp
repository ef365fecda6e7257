#include "store/storelocation.h"

#include "store/postgresengine.h"
#include "store/sqliteengine.h"

#include <QUrl>

using namespace Qt::StringLiterals;

StoreLocation StoreLocation::file(const QString& path)
{
    StoreLocation location;
    location.m_path = path;
    return location;
}

StoreLocation StoreLocation::server(const QString& url)
{
    StoreLocation location;
    location.m_server = true;
    if (const kel::Outcome<ServerAddress> parsed = ServerAddress::parse(url))
        location.m_address = *parsed;
    else
        location.m_problem = parsed.message();
    return location;
}

StoreLocation StoreLocation::server(const ServerAddress& address)
{
    StoreLocation location;
    location.m_server = true;
    location.m_address = address;
    return location;
}

StoreLocation StoreLocation::fromText(const QString& text)
{
    return text.contains(u"://"_s) ? server(text) : file(text);
}

StoreLocation StoreLocation::fromConnectionText(const QString& connectionText)
{
    static const QString key = u"Data Source="_s;
    const qsizetype start = connectionText.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + key.size();
    const qsizetype end = connectionText.indexOf(u';', from);
    QString path = connectionText.mid(from, end < 0 ? -1 : end - from);
    path.replace(u'\\', u'/');
    return file(path);
}

StoreLocation StoreLocation::of(const QSqlDatabase& db)
{
    return StoreEngine::of(db).location(db);
}

QString StoreLocation::url() const
{
    if (!m_address)
        return {};
    QUrl url;
    url.setScheme(u"postgresql"_s);
    url.setUserName(m_address->user);
    url.setHost(m_address->host);
    url.setPort(m_address->port);
    url.setPath(u'/' + m_address->database);
    return url.toString();
}

QString StoreLocation::shown() const
{
    if (!m_server)
        return m_path;
    return m_address ? m_address->shown() : u"the server"_s;
}

QString StoreLocation::driverName() const
{
    return engine().driverName();
}

const StoreEngine& StoreLocation::engine() const
{
    return m_server ? postgresEngine() : sqliteEngine();
}
