#include "store/storebackup.h"

#include "values/clock.h"
#include "store/connection.h"
#include "store/durablefile.h"
#include "store/engine.h"
#include "store/ownconnection.h"
#include "store/sql.h"
#include "store/storecheck.h"
#include "store/storecopy.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryFile>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace StoreBackup {

Outcome Outcome::failed(const QString& why)
{
    Outcome outcome;
    outcome.failure = why;
    return outcome;
}

namespace {

QString engineFailure(sqlite3* handle, int code)
{
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                   : QString::fromUtf8(sqlite3_errstr(code));
    return message.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : message;
}

// Whether a step of the copy failed in writing it rather than in reading the store: the engine
// gives a full disk (ENOSPC) a code of its own, and a failed write or flush kinds of I/O error
// of their own.
bool failedWriting(int code)
{
    switch (code) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
        return true;
    default:
        return (code & 0xff) == SQLITE_FULL;
    }
}

// A copy that could not be written, and why, in words that name where it was to go.
QString notWritten(const QString& copyPath, const QString& why)
{
    return QStringLiteral("the copy could not be written to %1: %2")
        .arg(QFileInfo(copyPath).absolutePath(), why);
}

QString notWritten(const QString& copyPath, int code)
{
    return notWritten(copyPath, (code & 0xff) == SQLITE_FULL
                                    ? QStringLiteral("the disk is full")
                                    : QString::fromUtf8(sqlite3_errstr(code)));
}

