#include "store/storebackup.h"

#include "store/connection.h"
#include "store/durablefile.h"
#include "store/engine.h"
#include "store/ownconnection.h"
#include "store/sql.h"
#include "store/storecheck.h"
#include "store/storecopy.h"
#include "store/writetransaction.h"
#include "values/clock.h"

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

namespace {

using kel::Refusal;
// A step of a copy, done or refused.
using Step = kel::Outcome<kel::Done>;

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
kel::Outcome<QString> freshFileBeside(const QString& target, const QString& purpose,
                                      const QString& like)
{
    // A partial copy ends in .partial, so that no pattern of finished copies (the Z backups')
    // takes one a crash left for one of them.
    QTemporaryFile file(purpose == partialPurpose
                            ? target + QStringLiteral("-XXXXXX") + partialEnd
                            : target + u'.' + purpose + QStringLiteral("-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return Refusal::notDone(QStringLiteral("could not create a file beside %1: %2")
                                    .arg(target, file.errorString()));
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
Step copyStore(const QString& sourcePath, const QString& copyPath)
{
    if (QFileInfo(sourcePath).isFile() && !looksLikeDatabase(sourcePath))
        return Refusal::notDone(QStringLiteral("%1 is not a database").arg(sourcePath));
    OwnConnection source;
    if (const QSqlError error = source.open(sourcePath, StoreConnection::busyTimeoutMs);
        error.isValid())
        return Refusal::notDone(error.text());
    OwnConnection copy;
    if (const QSqlError error = copy.open(copyPath, StoreConnection::busyTimeoutMs);
        error.isValid())
        return Refusal::notDone(error.text());
    if (const int code = execute(copy.handle(), sql::backup::prepareCopy); code != SQLITE_OK)
        return Refusal::notDone(failedWriting(code) ? notWritten(copyPath, code)
                                                    : engineFailure(copy.handle(), code));

    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        return Refusal::notDone(engineFailure(copy.handle(), SQLITE_ERROR));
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
            return Refusal::notDone(notWritten(copyPath, code));
        return Refusal::notDone(QStringLiteral("%1 could not be read: %2")
                                    .arg(sourcePath, QString::fromUtf8(sqlite3_errstr(code))));
    }
    return kel::Done{};
}

Step makeOneFile(const QString& copyPath)
{
    OwnConnection copy;
    if (const QSqlError error = copy.open(copyPath, StoreConnection::busyTimeoutMs);
        error.isValid())
        return Refusal::notDone(error.text());
    if (const int code = execute(copy.handle(), sql::backup::oneFileCopy); code != SQLITE_OK)
        return Refusal::notDone(failedWriting(code) ? notWritten(copyPath, code)
                                                    : engineFailure(copy.handle(), code));
    return kel::Done{};
}

// Makes the copy (copy refuses when it fails), checks it, makes it one file and flushes it; the
// copy is removed when any of it fails. The disk writes the copy while the check reads it, so
// that the flush at the end has little left to wait for.
Outcome checkedCopy(const std::function<Step(const QString& copyPath)>& copy,
                    const QString& copyPath, StoreCheck::Scope scope)
{
    Outcome outcome = [&]() -> Outcome {
        if (const Step copied = copy(copyPath); !copied)
            return copied.refusal();
        // The flush lives in here only: its descriptor goes before any other program may have
        // the copy.
        DurableFile::Flush flush(copyPath);
        const StoreCheck::Outcome check = StoreCheck::checkFile(copyPath, scope);
        if (!check)
            return Refusal::notDone(QStringLiteral("the copy could not be checked: ") +
                                    check.refusal().message);
        QStringList ofFile;
        Copy written;
        for (const QString& fault : *check)
            (StoreCheck::isFaultOfFile(fault) ? ofFile : written.warnings) << fault;
        // What else the check found goes with the refusal, after what refused the copy.
        if (!ofFile.isEmpty())
            return Refusal::notDone(QStringLiteral("the copy did not pass its check"),
                                    ofFile + written.warnings);
        if (const Step oneFile = makeOneFile(copyPath); !oneFile)
            return oneFile.refusal();
        if (const Step flushed = flush.finish(); !flushed)
            return Refusal::notDone(notWritten(copyPath, flushed.refusal().message));
        return written;
    }();
    if (!outcome)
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
Step putInPlace(const QString& copyPath, const QString& storePath, QString& replaced)
{
    for (const char* suffix : DurableFile::sidecarSuffixes) {
        const QString sidecar = storePath + QString::fromLatin1(suffix);
        if (QFileInfo::exists(sidecar)) {
            if (Step moved =
                    DurableFile::renameNew(sidecar, replaced + QString::fromLatin1(suffix));
                !moved)
                return moved;
        }
    }
    if (!QFileInfo::exists(storePath))
        return DurableFile::renameNew(copyPath, storePath);
    const kel::Outcome<DurableFile::Swap> swapped = DurableFile::swapNames(copyPath, storePath);
    if (!swapped)
        return swapped.refusal();
    if (swapped.value() == DurableFile::Swap::Done) {
        Step kept = DurableFile::renameNew(copyPath, replaced);
        if (!kept)
            replaced = copyPath;
        return kept;
    }
    if (Step moved = DurableFile::renameNew(storePath, replaced); !moved)
        return moved;
    return DurableFile::renameNew(copyPath, storePath);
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
Step destinationFree(const QString& destPath)
{
    if (QFileInfo::exists(destPath))
        return Refusal::notDone(
            QStringLiteral("will not write %1: the file exists already").arg(destPath));
    // A journal or log left under the backup's name would be read as part of it.
    if (const QString sidecar = sidecarThere(destPath); !sidecar.isEmpty())
        return Refusal::notDone(
            QStringLiteral("will not write %1: %2 lies beside it").arg(destPath, sidecar));
    return kel::Done{};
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
Step copyServer(const QString& url, const QString& copyPath)
{
    static QAtomicInt copies;
    const int serial = copies.fetchAndAddRelaxed(1);
    const QString serverName = u"kel-backup-server-%1"_s.arg(serial);
    const QString fileName = u"kel-backup-file-%1"_s.arg(serial);
    QString failure;
    {
        const StoreLocation serverStore = StoreLocation::server(url);
        const StoreLocation copy = StoreLocation::file(copyPath);
        QSqlDatabase server = StoreConnection::add(serverStore, serverName);
        QSqlDatabase file = StoreConnection::add(copy, fileName);
        QSqlError error = StoreConnection::open(server, serverStore);
        const StoreEngine& serverEngine = StoreEngine::of(server);
        if (!error.isValid())
            error = StoreConnection::create(copy);
        if (!error.isValid())
            error = StoreConnection::open(file, copy);
        if (!error.isValid())
            error = serverEngine.beginReading(server);
        if (error.isValid()) {
            failure = reasonOf(error);
        } else {
            QList<StoreCopy::TableCount> copied;
            error = WriteTransaction::run(
                file, [&] { return StoreCopy::copyRecords(server, file, copied); });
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
    if (!failure.isEmpty())
        return Refusal::notDone(failure);
    return kel::Done{};
}

} // namespace

namespace {

// Gives the checked copy its name and flushes the folder that holds the name.
Outcome named(Outcome copied, const QString& copyPath, const QString& destPath)
{
    if (!copied)
        return copied;
    if (const Step renamed = DurableFile::renameNew(copyPath, destPath); !renamed) {
        removeWithSidecars(copyPath);
        return renamed.refusal();
    }
    if (const Step synced = DurableFile::syncFolder(QFileInfo(destPath).absolutePath()); !synced)
        return synced.refusal();
    return copied;
}

} // namespace

Outcome backupServer(const QString& url, const QString& destPath, StoreCheck::Scope scope)
{
    if (const Step free = destinationFree(destPath); !free)
        return free.refusal();
    const kel::Outcome<QString> copyPath = freshFileBeside(destPath, partialPurpose, {});
    if (!copyPath)
        return copyPath.refusal();
    const DurableFile::Claim claim(*copyPath);
    return named(checkedCopy([&url](const QString& path) { return copyServer(url, path); },
                             *copyPath, scope),
                 *copyPath, destPath);
}

kel::Outcome<QString> soundCopyInto(const QString& folder, const QString& store)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("kel.mdb"));
    const Outcome copied = StoreLocation::fromText(store).isServer()
                               ? backupServer(store, copy, StoreCheck::Scope::SoundStore)
                               : backup(store, copy, StoreCheck::Scope::SoundStore);
    if (copied)
        return copy;
    const Refusal& refused = copied.refusal();
    if (refused.details.isEmpty())
        return refused;
    return Refusal::notDone(refused.message + QStringLiteral(": ") + refused.details.first(),
                            refused.details);
}

Outcome backup(const QString& storePath, const QString& destPath, StoreCheck::Scope scope)
{
    if (!QFileInfo(storePath).isFile())
        return Refusal::notDone(QStringLiteral("there is no store at ") + storePath);
    if (const Step free = destinationFree(destPath); !free)
        return free.refusal();
    const kel::Outcome<QString> copyPath = freshFileBeside(destPath, partialPurpose, storePath);
    if (!copyPath)
        return copyPath.refusal();
    const DurableFile::Claim claim(*copyPath);
    return named(
        checkedCopy([&storePath](const QString& path) { return copyStore(storePath, path); },
                    *copyPath, scope),
        *copyPath, destPath);
}

Outcome restore(const QString& backupPath, const QString& namedStore)
{
    // A store reached through a link, as an installed register reaches its store, is the file
    // the link points to: the register opens that file, and a new file put in the link's place
    // would be left out of it (and go with the program folder).
    const QString storePath = storeFileOf(namedStore);
    if (!QFileInfo(backupPath).isFile())
        return Refusal::notDone(QStringLiteral("there is no backup at ") + backupPath);
    const QFileInfo store(storePath);
    if (store.isDir())
        return Refusal::notDone(QStringLiteral("%1 is a folder, not a store").arg(storePath));
    if (store.exists() && store.canonicalFilePath() == QFileInfo(backupPath).canonicalFilePath())
        return Refusal::notDone(QStringLiteral("the backup is the store itself"));

    // The copy is made in the store's own folder, so that it takes the store's name in one step.
    const kel::Outcome<QString> copyPath =
        freshFileBeside(QFileInfo(storePath).absoluteFilePath(), restoringPurpose,
                        store.exists() ? storePath : backupPath);
    if (!copyPath)
        return copyPath.refusal();
    Outcome outcome =
        checkedCopy([&backupPath](const QString& path) { return copyStore(backupPath, path); },
                    *copyPath, StoreCheck::Scope::Everything);
    if (!outcome) {
        const Refusal& refused = outcome.refusal();
        if (!refused.details.isEmpty())
            return Refusal::notDone(QStringLiteral("the backup did not pass its check"),
                                    refused.details);
        return outcome;
    }

    if (store.exists() || !sidecarThere(storePath).isEmpty()) {
        if (takeAndMerge(storePath) == Hold::InUse) {
            removeWithSidecars(*copyPath);
            return Refusal::notDone(
                QStringLiteral("another program has the store open; close the register first"));
        }
        outcome->replaced = replacedName(storePath);
    }
    if (const Step put = putInPlace(*copyPath, storePath, outcome->replaced); !put) {
        if (outcome->replaced != *copyPath && QFileInfo::exists(*copyPath))
            removeWithSidecars(*copyPath);
        return put.refusal();
    }
    if (const Step synced = DurableFile::syncFolder(store.absolutePath()); !synced)
        return synced.refusal();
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
