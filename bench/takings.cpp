// kel-bench-takings: times the day's takings on a large store. It makes the last SALES sales of
// STORE (a copy it may change) one open session of a day, paid a few seconds apart, then times
// the X report of that session in this process, and `kel-store report` for that day as the
// shop runs it, a new process each time.
//
//   kel-bench-takings STORE KEL_STORE SALES RUNS
//
// Prints a line per figure: the median and the slowest of RUNS, in milliseconds, and the target.
// Exit code 1 when a target is missed.

#include "sale/takings.h"
#include "store/connection.h"
#include "store/sessions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double targetMs = 200;

int fail(const QString& message)
{
    QTextStream(stderr) << "kel-bench-takings: " << message << Qt::endl;
    return 1;
}

bool judge(const QString& what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const bool pass = median <= targetMs;
    QTextStream(stdout) << what << ": median " << QString::number(median, 'f', 1) << " ms, slowest "
                        << QString::number(ms.back(), 'f', 1) << " ms of " << ms.size()
                        << " runs; target <= " << targetMs << " ms: " << (pass ? "PASS" : "FAIL")
                        << Qt::endl;
    return pass;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 4)
        return fail(u"usage: kel-bench-takings STORE KEL_STORE SALES RUNS"_s);
    const QString store = args[0];
    const qint64 sales = args[2].toLongLong();
    const int runs = std::max(1, args[3].toInt());
    // The day's sales are paid from 07:00 UTC on, 4 s apart, so 10^4 of them fill 11 hours.
    const QDateTime start(QDate(2026, 12, 22), QTime(7, 0), Qt::UTC);

    const StoreLocation location = StoreLocation::file(store);
    QSqlDatabase db = StoreConnection::add(location, u"kel-bench-takings"_s);
    if (const QSqlError error = StoreConnection::open(db, location); error.isValid())
        return fail(error.text());
    {
        QSqlQuery query(db);
        const bool made =
            query.exec(u"BEGIN"_s) && query.exec(u"DELETE FROM tbltranstime"_s) &&
            query.exec(u"DELETE FROM tblsession"_s) &&
            query.prepare(u"INSERT INTO tblsession (session, opened) VALUES (1, ?)"_s) &&
            (query.addBindValue(Sessions::storedTime(start)), query.exec()) &&
            query.prepare(
                u"INSERT INTO tbltranstime (transid, session, openedat, paidat)"
                " SELECT transid, 1, strftime('%Y-%m-%dT%H:%M:%fZ', ?, (n * 4) || ' seconds'),"
                " strftime('%Y-%m-%dT%H:%M:%fZ', ?, (n * 4 + 2) || ' seconds') FROM"
                " (SELECT transid, row_number() OVER (ORDER BY rowid) - 1 AS n FROM"
                " (SELECT rowid, transid FROM tbltrans ORDER BY rowid DESC LIMIT ?))"_s) &&
            (query.addBindValue(start.toString(Qt::ISODate)),
             query.addBindValue(start.toString(Qt::ISODate)), query.addBindValue(sales),
             query.exec()) &&
            query.exec(u"COMMIT"_s);
        if (!made)
            return fail(u"could not make the session: "_s + query.lastError().text());
    }

    std::vector<double> xReport;
    qint64 counted = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const sale::Outcome<sale::Takings> takings = sale::takingsOfSession(db);
        xReport.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!takings)
            return fail(takings.refusal().message);
        counted = takings->paidSales;
    }
    if (counted != sales)
        return fail(u"the session holds %1 paid sales, not %2"_s.arg(counted).arg(sales));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"kel-bench-takings"_s);

    std::vector<double> tool;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        QProcess report;
        report.start(args[1], {u"report"_s, store, u"--from"_s, u"2026-12-22"_s, u"--to"_s,
                               u"2026-12-22"_s, u"--format"_s, u"json"_s});
        if (!report.waitForFinished(60000) || report.exitCode() != 0)
            return fail(u"kel-store report failed: "_s +
                        QString::fromUtf8(report.readAllStandardError()));
        tool.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    QTextStream(stdout) << "Session of " << sales << " sales in " << store << Qt::endl;
    const bool x = judge(u"X report of the session"_s, xReport);
    const bool day = judge(u"kel-store report for the day (a new process)"_s, tool);
    return x && day ? 0 : 1;
}
