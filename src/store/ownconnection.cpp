#include "store/ownconnection.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QUrl>

#include <sqlite3.h>

namespace {

QAtomicInt connectionsMade;

} // namespace

OwnConnection::OwnConnection()
    : m_name(QStringLiteral("kel-own-%1").arg(connectionsMade.fetchAndAddRelaxed(1))),
      m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name))
{
}

OwnConnection::~OwnConnection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlError OwnConnection::open(const QString& path, int busyTimeoutMs)
{
    if (!QFileInfo(path).isFile()) {
        return QSqlError(QStringLiteral("The store cannot be opened"),
                         QStringLiteral("there is no file at ") + path, QSqlError::ConnectionError);
    }
    // mode=rw: SQLite would make a missing file a new, empty database.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    m_db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    m_db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!m_db.open())
        return m_db.lastError();
    return {};
}

void OwnConnection::close()
{
    if (m_db.isOpen())
        m_db.close();
}

bool looksLikeDatabase(const QString& path)
{
    static const QByteArray header("SQLite format 3\0", 16);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(header.size()) == header;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
