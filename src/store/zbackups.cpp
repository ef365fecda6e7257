#include "store/zbackups.h"

#include "core/programfolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ZBackups {
namespace {

bool onServer(const QString& store)
{
    return store.startsWith(u"postgresql://"_s);
}

// The name the backups start with: the store file's, or for a server the name a store file of
// the register has.
QString baseName(const QString& store)
{
    return onServer(store) ? u"kel.mdb"_s : QFileInfo(StoreBackup::storeFileOf(store)).fileName();
}

// The Z number is padded so the names sort as the reports were made.
QString nameFilter(const QString& storePath)
{
    return baseName(storePath) + u".z*"_s;
}

// Makes the folder with the modes of the folder the store lies in, the set-group-ID bit included
// (a cashier's umask would take the group's write away), but not the sticky bit that keeps the
// cashiers from removing each other's files beside the store: each cashier's Z report prunes the
// backups the others wrote. Another register making it at the same moment is no failure: the
// folder is then that register's, made the same way.
QString makeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return {};
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray storeFolder = QFile::encodeName(QFileInfo(folder).absolutePath());
    struct stat like = {};
    if (::stat(storeFolder.constData(), &like) != 0)
        return u"the folder %1 could not be read: %2"_s.arg(
            QFileInfo(folder).absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    const mode_t mode = like.st_mode & 07777 & ~mode_t(S_ISVTX);
    if (::mkdir(path.constData(), mode) != 0) {
        const int error = errno;
        if (error == EEXIST && QFileInfo(folder).isDir())
            return {};
        return u"the folder %1 could not be made: %2"_s.arg(
            folder, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (::chmod(path.constData(), mode) != 0)
        return u"the folder %1 could not be given the modes of %2: %3"_s.arg(
            folder, QFileInfo(folder).absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

} // namespace

QString folderOf(const QString& storePath)
{
    // A till's own data are where its kel.ini is: beside the program, or where a link there leads
    // (the package keeps the program folder read-only and the data in a folder of their own).
    if (onServer(storePath)) {
        const QString settings = QDir(ProgramFolder::path()).filePath(u"kel.ini"_s);
        return QFileInfo(StoreBackup::storeFileOf(settings)).absoluteDir().filePath(u"backups"_s);
    }
    return QFileInfo(StoreBackup::storeFileOf(storePath)).absoluteDir().filePath(u"backups"_s);
}

QStringList list(const QString& storePath)
{
    QDir folder(folderOf(storePath));
    QStringList names = folder.entryList({nameFilter(storePath)}, QDir::Files, QDir::Name);
    // A copy that is still being written has a name of its own, never this one.
    for (QString& name : names)
        name = folder.filePath(name);
    return names;
}

StoreBackup::Outcome write(const QString& storePath, qint64 znumber, const QDateTime& now)
{
    const QString folder = folderOf(storePath);
    if (const QString failure = makeFolder(folder); !failure.isEmpty())
        return {failure, {}, {}};
    const QString dest = QDir(folder).filePath(
        baseName(storePath) + u".z%1-%2"_s.arg(znumber, 6, 10, QChar(u'0'))
                                  .arg(now.toUTC().toString(u"yyyyMMdd-HHmmss"_s)));
    StoreBackup::Outcome outcome = onServer(storePath) ? StoreBackup::backupServer(storePath, dest)
                                                       : StoreBackup::backup(storePath, dest);
    if (!outcome.ok())
        return outcome;
    const QStringList all = list(storePath);
    for (qsizetype i = 0; i + kept < all.size(); ++i)
        QFile::remove(all[i]);
    return outcome;
}

} // namespace ZBackups
