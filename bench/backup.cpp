// kel-bench-backup: how much a backup slows the register down, and how long it takes beside the
// engine's own tools. On STORE (a copy it may change) it posts a line every 10 ms through the
// register's own connection, as a busy till does, first alone, then while `kel-store backup`
// copies the store, RUNS times, and compares the time each posting takes. Then, with the register
// idle, it times RUNS times each, taking turns at going first, `kel-store backup` of the store
// and what the engine's own shell takes to do the same: `sqlite3 STORE .backup` and
// `PRAGMA integrity_check` of that copy, each a process of its own, as kel-store is.
//
//   kel-bench-backup STORE KEL_STORE RUNS [--json=FILE]
//
// Prints the postings' median, 95th percentile and slowest time alone and during the backups, and
// judges the median during the backups against 1.5 times the median alone; prints the medians of
// the two backups and judges kel-store's against 1.5 times the shell's. Exit code 1 when a target
// is missed. With --json the figures are written to FILE as well, for kel-bench-report.

#include "sale/sale.h"
#include "store/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 intervalNs = 10'000'000;
constexpr int postingsAlone = 500;
constexpr int linesPerSale = 40;
constexpr double targetRatio = 1.5;
constexpr double targetBackupRatio = 1.5;

int fail(const QString& message)
{
    QTextStream(stderr) << "kel-bench-backup: " << message << Qt::endl;
    return 1;
}

// Posts a line into the open sale, opening a new one every linesPerSale lines so that no sale
// grows without end; each posting's time in milliseconds goes to `times`.
class Till
{
public:
    explicit Till(QSqlDatabase db) : m_db(std::move(db)) {}

    QString post(std::vector<double>& times)
    {
        if (m_transid.isEmpty() || m_lines == linesPerSale) {
            const sale::Outcome<QString> opened = sale::openSale(m_db);
            if (!opened)
                return opened.refusal().message;
            m_transid = opened.value();
            m_total = u"0"_s;
            m_lines = 0;
        }
        const QString code = u"B%1"_s.arg(m_lines++);
        QElapsedTimer clock;
        clock.start();
        const sale::Outcome<QString> posted =
            sale::post(m_db, {m_transid, code, code, u"Bench item"_s, u"1"_s, u"1.25"_s, m_total});
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!posted)
            return posted.refusal().message;
        m_total = posted.value();
        return {};
    }

private:
    QSqlDatabase m_db;
    QString m_transid;
    QString m_total;
    int m_lines = 0;
};

struct Figures
{
    double median = 0;
    double p95 = 0;
    double slowest = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

QString line(const QString& what, const Figures& figures, std::size_t count)
{
    return u"%1: median %2 ms, 95th percentile %3 ms, slowest %4 ms of %5 postings"_s.arg(
        what, QString::number(figures.median, 'f', 2), QString::number(figures.p95, 'f', 2),
        QString::number(figures.slowest, 'f', 2), QString::number(count));
}

// Waits for the next tick of the posting clock; a process that is being waited for ends the wait
// early when it finishes.
void waitForTick(QElapsedTimer& clock, qint64& nextTick, QProcess* backup)
{
    nextTick += intervalNs;
    const qint64 remainingMs = (nextTick - clock.nsecsElapsed()) / 1'000'000;
    if (remainingMs <= 0)
        return;
    if (backup && backup->state() != QProcess::NotRunning)
        backup->waitForFinished(int(remainingMs));
    else
        QThread::msleep(quint64(remainingMs));
}

// Runs program with args to its end: the time it took in milliseconds, or a negative time with
// the reason in failure. Its output is kept in output.
double timedRun(const QString& program, const QStringList& args, QString& failure,
                QByteArray* output = nullptr)
{
    QProcess process;
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer took;
    took.start();
    process.start(program, args);
    if (!process.waitForStarted()) {
        failure = program + u" did not start: "_s + process.errorString();
        return -1;
    }
    process.waitForFinished(-1);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure = u"%1 %2 failed: %3"_s.arg(
            program, args.join(u' '), QString::fromUtf8(process.readAllStandardError()).trimmed());
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return ms;
}

// The engine's shell copying the store and checking the copy whole: the time of both.
double shellBackup(const QString& sqlite3, const QString& store, const QString& dest,
                   QString& failure)
{
    const double copy = timedRun(sqlite3, {store, u".backup '%1'"_s.arg(dest)}, failure);
    if (copy < 0)
        return -1;
    QByteArray found;
    const double check = timedRun(sqlite3, {dest, u"PRAGMA integrity_check"_s}, failure, &found);
    if (check < 0)
        return -1;
    if (found.trimmed() != "ok") {
        failure = u"the shell's copy did not pass its check: "_s + QString::fromUtf8(found);
        return -1;
    }
    return copy + check;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 3 && !(args.size() == 4 && args[3].startsWith(u"--json="_s)))
        return fail(u"usage: kel-bench-backup STORE KEL_STORE RUNS [--json=FILE]"_s);
    const QString json = args.size() == 4 ? args[3].mid(7) : QString();
    const QString store = args[0];
    const int runs = std::max(1, args[2].toInt());

    const StoreLocation location = StoreLocation::file(store);
    QSqlDatabase db = StoreConnection::add(location, u"kel-bench-backup"_s);
    if (const QSqlError error = StoreConnection::open(db, location); error.isValid())
        return fail(error.text());
    Till till(db);

    std::vector<double> alone;
    QElapsedTimer clock;
    clock.start();
    qint64 nextTick = 0;
    for (int i = 0; i < postingsAlone; ++i) {
        if (const QString refused = till.post(alone); !refused.isEmpty())
            return fail(refused);
        waitForTick(clock, nextTick, nullptr);
    }

