#include "store/zbackups.h"

#include "store/durablefile.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/storelocation.h"
#include "values/programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ZBackups {
namespace {

bool onServer(const QString& store)
{
    return StoreLocation::fromText(store).isServer();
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

// The whole name of a finished backup: STORE.zNNNNNN-YYYYMMDD-HHMMSS and nothing after it.
QRegularExpression finishedName(const QString& storePath)
{
    return QRegularExpression(u"\\A"_s + QRegularExpression::escape(baseName(storePath)) +
                              u"\\.z\\d{6,}-\\d{8}-\\d{6}\\z"_s);
}

QString zPart(qint64 znumber)
{
    return u".z%1-"_s.arg(znumber, 6, 10, QChar(u'0'));
}

// One Z backup at a time in this process, so the partial copies it finds are another process's
// or a crash's; a partial that no writer claims any longer is a crash's and goes.
QMutex writing;

void removeLeftovers(const QString& storePath)
{
    QDir folder(folderOf(storePath));
    const QStringList partials = folder.entryList(
        {baseName(storePath) + u".z*"_s + StoreBackup::partialEnd}, QDir::Files, QDir::Name);
    for (const QString& name : partials) {
        const QString path = folder.filePath(name);
        if (DurableFile::claimedElsewhere(path))
            continue;
        for (const char* suffix : DurableFile::sidecarSuffixes)
            QFile::remove(path + QString::fromLatin1(suffix));
        QFile::remove(path);
    }
}

// Makes the folder with the modes of the folder the store lies in, the set-group-ID bit included
// (a cashier's umask would take the group's write away), but not the sticky bit that keeps the
// cashiers from removing each other's files beside the store: each cashier's Z report prunes the
// backups the others wrote. Another register making it at the same moment is no failure: the
// folder is then that register's, made the same way.
Step makeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return kel::Done{};
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray storeFolder = QFile::encodeName(QFileInfo(folder).absolutePath());
    struct stat like = {};
    if (::stat(storeFolder.constData(), &like) != 0)
        return kel::Refusal::notDone(u"the folder %1 could not be read: %2"_s.arg(
            QFileInfo(folder).absolutePath(), QString::fromLocal8Bit(std::strerror(errno))));
    const mode_t mode = like.st_mode & 07777 & ~mode_t(S_ISVTX);
    if (::mkdir(path.constData(), mode) != 0) {
        const int error = errno;
        if (error == EEXIST && QFileInfo(folder).isDir())
            return kel::Done{};
        return kel::Refusal::notDone(u"the folder %1 could not be made: %2"_s.arg(
            folder, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (::chmod(path.constData(), mode) != 0)
        return kel::Refusal::notDone(u"the folder %1 could not be given the modes of %2: %3"_s.arg(
            folder, QFileInfo(folder).absolutePath(),
            QString::fromLocal8Bit(std::strerror(errno))));
    return kel::Done{};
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
    const QRegularExpression finished = finishedName(storePath);
    QStringList names;
    // A copy that is still being written, or that a crash left, has a name of its own.
    for (const QString& name : folder.entryList({nameFilter(storePath)}, QDir::Files, QDir::Name)) {
        if (finished.match(name).hasMatch())
            names << folder.filePath(name);
    }
    return names;
}

StoreBackup::Outcome write(const QString& storePath, qint64 znumber, const QDateTime& now)
{
    const QMutexLocker one(&writing);
    const QString folder = folderOf(storePath);
    if (const Step made = makeFolder(folder); !made)
        return made.refusal();
    removeLeftovers(storePath);
    const QString dest = QDir(folder).filePath(baseName(storePath) + zPart(znumber) +
                                               now.toUTC().toString(u"yyyyMMdd-HHmmss"_s));
    StoreBackup::Outcome outcome = onServer(storePath) ? StoreBackup::backupServer(storePath, dest)
                                                       : StoreBackup::backup(storePath, dest);
    if (!outcome)
        return outcome;
    const QStringList all = list(storePath);
    for (qsizetype i = 0; i + kept < all.size(); ++i)
        QFile::remove(all[i]);
    return outcome;
}

Step writeMissing(QSqlDatabase db, const QString& storePath, const QDateTime& now)
{
    // A server's Z backups are each till's own: another till's close has none here.
    if (onServer(storePath))
        return kel::Done{};
    // A store made before the register kept sessions has no Z report.
    if (!db.tables().contains(schema::table::tblsession.toString()))
        return kel::Done{};
    QSqlQuery next(db);
    next.setForwardOnly(true);
    if (const QSqlError error = sql::run(next, sql::sessions::nextZNumber(), {}); error.isValid())
        return kel::Refusal::notDone(error.text());
    if (!next.next())
        return kel::Refusal::notDone(next.lastError().text());
    const qint64 last = next.value(0).toLongLong() - 1;
    next.finish();
    if (last < 1)
        return kel::Done{};
    for (const QString& path : list(storePath)) {
        if (QFileInfo(path).fileName().contains(zPart(last)))
            return kel::Done{};
    }
    if (const StoreBackup::Outcome outcome = write(storePath, last, now); !outcome)
        return outcome.refusal();
    return kel::Done{};
}

} // namespace ZBackups
