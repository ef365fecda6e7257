// kel-bench-backup: how much a backup slows the register down. On STORE (a copy it may change)
// it posts a line every 10 ms through the register's own connection, as a busy till does, first
// alone, then while `kel-store backup` copies the store, RUNS times, and compares the time each
// posting takes.
//
//   kel-bench-backup STORE KEL_STORE RUNS
//
// Prints the postings' median, 95th percentile and slowest time alone and during the backups, and
// judges the median during the backups against 1.5 times the median alone. Exit code 1 when the
// target is missed.

#include "sale/sale.h"
#include "store/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 3)
        return fail(u"usage: kel-bench-backup STORE KEL_STORE RUNS"_s);
    const QString store = args[0];
    const int runs = std::max(1, args[2].toInt());

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-bench-backup"_s);
    if (const QSqlError error = StoreConnection::openPath(db, store); error.isValid())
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
    return pass ? 0 : 1;
}