int execute(sqlite3* handle, const char* statements)
{
    return handle ? sqlite3_exec(handle, statements, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
}

void removeWithSidecars(const QString& path)
{
    for (const char* suffix : DurableFile::sidecarSuffixes)
        QFile::remove(path + QString::fromLatin1(suffix));
    QFile::remove(path);
}

const QString partialPurpose = QStringLiteral("partial");
const QString restoringPurpose = QStringLiteral("restoring");

// A new, empty file in the folder of target, named after it, that nothing else uses, with the
// permissions of the store whose sales it will hold.
QString freshFileBeside(const QString& target, const QString& purpose, const QString& like,
                        QString* failure)
{
    // A partial copy ends in .partial, so that no pattern of finished copies (the Z backups')
    // takes one a crash left for one of them.
    QTemporaryFile file(purpose == partialPurpose
                            ? target + QStringLiteral("-XXXXXX") + partialEnd
                            : target + u'.' + purpose + QStringLiteral("-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        *failure =
            QStringLiteral("could not create a file beside %1: %2").arg(target, file.errorString());
        return {};
    }
    // A copy of a server's store keeps the permissions a new file gets: this user's alone.
    if (!like.isEmpty())
        file.setPermissions(QFileInfo(like).permissions());
    file.close();
    return file.fileName();
}

// Copies the store at sourcePath page by page into the empty file at copyPath through the
// engine's backup interface. The whole copy is one step, and so one read of the store: a
// register writing meanwhile neither waits for it (the store is in write-ahead mode, where
// readers and the writer do not block each other) nor shows in it, and the copy is the store as
// it was when the step began. Copying in several steps would start over each time the register
// writes between two of them, which a busy register does more often than a large store is read.
QString copyStore(const QString& sourcePath, const QString& copyPath)
{
    if (QFileInfo(sourcePath).isFile() && !looksLikeDatabase(sourcePath))
        return QStringLiteral("%1 is not a database").arg(sourcePath);
    OwnConnection source;
    if (const QSqlError error = source.open(sourcePath, StoreConnection::busyTimeoutMs);
        error.isValid())
        return error.text();
    OwnConnection copy;
    if (const QSqlError error = copy.open(copyPath, StoreConnection::busyTimeoutMs);
        error.isValid())
        return error.text();
    if (const int code = execute(copy.handle(), sql::backup::prepareCopy); code != SQLITE_OK)
        return failedWriting(code) ? notWritten(copyPath, code)
                                   : engineFailure(copy.handle(), code);

    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        return engineFailure(copy.handle(), SQLITE_ERROR);
    // The engine does not wait for a busy store on the backup's behalf.
    QDeadlineTimer patience(StoreConnection::busyTimeoutMs);
    int code = SQLITE_OK;
    do {
        code = sqlite3_backup_step(backup, -1);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && !patience.hasExpired());
    sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE) {
        // The step's own code says why; the connections' messages may be about another step.
        // The step reads the store and writes the copy, and either can fail it.
        if (failedWriting(code))
            return notWritten(copyPath, code);
        return QStringLiteral("%1 could not be read: %2")
            .arg(sourcePath, QString::fromUtf8(sqlite3_errstr(code)));
    }
    return {};
}

QString makeOneFile(const QString& copyPath)
{
    OwnConnection copy;
    if (const QSqlError error = copy.open(copyPath, StoreConnection::busyTimeoutMs);
        error.isValid())
        return error.text();
    if (const int code = execute(copy.handle(), sql::backup::oneFileCopy); code != SQLITE_OK)
        return failedWriting(code) ? notWritten(copyPath, code)
                                   : engineFailure(copy.handle(), code);
    return {};
}

// Makes the copy (copy gives the reason when it fails), checks it, makes it one file and flushes
// it; the copy is removed when any of it fails. The disk writes the copy while the check reads
// it, so that the flush at the end has little left to wait for.
Outcome checkedCopy(const std::function<QString(const QString& copyPath)>& copy,
                    const QString& copyPath, StoreCheck::Scope scope)
{
    Outcome outcome;
    outcome.failure = copy(copyPath);
    std::optional<DurableFile::Flush> flush;
    if (outcome.ok()) {
        flush.emplace(copyPath);
        const StoreCheck::Outcome check = StoreCheck::checkFile(copyPath, scope);
        for (const QString& fault : check.faults)
            (StoreCheck::isFaultOfFile(fault) ? outcome.faults : outcome.warnings) << fault;
        if (!check.failure.isEmpty()) {
            outcome.failure = QStringLiteral("the copy could not be checked: ") + check.failure;
        } else if (!outcome.faults.isEmpty()) {
            outcome.failure = QStringLiteral("the copy did not pass its check");
            // What else the check found goes with the refusal, after what refused the copy.
            outcome.faults << outcome.warnings;
            outcome.warnings.clear();
        }
    }
    if (outcome.ok())
        outcome.failure = makeOneFile(copyPath);
    if (outcome.ok()) {
        if (const QString failure = flush->finish(); !failure.isEmpty())
            outcome.failure = notWritten(copyPath, failure);
    }
    // Its descriptor goes before any other program may have the copy.
    flush.reset();
    if (!outcome.ok())
        removeWithSidecars(copyPath);
    return outcome;
}

QString sidecarThere(const QString& path)
{
    for (const char* suffix : DurableFile::sidecarSuffixes) {
        const QString sidecar = path + QString::fromLatin1(suffix);
        if (QFileInfo::exists(sidecar))
            return sidecar;
    }
    return {};
}

// Whether this process has the store to itself, and its write-ahead log is merged into it.
enum class Hold {
    // Merged: the store is the one file, all its sales in it.
    Merged,
    // The engine cannot read the file to merge it (damaged, or no store); its log, if any, goes
    // along with it.
    Unreadable,
    InUse,
};

Hold takeAndMerge(const QString& storePath)
{
    // Any lock on the store or its shared index is another program's: this one has it open
    // nowhere. The probe finds a program whatever the file holds; the engine's own exclusive
    // lock below then finds one that opened it since.
    for (const QString& path : {storePath, storePath + QStringLiteral("-shm")}) {
        if (DurableFile::lockedElsewhere(path))
            return Hold::InUse;
    }
    if (!QFileInfo(storePath).isFile() || !looksLikeDatabase(storePath))
        return Hold::Unreadable;
    OwnConnection store;
    if (store.open(storePath, 0).isValid())
        return Hold::Unreadable;
    const int locked = execute(store.handle(), sql::backup::exclusiveLock);
    if ((locked & 0xff) == SQLITE_BUSY || (locked & 0xff) == SQLITE_LOCKED)
        return Hold::InUse;
    if (locked != SQLITE_OK || execute(store.handle(), sql::backup::mergeLog) != SQLITE_OK)
        return Hold::Unreadable;
    store.close();
    // The shared index of a log that is gone holds nothing; the engine leaves it when another
    // program made it.
    QFile::remove(storePath + QStringLiteral("-shm"));
    return Hold::Merged;
}

QString replacedName(const QString& storePath)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString first = storePath + QStringLiteral(".replaced-") + stamp;
    QString name = first;
    for (int n = 2; QFileInfo::exists(name) || !sidecarThere(name).isEmpty(); ++n)
        name = first + u'-' + QString::number(n);
    return name;
}

// Moves the store at storePath, with whatever it has beside it, to replaced, and the copy into
// its place. The store's name names a whole store at every moment, the old or the new, where
// the file system can swap two names in one step. Should the last rename fail, the replaced
// store stays under the copy's name, and replaced says so.
QString putInPlace(const QString& copyPath, const QString& storePath, QString& replaced)
{
    for (const char* suffix : DurableFile::sidecarSuffixes) {
        const QString sidecar = storePath + QString::fromLatin1(suffix);
        if (QFileInfo::exists(sidecar)) {
            if (QString failure =
                    DurableFile::renameNew(sidecar, replaced + QString::fromLatin1(suffix));
                !failure.isEmpty())
                return failure;
        }
    }
    if (!QFileInfo::exists(storePath))
        return DurableFile::renameNew(copyPath, storePath);
    QString failure;
    switch (DurableFile::swapNames(copyPath, storePath, &failure)) {
    case DurableFile::Swap::Done:
        failure = DurableFile::renameNew(copyPath, replaced);
        if (!failure.isEmpty())
            replaced = copyPath;
        return failure;
    case DurableFile::Swap::Unsupported:
        if (failure = DurableFile::renameNew(storePath, replaced); !failure.isEmpty())
            return failure;
        return DurableFile::renameNew(copyPath, storePath);
    case DurableFile::Swap::Failed:
        break;
    }
    return failure;
}

} // namespace