    std::vector<double> during;
    std::vector<double> backupMs;
    const QString dest = QFileInfo(store).absoluteDir().filePath(u"bench-backup.mdb"_s);
    for (int run = 0; run < runs; ++run) {
        QFile::remove(dest);
        QProcess backup;
        // Its one line of success is no figure; a failure's reason is kept for the message.
        backup.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer took;
        took.start();
        backup.start(args[1], {u"backup"_s, store, dest});
        if (!backup.waitForStarted())
            return fail(u"kel-store did not start: "_s + backup.errorString());
        nextTick = clock.nsecsElapsed();
        while (backup.state() != QProcess::NotRunning) {
            if (const QString refused = till.post(during); !refused.isEmpty())
                return fail(refused);
            waitForTick(clock, nextTick, &backup);
        }
        backupMs.push_back(double(took.nsecsElapsed()) / 1e6);
        if (backup.exitStatus() != QProcess::NormalExit || backup.exitCode() != 0)
            return fail(u"kel-store backup failed: "_s +
                        QString::fromUtf8(backup.readAllStandardError()).trimmed());
        // Between two backups the register posts alone again for a moment, as a shop's day goes.
        for (int i = 0; i < 50; ++i) {
            if (const QString refused = till.post(alone); !refused.isEmpty())
                return fail(refused);
            waitForTick(clock, nextTick, nullptr);
        }
    }
    QFile::remove(dest);
    if (during.empty())
        return fail(u"no posting fell within a backup"_s);

    // The two backups alone, the register idle, taking turns at going first so that a busy
    // moment of the machine falls on both alike.
    const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (sqlite3.isEmpty())
        return fail(u"the sqlite3 shell is not installed (apt-get install sqlite3)"_s);
    const QString shellDest = QFileInfo(store).absoluteDir().filePath(u"bench-shell.mdb"_s);
    std::vector<double> kelMs;
    std::vector<double> shellMs;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            QFile::remove(dest);
            QFile::remove(shellDest);
            QString failure;
            if ((turn == 0) == (run % 2 == 0)) {
                const double ms = timedRun(args[1], {u"backup"_s, store, dest}, failure);
                if (ms < 0)
                    return fail(failure);
                kelMs.push_back(ms);
            } else {
                const double ms = shellBackup(sqlite3, store, shellDest, failure);
                if (ms < 0)
                    return fail(failure);
                shellMs.push_back(ms);
            }
        }
    }
    QFile::remove(dest);
    QFile::remove(shellDest);

    const Figures before = figuresOf(alone);
    const Figures meanwhile = figuresOf(during);
    const Figures copying = figuresOf(backupMs);
    const double ratio = meanwhile.median / before.median;
    const bool pass = ratio <= targetRatio;
    QTextStream out(stdout);
    out << "Store " << store << " (" << QFileInfo(store).size() / (1024 * 1024)
        << " MiB), a posting every " << intervalNs / 1'000'000 << " ms" << Qt::endl;
    out << line(u"Postings alone"_s, before, alone.size()) << Qt::endl;
    out << line(u"Postings during kel-store backup"_s, meanwhile, during.size()) << Qt::endl;
    out << "kel-store backup: median " << QString::number(copying.median, 'f', 0) << " ms, slowest "
        << QString::number(copying.slowest, 'f', 0) << " ms of " << backupMs.size() << " runs"
        << Qt::endl;
    out << "Postings during a backup at most " << targetRatio
        << "x those alone: " << QString::number(ratio, 'f', 2) << "x: " << (pass ? "PASS" : "FAIL")
        << Qt::endl;

    const Figures kelAlone = figuresOf(kelMs);
    const Figures shell = figuresOf(shellMs);
    const double backupRatio = kelAlone.median / shell.median;
    const bool backupPass = backupRatio <= targetBackupRatio;
    out << "kel-store backup, the register idle: median "
        << QString::number(kelAlone.median, 'f', 0) << " ms, slowest "
        << QString::number(kelAlone.slowest, 'f', 0) << " ms of " << kelMs.size() << " runs"
        << Qt::endl;
    out << "sqlite3 .backup and PRAGMA integrity_check of the copy: median "
        << QString::number(shell.median, 'f', 0) << " ms, slowest "
        << QString::number(shell.slowest, 'f', 0) << " ms of " << shellMs.size() << " runs"
        << Qt::endl;
    out << "kel-store backup at most " << targetBackupRatio
        << "x sqlite3 .backup plus PRAGMA integrity_check: " << QString::number(backupRatio, 'f', 2)
        << "x: " << (backupPass ? "PASS" : "MISSED") << Qt::endl;
    if (!json.isEmpty()) {
        const QJsonObject figures{
            {u"posting_alone_ms"_s, before.median},
            {u"posting_during_ms"_s, meanwhile.median},
            {u"postings_alone"_s, qint64(alone.size())},
            {u"postings_during"_s, qint64(during.size())},
            {u"posting_target_ratio"_s, targetRatio},
            {u"backup_ms"_s, kelAlone.median},
            {u"backup_slowest_ms"_s, kelAlone.slowest},
            {u"shell_ms"_s, shell.median},
            {u"shell_slowest_ms"_s, shell.slowest},
            {u"backup_target_ratio"_s, targetBackupRatio},
            {u"runs"_s, runs},
            {u"store_mib"_s, double(QFileInfo(store).size()) / (1024 * 1024)}};
        QFile file(json);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(figures).toJson()) < 0)
            return fail(u"cannot write "_s + json);
    }
    return pass && backupPass ? 0 : 1;
}
