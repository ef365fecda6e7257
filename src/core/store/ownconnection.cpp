#include "store/ownconnection.h"

#include "store/sqliteengine.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>

#include <sqlite3.h>

#include <cstddef>
#include <vector>

namespace {

QAtomicInt connectionsMade;

} // namespace

OwnConnection::OwnConnection()
    : m_name(QStringLiteral("kel-own-%1").arg(connectionsMade.fetchAndAddRelaxed(1))),
      m_db(QSqlDatabase::addDatabase(sqliteEngine().driverName(), m_name))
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
    // The engine's own connect: it never makes a missing file a new, empty database.
    return sqliteEngine().connect(m_db, StoreLocation::file(path), busyTimeoutMs);
}

void OwnConnection::close()
{
    if (m_db.isOpen())
        m_db.close();
}

// The header is read through the engine's own file layer, never as a plain file. A process's
// locks on a file all go when it closes any descriptor of that file, and the register reads the
// store it has open itself (the backup at a Z report, the copy before an upgrade): a plain read
// would leave it holding the store no more, and the next program to close the store would take
// the log for its own and remove it, with every sale the register saves afterwards. The engine's
// layer keeps such a descriptor open until the store's locks are given back.
bool looksLikeDatabase(const QString& path)
{
    static const QByteArray header("SQLite format 3\0", 16);
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    // The layer opens no link (the engine opens the file a link leads to, as here), keeps the
    // name until the file is closed, and reads options after its end, up to an empty one.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QByteArray name =
        QFile::encodeName(canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical) +
        QByteArray(4, '\0');
    std::vector<std::max_align_t> storage(
        (std::size_t(vfs->szOsFile) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int opened = 0;
    if (vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                   &opened) != SQLITE_OK) {
        // A failed open may still have given the file its methods, to be closed with.
        if (file->pMethods)
            file->pMethods->xClose(file);
        return false;
    }
    QByteArray read(header.size(), '\0');
    const int code = file->pMethods->xRead(file, read.data(), int(read.size()), 0);
    file->pMethods->xClose(file);
    return code == SQLITE_OK && read == header;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