QString storeFileOf(const QString& namedStore)
{
    const QFileInfo named(namedStore);
    return !named.isSymLink() ? namedStore
           : named.exists()   ? named.canonicalFilePath()
                              : named.symLinkTarget();
}

namespace {

// Refuses a destination that exists, or that a journal or log lies beside.
QString destinationRefused(const QString& destPath)
{
    if (QFileInfo::exists(destPath))
        return QStringLiteral("will not write %1: the file exists already").arg(destPath);
    // A journal or log left under the backup's name would be read as part of it.
    if (const QString sidecar = sidecarThere(destPath); !sidecar.isEmpty())
        return QStringLiteral("will not write %1: %2 lies beside it").arg(destPath, sidecar);
    return {};
}

QString reasonOf(const QSqlError& error)
{
    const QString driver = error.driverText().trimmed();
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() || driver.contains(database) ? driver
                                                           : driver + u" ("_s + database + u')';
}

// Copies the server's store, in one reading transaction, into the new store at copyPath, and
// compares the two while that transaction still shows the same state.
QString copyServer(const QString& url, const QString& copyPath)
{
    static QAtomicInt copies;
    const int serial = copies.fetchAndAddRelaxed(1);
    const QString serverName = u"kel-backup-server-%1"_s.arg(serial);
    const QString fileName = u"kel-backup-file-%1"_s.arg(serial);
    QString failure;
    {
        QSqlDatabase server = QSqlDatabase::addDatabase(u"QPSQL"_s, serverName);
        QSqlDatabase file = QSqlDatabase::addDatabase(u"QSQLITE"_s, fileName);
        QSqlError error = StoreConnection::openServer(server, url);
        const StoreEngine& serverEngine = StoreEngine::of(server);
        const StoreEngine& fileEngine = StoreEngine::of(file);
        if (!error.isValid())
            error = StoreConnection::createStore(copyPath);
        if (!error.isValid())
            error = StoreConnection::openPath(file, copyPath);
        if (!error.isValid())
            error = serverEngine.beginReading(server);
        if (error.isValid()) {
            failure = reasonOf(error);
        } else {
            QList<StoreCopy::TableCount> copied;
            error = fileEngine.beginWriting(file);
            if (!error.isValid())
                error = StoreCopy::copyRecords(server, file, copied);
            if (!error.isValid())
                error = fileEngine.commit(file);
            else
                fileEngine.rollback(file);
            QStringList differences;
            if (!error.isValid())
                error = StoreCopy::differences(server, file, differences);
            if (error.isValid())
                failure = u"the store on the server could not be copied: "_s + reasonOf(error);
            else if (!differences.isEmpty())
                failure = u"the copy does not hold what the server does: "_s + differences.first();
            serverEngine.rollback(server);
        }
        file.close();
        server.close();
    }
    QSqlDatabase::removeDatabase(fileName);
    QSqlDatabase::removeDatabase(serverName);
    return failure;
}

} // namespace

Outcome backupServer(const QString& url, const QString& destPath, StoreCheck::Scope scope)
{
    if (const QString refused = destinationRefused(destPath); !refused.isEmpty())
        return Outcome::failed(refused);
    QString failure;
    const QString copyPath = freshFileBeside(destPath, partialPurpose, {}, &failure);
    if (copyPath.isEmpty())
        return Outcome::failed(failure);
    const DurableFile::Claim claim(copyPath);
    Outcome outcome =
        checkedCopy([&url](const QString& path) { return copyServer(url, path); }, copyPath, scope);
    if (outcome.ok())
        outcome.failure = DurableFile::renameNew(copyPath, destPath);
    if (!outcome.ok()) {
        removeWithSidecars(copyPath);
        return outcome;
    }
    outcome.failure = DurableFile::syncFolder(QFileInfo(destPath).absolutePath());
    return outcome;
}

QString soundCopyInto(const QString& folder, const QString& store, QString& failure)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("kel.mdb"));
    const Outcome copied = store.startsWith(QStringLiteral("postgresql://"))
                               ? backupServer(store, copy, StoreCheck::Scope::SoundStore)
                               : backup(store, copy, StoreCheck::Scope::SoundStore);
    if (copied.ok())
        return copy;
    failure = copied.failure;
    if (!copied.faults.isEmpty())
        failure += QStringLiteral(": ") + copied.faults.first();
    return {};
}

Outcome backup(const QString& storePath, const QString& destPath, StoreCheck::Scope scope)
{
    if (!QFileInfo(storePath).isFile())
        return Outcome::failed(QStringLiteral("there is no store at ") + storePath);
    if (QFileInfo::exists(destPath))
        return Outcome::failed(
            QStringLiteral("will not write %1: the file exists already").arg(destPath));
    // A journal or log left under the backup's name would be read as part of it.
    if (const QString sidecar = sidecarThere(destPath); !sidecar.isEmpty())
        return Outcome::failed(
            QStringLiteral("will not write %1: %2 lies beside it").arg(destPath, sidecar));

    QString failure;
    const QString copyPath = freshFileBeside(destPath, partialPurpose, storePath, &failure);
    if (copyPath.isEmpty())
        return Outcome::failed(failure);
    const DurableFile::Claim claim(copyPath);
    Outcome outcome = checkedCopy(
        [&storePath](const QString& path) { return copyStore(storePath, path); }, copyPath, scope);
    if (!outcome.ok())
        return outcome;
    outcome.failure = DurableFile::renameNew(copyPath, destPath);
    if (!outcome.ok()) {
        removeWithSidecars(copyPath);
        return outcome;
    }
    outcome.failure = DurableFile::syncFolder(QFileInfo(destPath).absolutePath());
    return outcome;
}

Outcome restore(const QString& backupPath, const QString& namedStore)
{
    // A store reached through a link, as an installed register reaches its store, is the file
    // the link points to: the register opens that file, and a new file put in the link's place
    // would be left out of it (and go with the program folder).
    const QString storePath = storeFileOf(namedStore);
    if (!QFileInfo(backupPath).isFile())
        return Outcome::failed(QStringLiteral("there is no backup at ") + backupPath);
    const QFileInfo store(storePath);
    if (store.isDir())
        return Outcome::failed(QStringLiteral("%1 is a folder, not a store").arg(storePath));
    if (store.exists() && store.canonicalFilePath() == QFileInfo(backupPath).canonicalFilePath())
        return Outcome::failed(QStringLiteral("the backup is the store itself"));

    // The copy is made in the store's own folder, so that it takes the store's name in one step.
    QString failure;
    const QString copyPath =
        freshFileBeside(QFileInfo(storePath).absoluteFilePath(), restoringPurpose,
                        store.exists() ? storePath : backupPath, &failure);
    if (copyPath.isEmpty())
        return Outcome::failed(failure);
    Outcome outcome =
        checkedCopy([&backupPath](const QString& path) { return copyStore(backupPath, path); },
                    copyPath, StoreCheck::Scope::Everything);
    if (!outcome.ok()) {
        if (!outcome.faults.isEmpty())
            outcome.failure = QStringLiteral("the backup did not pass its check");
        return outcome;
    }

    if (store.exists() || !sidecarThere(storePath).isEmpty()) {
        if (takeAndMerge(storePath) == Hold::InUse) {
            removeWithSidecars(copyPath);
            return Outcome::failed(
                QStringLiteral("another program has the store open; close the register first"));
        }
        outcome.replaced = replacedName(storePath);
    }
    outcome.failure = putInPlace(copyPath, storePath, outcome.replaced);
    if (!outcome.ok()) {
        if (outcome.replaced != copyPath && QFileInfo::exists(copyPath))
            removeWithSidecars(copyPath);
        return outcome;
    }
    outcome.failure = DurableFile::syncFolder(store.absolutePath());
    return outcome;
}

QStringList unfinishedRestores(const QString& namedStore)
{
    const QFileInfo store(storeFileOf(namedStore));
    QStringList found;
    const QStringList names =
        store.absoluteDir().entryList({store.fileName() + u'.' + restoringPurpose + u"-*"_s},
                                      QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const bool sidecar = std::any_of(
            std::begin(DurableFile::sidecarSuffixes), std::end(DurableFile::sidecarSuffixes),
            [&name](const char* suffix) { return name.endsWith(QString::fromLatin1(suffix)); });
        if (!sidecar)
            found << store.absoluteDir().filePath(name);
    }
    return found;
}

QString unfinishedRestoresText(const QStringList& leftovers)
{
    QStringList lines;
    for (const QString& path : leftovers)
        lines
            << u"A restore of the store did not finish: %1 lies beside it and holds either the "
               "store that the restore replaced or the copy of the backup. Keep it until you have "
               "seen which (kel-store check and kel-store report read it)."_s.arg(path);
    return lines.join(u'\n');
}

} // namespace StoreBackup
