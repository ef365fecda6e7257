// kel-bench-report: turns the figures of one benchmark run into the tables and the verdicts.
//
//   kel-bench-report --actions=FILE... [--program-empty=FILE --program-full=FILE]...
//                    [--server=FILE...] [--keys=FILE...] [--syncs=FILE] [--items-open=FILE...]
//                    [--backup=FILE]
//
// Each actions FILE is the JSON output of kel-bench over one store (the smallest, the middle and
// the largest) on one display; the program files are the output of kel-bench-program over the
// empty store and over the largest one, again one pair for each display. The display of each
// file is read from it (offscreen, or an X server: scripts/bench runs Xvfb). Every figure is
// shown for every display side by side, and every target is judged on the worst of them. The
// tables are printed in Markdown; every target gets PASS or FAIL with the figures it was judged
// on. The exit status is 1 when a target was missed.
//
// Each server FILE is the JSON output of kel-bench over a store on a PostgreSQL server, with one
// till or with other tills ringing up sales at once: those figures get a table and targets of
// their own, against the bare round trips measured on that server in the same run.
//
// Then the floor targets, each PASS or MISSED (a word of their own, so that the two sets of
// targets stay apart): the syncs and bytes written per action on a store file and the round
// trips per action on the server (the counters libkelsynccount adds to the actions files), the
// syncs of a paid sale (--syncs, kel-bench-syncs), the time from the first keystroke on a desktop
// with a window manager beside each action's floor (--keys, kel-bench --keys), the items window
// at 10^6 items (--items-open, kel-bench-catalogue --open on each display), the backup
// (--backup, kel-bench-backup), and paying by card, a split payment and a refund of a 20-line
// sale, and a variable-measure scan, beside the bare durable insert at 10^6 lines on both
// displays (the actions files). A figure that was not measured counts as missed.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Figure
{
    double median = 0; // microseconds
    double p99 = 0;
    double handler = 0;        // median of the time until the handler returned
    double store = 0;          // median of SQLite's own time in the action
    double message = 0;        // median of the time until the action's message box was drawn
    double afterOk = 0;        // median of the time from the box's OK to the end
    double receipt = 0;        // median of the time until the receipt was cut at the printer
    double withoutPrinter = 0; // median of the same action without a printer, taking turns
    double withoutDisplay = 0; // median of the same action without the customer display, too
    // The counters of the preloaded counter (syncs, bytes, round trips): their medians and their
    // largest values over the samples; empty when the run had no counter.
    QJsonObject medianRow;
    QJsonObject maxRow;
};

// The figures of one store on one display: action -> figure.
using Run = QMap<QString, Figure>;

struct Display
{
    QString platform;
    QMap<qint64, Run> runs; // sale lines -> figures
    QJsonObject empty;      // the whole program over the empty store
    QJsonObject full;       // and over the largest one
};

struct Action
{
    QString name;
    bool writes;
    // Judged against the bare durable insert. The numbering fallback is not: it is the path for
    // a store whose last transaction another program wrote, not the cashier's every sale; its
    // growth is judged like every action's. Nor is Compute with printing, which is judged
    // against Compute without a printer.
    bool againstFloor;
    bool showsMessage;
};

const QString floorLookup = u"Floor: indexed lookup"_s;
const QString floorInsert = u"Floor: durable insert"_s;

const Action actions[] = {
    {u"Item lookup"_s, false, false, false},
    {u"Add Item, new line"_s, true, true, false},
    {u"Add Item, merge"_s, true, true, false},
    {u"Delete Selected Item"_s, true, true, true},
    {u"Edit Item, editor open"_s, false, false, false},
    {u"Line editor Change"_s, true, true, true},
    {u"Compute"_s, true, true, true},
    {u"Compute, printing"_s, true, false, true},
    {u"New Transaction"_s, true, true, false},
    {u"New Transaction, numbering fallback"_s, true, false, false},
};

QTextStream out(stdout);
int missed = 0;

[[noreturn]] void die(const QString& message)
{
    QTextStream(stderr) << "kel-bench-report: " << message << Qt::endl;
    std::exit(2);
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        die(u"cannot read "_s + path);
    QJsonParseError error;
    // A spread of figures that are all equal is written as NaN, which JSON has no word for.
    QByteArray text = file.readAll();
    text.replace(": NaN", ": null");
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject())
        die(u"%1 is no JSON object: %2"_s.arg(path, error.errorString()));
    return document.object();
}

double toMicroseconds(double value, const QString& unit)
{
    if (unit == u"ns"_s)
        return value / 1000;
    if (unit == u"ms"_s)
        return value * 1000;
    if (unit == u"s"_s)
        return value * 1e6;
    return value;
}

// Files written before the display was recorded were all offscreen.
QString platformOf(const QString& platform)
{
    return platform.isEmpty() ? u"offscreen"_s : platform;
}

// The X server scripts/bench runs is Xvfb; any other platform goes by its own name.
QString label(const QString& platform)
{
    return platform == u"xcb"_s ? u"Xvfb"_s : platform;
}

struct Actions
{
    QString platform;
    qint64 lines = 0;
    int tills = 1;
    Run run;
};

Actions readActions(const QString& path)
{
    const QJsonObject json = readJson(path);
    Actions result;
    result.platform = platformOf(json[u"context"_s][u"platform"_s].toString());
    result.lines = json[u"context"_s][u"sale_lines"_s].toString().toLongLong();
    // A store that earlier runs of the same benchmark added sales to is named by the size it was
    // written with.
    if (const QString nominal = json[u"context"_s][u"nominal_lines"_s].toString();
        !nominal.isEmpty())
        result.lines = nominal.toLongLong();
    result.tills = std::max(1, json[u"context"_s][u"tills"_s].toString().toInt());
    for (const QJsonValue& entry : json[u"benchmarks"_s].toArray()) {
        const QJsonObject benchmark = entry.toObject();
        if (benchmark[u"run_type"_s].toString() != u"aggregate"_s)
            continue;
        const QString name = benchmark[u"name"_s].toString().section(u'/', 0, 0);
        const QString aggregate = benchmark[u"aggregate_name"_s].toString();
        const double value = toMicroseconds(benchmark[u"real_time"_s].toDouble(),
                                            benchmark[u"time_unit"_s].toString());
        Figure& figure = result.run[name];
        if (aggregate == u"median"_s) {
            figure.median = value;
            figure.handler = benchmark[u"handler_us"_s].toDouble();
            figure.store = benchmark[u"store_us"_s].toDouble();
            figure.message = benchmark[u"message_us"_s].toDouble();
            figure.afterOk = benchmark[u"after_ok_us"_s].toDouble();
            figure.receipt = benchmark[u"receipt_us"_s].toDouble();
            figure.withoutPrinter = benchmark[u"without_printer_us"_s].toDouble();
            figure.withoutDisplay = benchmark[u"without_display_us"_s].toDouble();
            figure.medianRow = benchmark;
        } else if (aggregate == u"p99"_s) {
            figure.p99 = value;
        } else if (aggregate == u"max"_s) {
            figure.maxRow = benchmark;
        }
    }
    return result;
}

QString number(double value)
{
    if (value >= 100)
        return QString::number(value, 'f', 0);
    if (value >= 10)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'f', 2);
}

QString ratio(double value)
{
    return QString::number(value, 'f', 2) + u'x';
}

QString sizeName(qint64 lines)
{
    int exponent = 0;
    qint64 rest = lines;
    while (rest >= 10 && rest % 10 == 0) {
        rest /= 10;
        ++exponent;
    }
    if (rest == 1 && exponent > 0)
        return u"10^%1"_s.arg(exponent);
    return QString::number(lines);
}

void verdict(bool pass, const QString& target, const QString& figures)
{
    if (!pass)
        ++missed;
    out << (pass ? "PASS  " : "FAIL  ") << target << ": " << figures << '\n';
}

// A target judged on every display: each gives a figure and its words; the target is met when
// the worst figure (the highest) passes.
void verdictOnAll(const std::vector<Display>& displays, const QString& target,
                  const std::function<bool(double)>& passes,
                  const std::function<std::pair<double, QString>(const Display&)>& judge)
{
    double worst = 0;
    QStringList figures;
    for (const Display& display : displays) {
        const auto [figure, words] = judge(display);
        worst = std::max(worst, figure);
        figures << label(display.platform) + u": "_s + words;
    }
    verdict(passes(worst), target, figures.join(u"; "_s));
}

std::function<bool(double)> atMost(double limit)
{
    return [limit](double figure) { return figure <= limit; };
}

double programValue(const QJsonObject& json, const char* key)
{
    return json[QString::fromLatin1(key)].toDouble();
}

// The register on a store on a PostgreSQL server: every action beside the bare round trips of
// the same run (an indexed select for the actions that read, a durable insert for those that
// write), with one till and with the other tills ringing up sales meanwhile, at each store size.
void reportServer(const QList<Actions>& runs)
{
    QList<std::pair<qint64, int>> columns; // sale lines, tills
    QStringList platforms;
    for (const Actions& run : runs) {
        if (!columns.contains(std::pair{run.lines, run.tills}))
            columns << std::pair{run.lines, run.tills};
        if (!platforms.contains(run.platform))
            platforms << run.platform;
    }
    std::sort(columns.begin(), columns.end());
    std::sort(platforms.begin(), platforms.end(), [](const QString& a, const QString& b) {
        return (a == u"offscreen"_s) > (b == u"offscreen"_s) ||
               (a < b && (a == u"offscreen"_s) == (b == u"offscreen"_s));
    });
    auto runOf = [&](qint64 lines, int tills, const QString& platform) -> const Run* {
        for (const Actions& run : runs) {
            if (run.lines == lines && run.tills == tills && run.platform == platform)
                return &run.run;
        }
        return nullptr;
    };
    auto tillsName = [](int tills) { return tills == 1 ? u"1 till"_s : u"%1 tills"_s.arg(tills); };

    out << "\n## On a PostgreSQL server\n\n| Action |";
    for (const auto& [lines, tills] : columns)
        for (const QString& platform : platforms)
            out << ' ' << sizeName(lines) << ", " << tillsName(tills) << ", " << label(platform)
                << " |";
    out << "\n|---|";
    for (qsizetype i = 0; i < columns.size() * platforms.size(); ++i)
        out << "---:|";
    out << '\n';
    QStringList names{floorLookup, floorInsert};
    for (const Action& action : actions)
        names << action.name;
    for (const QString& name : std::as_const(names)) {
        out << "| " << name << " |";
        for (const auto& [lines, tills] : columns) {
            for (const QString& platform : platforms) {
                const Run* run = runOf(lines, tills, platform);
                if (!run || !run->contains(name)) {
                    out << " |";
                    continue;
                }
                const Action* action = nullptr;
                for (const Action& a : actions)
                    action = a.name == name ? &a : action;
                out << ' ' << number(run->value(name).median);
                if (action)
                    out << " ("
                        << ratio(run->value(name).median /
                                 run->value(action->writes ? floorInsert : floorLookup).median)
                        << ')';
                out << " |";
            }
        }
        out << '\n';
    }
    out << "\nMedians in microseconds, end to end as above; in brackets the median over the bare "
           "indexed select (actions that read) or the bare durable insert (actions that write) "
           "through the same driver, to the same server, in the same run and under the same load. "
           "With more than one till, the others ring up sales on the same store as fast as it "
           "lets them, each on a connection of its own.\n\n";

    for (const Action& action : actions) {
        if (action.name == u"Compute, printing"_s || action.name.contains(u"fallback"_s))
            continue;
        const QString floorName = action.writes ? floorInsert : floorLookup;
        double worst = 0;
        QStringList figures;
        for (const auto& [lines, tills] : columns) {
            for (const QString& platform : platforms) {
                const Run* run = runOf(lines, tills, platform);
                if (!run)
                    continue;
                const double value = run->value(action.name).median / run->value(floorName).median;
                worst = std::max(worst, value);
                figures << u"%1 %2 %3 %4"_s.arg(sizeName(lines), tillsName(tills), label(platform),
                                                ratio(value));
            }
        }
        verdict(!figures.isEmpty() && worst <= 3.0,
                u"On the server, %1 at most 3x the bare %2"_s.arg(
                    action.name, action.writes ? u"durable insert"_s : u"indexed select"_s),
                figures.join(u", "_s));
    }
    const qint64 smallest = columns.first().first;
    const qint64 largest = columns.last().first;
    if (smallest == largest)
        return;
    for (const Action& action : actions) {
        if (action.name.contains(u"fallback"_s))
            continue;
        double worst = 0;
        QStringList figures;
        for (const QString& platform : platforms) {
            const Run* from = runOf(smallest, 1, platform);
            const Run* to = runOf(largest, 1, platform);
            if (!from || !to)
                continue;
            const double value = to->value(action.name).median / from->value(action.name).median;
            worst = std::max(worst, value);
            figures << u"%1 %2 -> %3 us, %4"_s.arg(
                label(platform), number(from->value(action.name).median),
                number(to->value(action.name).median), ratio(value));
        }
        verdict(!figures.isEmpty() && worst <= 1.3,
                u"On the server, %1 grows at most 1.3x from %2 to %3"_s.arg(
                    action.name, sizeName(smallest), sizeName(largest)),
                figures.join(u"; "_s));
    }
}

// --- The floor targets: syncs, round trips, time from the keystroke, memory, backup ---
//
// Each is printed PASS or MISSED. A figure that was not measured (no counter preloaded, a
// program that did not run) is MISSED too: a target nobody checked is not met.

struct Truth
{
    QList<Actions> fileRuns;      // kel-bench on store files, every size and display
    QList<Actions> serverRuns;    // kel-bench on the server
    QList<Actions> keyRuns;       // kel-bench --keys on a desktop with a window manager
    QJsonObject syncs;            // kel-bench-syncs
    QList<QJsonObject> itemsOpen; // kel-bench-catalogue --open, one per display
    QJsonObject backup;           // kel-bench-backup
};

void judged(bool pass, const QString& target, const QString& figures)
{
    if (!pass)
        ++missed;
    out << (pass ? "PASS    " : "MISSED  ") << target << ": " << figures << '\n';
}

// A counter over the runs: its largest value in any sample of any run, and its median in the
// run where that median is highest; -1 when no run counted it.
struct Counted
{
    double worst = -1;
    double median = -1;
    bool measured() const { return worst >= 0; }
};

Counted counted(const QList<Actions>& runs, const QString& action, const QString& counter)
{
    Counted result;
    for (const Actions& run : runs) {
        const Figure figure = run.run.value(action);
        if (!figure.maxRow.contains(counter))
            continue;
        result.worst = std::max(result.worst, figure.maxRow[counter].toDouble());
        result.median = std::max(result.median, figure.medianRow[counter].toDouble());
    }
    return result;
}

QString countText(const Counted& c)
{
    if (!c.measured())
        return u"-"_s;
    return c.median == c.worst
               ? QString::number(c.worst)
               : u"%1 (worst %2)"_s.arg(QString::number(c.median), QString::number(c.worst));
}

QString bytesText(const Counted& c)
{
    if (!c.measured())
        return u"-"_s;
    return QString::number(c.median / 1024, 'f', 1);
}

QString runsText(const QList<Actions>& runs)
{
    QStringList names;
    for (const Actions& run : runs) {
        const QString name =
            u"%1 %2%3"_s.arg(sizeName(run.lines), label(run.platform),
                             run.tills > 1 ? u" %1 tills"_s.arg(run.tills) : QString());
        if (!names.contains(name))
            names << name;
    }
    return names.join(u", "_s);
}

// The keystroke runs are runs on a store file too: their actions, under their plain names.
QList<Actions> storeFileRuns(const Truth& truth)
{
    QList<Actions> runs = truth.fileRuns;
    for (const Actions& keys : truth.keyRuns) {
        Actions run = keys;
        run.platform = u"Xvfb + openbox from the keystroke"_s;
        run.run.clear();
        for (auto it = keys.run.cbegin(); it != keys.run.cend(); ++it) {
            if (it.key().startsWith(u"Keys: "_s))
                run.run.insert(it.key().mid(6), it.value());
        }
        runs << run;
    }
    return runs;
}

void reportSyncs(const Truth& truth)
{
    const QList<Actions> fileRuns = storeFileRuns(truth);
    struct Row
    {
        QString action;
        int commits; // the syncs the action's own commits need: one, or none
    };
    const Row rows[] = {
        {u"Item lookup"_s, 0},
        {u"Add Item, new line"_s, 1},
        {u"Add Item, merge"_s, 1},
        {u"Delete Selected Item"_s, 1},
        {u"Edit Item, editor open"_s, 0},
        {u"Line editor Change"_s, 1},
        {u"Compute"_s, 1},
        {u"Compute, printing"_s, 1},
        {u"New Transaction"_s, 1},
        {u"New Transaction, numbering fallback"_s, 1},
    };
    out << "\n### Syncs and bytes written per action, store file\n\n"
        << "Over " << (fileRuns.isEmpty() ? u"no run"_s : runsText(fileRuns))
        << ": the median of the run where it is highest, and the worst sample of all.\n\n"
        << "| Action | syncs, window's thread | syncs, all threads | KiB written, window's "
           "thread | KiB written, all threads | target (window's thread) |\n"
        << "|---|---:|---:|---:|---:|---:|\n";
    for (const Row& row : rows) {
        out << "| " << row.action << " | "
            << countText(counted(fileRuns, row.action, u"syncs_window"_s)) << " | "
            << countText(counted(fileRuns, row.action, u"syncs_all"_s)) << " | "
            << bytesText(counted(fileRuns, row.action, u"bytes_window"_s)) << " | "
            << bytesText(counted(fileRuns, row.action, u"bytes_all"_s)) << " | " << row.commits
            << " |\n";
    }
    out << "\nAll threads: what any thread flushed while the action ran, the log's move into the "
           "store file after a sale included when it fell within the action.\n\n";
    for (const Row& row : rows) {
        const Counted syncs = counted(fileRuns, row.action, u"syncs_window"_s);
        const QString target =
            u"Syncs of %1 on a store file, on the window's thread, at most %2"_s.arg(
                row.action, QString::number(row.commits));
        if (!syncs.measured()) {
            judged(false, target, u"not measured (kel-bench ran without libkelsynccount)"_s);
        } else if (row.commits > 0 && syncs.median < 1) {
            // A commit in WAL mode with synchronous FULL flushes the log: a count of none means
            // the counter did not see the flush, not that the action needs none.
            judged(
                false, target,
                u"the counter saw no sync of the action's commit (median %1): not measured"_s.arg(
                    syncs.median));
        } else {
            judged(syncs.worst <= row.commits, target,
                   u"median %1, worst %2"_s.arg(syncs.median).arg(syncs.worst));
        }
    }
    const QString windowTarget = u"Syncs of a paid 5-line sale on the window's thread, 7"_s;
    const QString allTarget = u"Syncs of a paid 5-line sale on all threads, at most 9"_s;
    if (truth.syncs.isEmpty()) {
        judged(false, windowTarget, u"not measured (kel-bench-syncs did not run)"_s);
        judged(false, allTarget, u"not measured (kel-bench-syncs did not run)"_s);
        return;
    }
    const double sales = truth.syncs[u"sales"_s].toDouble();
    judged(truth.syncs[u"worst_window"_s].toDouble() <= 7, windowTarget,
           u"worst %1, mean %2 over %3 sales"_s.arg(truth.syncs[u"worst_window"_s].toDouble())
               .arg(QString::number(truth.syncs[u"mean_window"_s].toDouble(), 'f', 2))
               .arg(sales));
    judged(truth.syncs[u"worst_all"_s].toDouble() <= 9, allTarget,
           u"worst %1, mean %2 over %3 sales, %4 sales over a target; %5 KiB written a sale"_s
               .arg(truth.syncs[u"worst_all"_s].toDouble())
               .arg(QString::number(truth.syncs[u"mean_all"_s].toDouble(), 'f', 2))
               .arg(sales)
               .arg(truth.syncs[u"sales_over_a_target"_s].toInt())
               .arg(QString::number(truth.syncs[u"mean_bytes_all"_s].toDouble() / 1024, 'f', 1)));
}

void reportRoundTrips(const Truth& truth)
{
    struct Row
    {
        QString action;
        int target; // -1: none of its own
    };
    const Row rows[] = {
        {u"Item lookup"_s, -1},
        {u"Add Item, new line"_s, -1},
        {u"Add Item, merge"_s, -1},
        {u"Delete Selected Item"_s, 1},
        {u"Edit Item, editor open"_s, -1},
        {u"Line editor Change"_s, 1},
        {u"Compute"_s, 1},
        {u"New Transaction"_s, 1},
    };
    out << "\n### Round trips per action, store on the server\n\n"
        << "Sent by the register's window thread to the server (a send after the server's "
           "answer starts a round trip; messages sent in one go count once), and the statements "
           "among them (Query and Execute messages), over "
        << (truth.serverRuns.isEmpty() ? u"no run"_s : runsText(truth.serverRuns)) << ".\n\n"
        << "| Action | round trips | statements |\n|---|---:|---:|\n";
    for (const Row& row : rows) {
        out << "| " << row.action << " | "
            << countText(counted(truth.serverRuns, row.action, u"round_trips_window"_s)) << " | "
            << countText(counted(truth.serverRuns, row.action, u"statements_window"_s)) << " |\n";
    }
    out << '\n';
    const Counted lookup = counted(truth.serverRuns, u"Item lookup"_s, u"round_trips_window"_s);
    for (const QString& add : {u"Add Item, new line"_s, u"Add Item, merge"_s}) {
        const Counted post = counted(truth.serverRuns, add, u"round_trips_window"_s);
        const QString target =
            u"Round trips of a scanned line (Item lookup + %1) at most 2"_s.arg(add);
        if (!lookup.measured() || !post.measured() || lookup.worst + post.worst < 1)
            judged(false, target,
                   u"not measured (kel-bench on the server ran without libkelsynccount)"_s);
        else
            judged(lookup.worst + post.worst <= 2, target,
                   u"%1 + %2 = %3 (worst samples)"_s.arg(lookup.worst)
                       .arg(post.worst)
                       .arg(lookup.worst + post.worst));
    }
    for (const Row& row : rows) {
        if (row.target < 0)
            continue;
        const Counted trips = counted(truth.serverRuns, row.action, u"round_trips_window"_s);
        const QString target = u"Round trips of %1 at most %2"_s.arg(row.action).arg(row.target);
        if (!trips.measured() || trips.worst < 1)
            judged(false, target,
                   u"not measured (kel-bench on the server ran without libkelsynccount)"_s);
        else
            judged(trips.worst <= row.target, target,
                   u"median %1, worst %2"_s.arg(trips.median).arg(trips.worst));
    }
}

void reportKeys(const Truth& truth)
{
    struct Row
    {
        QString action;
        QString commit;  // the bare figure of its store work
        QString drawing; // the bare figure of drawing its answer
    };
    const QString registerDrawn = u"Floor: register drawn"_s;
    const QString messageDrawn = u"Floor: message drawn"_s;
    const Row rows[] = {
        {u"Item lookup"_s, floorLookup, registerDrawn},
        {u"Add Item, new line"_s, floorInsert, registerDrawn},
        {u"Add Item, merge"_s, floorInsert, registerDrawn},
        {u"Delete Selected Item"_s, floorInsert, messageDrawn},
        {u"Line editor Change"_s, floorInsert, messageDrawn},
        {u"Compute"_s, floorInsert, messageDrawn},
        {u"New Transaction"_s, floorInsert, registerDrawn},
    };
    out << "\n### Time from the first keystroke, store file, Xvfb + openbox\n\n";
    if (truth.keyRuns.isEmpty()) {
        for (const Row& row : rows)
            judged(false,
                   u"Keys: "_s + row.action +
                       u" at most 2x its floor (median), 3x (99th percentile)"_s,
                   u"not measured (kel-bench --keys did not run)"_s);
        return;
    }
    out << "Keys and clicks sent through the X server (XTest), from the first of them until the "
           "answer is drawn, over "
        << runsText(truth.keyRuns)
        << "; the floor is the bare store work (the indexed lookup, or the durable insert) plus "
           "drawing the answer (the register repainted whole, or a message box drawn over it "
           "and the register drawn again once it closed), each measured in the same run.\n\n"
        << "| Action | median (us) | p99 (us) | floor (us) | median / floor | p99 / floor | focus "
           "asked of the register |\n|---|---:|---:|---:|---:|---:|---:|\n";
    for (const Actions& run : truth.keyRuns) {
        for (const Row& row : rows) {
            const Figure figure = run.run.value(u"Keys: "_s + row.action);
            const double floor =
                run.run.value(row.commit).median + run.run.value(row.drawing).median;
            out << "| " << row.action << " | " << number(figure.median) << " | "
                << number(figure.p99) << " | " << number(floor) << " | "
                << (floor > 0 ? ratio(figure.median / floor) : u"-"_s) << " | "
                << (floor > 0 ? ratio(figure.p99 / floor) : u"-"_s) << " | "
                << figure.medianRow[u"focus_asked"_s].toDouble() << " |\n";
        }
        out << "| Floor: indexed lookup | " << number(run.run.value(floorLookup).median) << " | "
            << number(run.run.value(floorLookup).p99) << " | | | | |\n"
            << "| Floor: durable insert | " << number(run.run.value(floorInsert).median) << " | "
            << number(run.run.value(floorInsert).p99) << " | | | | |\n"
            << "| Floor: register drawn | " << number(run.run.value(registerDrawn).median) << " | "
            << number(run.run.value(registerDrawn).p99) << " | | | | |\n"
            << "| Floor: message drawn | " << number(run.run.value(messageDrawn).median) << " | "
            << number(run.run.value(messageDrawn).p99) << " | | | | |\n";
    }
    out << '\n';
    for (const Row& row : rows) {
        bool pass = true;
        QStringList figures;
        for (const Actions& run : truth.keyRuns) {
            const Figure figure = run.run.value(u"Keys: "_s + row.action);
            const double floor =
                run.run.value(row.commit).median + run.run.value(row.drawing).median;
            if (figure.median <= 0 || floor <= 0) {
                pass = false;
                figures << u"%1: not measured"_s.arg(sizeName(run.lines));
                continue;
            }
            pass = pass && figure.median <= 2 * floor && figure.p99 <= 3 * floor;
            figures << u"%1: median %2 us = %3, p99 %4 us = %5 of the floor %6 us"_s.arg(
                sizeName(run.lines), number(figure.median), ratio(figure.median / floor),
                number(figure.p99), ratio(figure.p99 / floor), number(floor));
        }
        judged(pass,
               u"Keys: "_s + row.action +
                   u" median at most 2x its floor, 99th percentile at most 3x"_s,
               figures.join(u"; "_s));
    }
}

void reportItemsAndBackup(const Truth& truth)
{
    out << "\n### Items window at 10^6 items, and the backup\n\n";
    const QString openTarget = u"Items window at 10^6 items open in at most 0.5 s"_s;
    const QString peakTarget =
        u"Peak memory with the items window open at most 2x the register's without it"_s;
    if (truth.itemsOpen.isEmpty()) {
        judged(false, openTarget, u"not measured (kel-bench-catalogue --open did not run)"_s);
        judged(false, peakTarget, u"not measured (kel-bench-catalogue --open did not run)"_s);
    } else {
        bool openPass = true;
        bool peakPass = true;
        QStringList opens;
        QStringList peaks;
        for (const QJsonObject& json : truth.itemsOpen) {
            const QString display = label(platformOf(json[u"platform"_s].toString()));
            const double ms = json[u"open_ms"_s].toDouble();
            const double before = json[u"peak_register_kb"_s].toDouble() / 1024;
            const double peak = json[u"peak_open_kb"_s].toDouble() / 1024;
            const double items = json[u"items"_s].toDouble();
            openPass = openPass && items >= 1e6 && ms > 0 && ms <= 500;
            peakPass = peakPass && items >= 1e6 && before > 0 && peak <= 2 * before;
            opens << u"%1: %2 ms (%3 items)"_s.arg(display, number(ms)).arg(qint64(items));
            peaks << u"%1: %2 MiB open, %3 MiB the register alone, %4; %5 MiB once closed"_s.arg(
                display, number(peak), number(before), ratio(before > 0 ? peak / before : 0),
                number(json[u"rss_closed_kb"_s].toDouble() / 1024));
        }
        judged(openPass, openTarget, opens.join(u"; "_s));
        judged(peakPass, peakTarget, peaks.join(u"; "_s));
    }
    const QString backupTarget =
        u"kel-store backup at most 1.5x sqlite3 .backup plus PRAGMA integrity_check of the copy"_s;
    if (truth.backup.isEmpty()) {
        judged(false, backupTarget, u"not measured (kel-bench-backup did not run)"_s);
        return;
    }
    const double backup = truth.backup[u"backup_ms"_s].toDouble();
    const double shell = truth.backup[u"shell_ms"_s].toDouble();
    judged(shell > 0 && backup <= 1.5 * shell, backupTarget,
           u"median %1 ms vs %2 ms, %3, of %4 runs each (the %5 MiB store)"_s
               .arg(number(backup), number(shell), ratio(shell > 0 ? backup / shell : 0))
               .arg(truth.backup[u"runs"_s].toInt())
               .arg(number(truth.backup[u"store_mib"_s].toDouble())));
    // The older target of the same program, in the older words.
    const double alone = truth.backup[u"posting_alone_ms"_s].toDouble();
    const double during = truth.backup[u"posting_during_ms"_s].toDouble();
    verdict(alone > 0 && during <= 1.5 * alone,
            u"Postings during kel-store backup at most 1.5x those alone"_s,
            u"median %1 ms vs %2 ms, %3"_s.arg(number(during), number(alone),
                                               ratio(alone > 0 ? during / alone : 0)));
}

// The store size the sale layer's calls are judged at.
constexpr qint64 moneyTargetLines = 1000000;

// An action timed as the sale layer's call, on the largest store file of at least 10^6 lines,
// offscreen and on the X server both, against 3x the bare durable insert of the same run.
void judgeAgainstInsert(const QList<const Actions*>& runs, const QString& name,
                        const QString& target)
{
    const QString platforms[] = {u"offscreen"_s, u"xcb"_s};
    bool pass = true;
    QStringList figures;
    for (const QString& platform : platforms) {
        const Actions* judgedRun = nullptr;
        for (const Actions* run : std::as_const(runs)) {
            if (run->platform == platform && run->lines >= moneyTargetLines &&
                (!judgedRun || run->lines > judgedRun->lines))
                judgedRun = run;
        }
        const double median = judgedRun ? judgedRun->run.value(name).median : 0;
        const double floor = judgedRun ? judgedRun->run.value(floorInsert).median : 0;
        if (median <= 0 || floor <= 0) {
            pass = false;
            figures << u"%1: not measured at %2"_s.arg(label(platform), sizeName(moneyTargetLines));
            continue;
        }
        pass = pass && median <= 3 * floor;
        figures << u"%1: %2 us / %3 us = %4"_s.arg(label(platform), number(median), number(floor),
                                                   ratio(median / floor));
    }
    judged(pass, target, figures.join(u"; "_s));
}

// Paying by card, a split payment and a refund of a 20-line sale: the sale layer's call the
// window makes, on the window's thread, beside the bare durable insert of the same run, on the
// largest store file, offscreen and on the X server both.
void reportMoney(const Truth& truth)
{
    const QString names[] = {u"Paying by card"_s, u"Split payment"_s, u"Refund"_s};
    constexpr qint64 targetLines = moneyTargetLines;
    out << "\n### Paying by card, a split payment and a refund of a 20-line sale, store file\n\n";
    QList<const Actions*> runs;
    for (const Actions& run : truth.fileRuns) {
        if (run.run.contains(names[0]))
            runs << &run;
    }
    if (!runs.isEmpty()) {
        out << "| Action |";
        for (const Actions* run : std::as_const(runs))
            out << ' ' << sizeName(run->lines) << ' ' << label(run->platform) << " |";
        out << "\n|---|";
        for (qsizetype i = 0; i < runs.size(); ++i)
            out << "---:|";
        out << '\n';
        for (const QString& name : names) {
            out << "| " << name << " |";
            for (const Actions* run : std::as_const(runs)) {
                const Figure figure = run->run.value(name);
                const double floor = run->run.value(floorInsert).median;
                out << ' ' << number(figure.median) << " ("
                    << (floor > 0 ? ratio(figure.median / floor) : u"-"_s) << ')';
                if (figure.medianRow.contains(u"syncs_window"_s))
                    out << ", " << figure.medianRow[u"syncs_window"_s].toDouble() << " syncs";
                out << " |";
            }
            out << '\n';
        }
        out << "| " << floorInsert << " |";
        for (const Actions* run : std::as_const(runs))
            out << ' ' << number(run->run.value(floorInsert).median) << " |";
        out << "\n\nMedians in microseconds of the sale layer's call on the window's thread, on "
               "the register's own connection, until the payment or the refund is saved (each "
               "sample a sale of 20 lines of its own, two of each item); in brackets the median "
               "over the bare durable insert of the same run; the syncs the call made on the "
               "window's thread.\n\n";
    }
    for (const QString& name : names)
        judgeAgainstInsert(runs, name,
                           u"%1 of a 20-line sale at most 3x the bare durable insert, %2 lines, "
                           "offscreen and Xvfb"_s.arg(name, sizeName(targetLines)));
}

// A variable-measure scan: the sale layer's call the window makes for a weighed item's label,
// beside the bare durable insert of the same run, on the largest store file.
void reportScan(const Truth& truth)
{
    const QString name = u"Variable-measure scan"_s;
    QList<const Actions*> runs;
    for (const Actions& run : truth.fileRuns) {
        if (run.run.contains(name))
            runs << &run;
    }
    out << "\n### A variable-measure scan, store file\n\n";
    if (!runs.isEmpty()) {
        out << "| Run | " << name << " | " << floorInsert << " |\n|---|---:|---:|\n";
        for (const Actions* run : std::as_const(runs)) {
            const double median = run->run.value(name).median;
            const double floor = run->run.value(floorInsert).median;
            out << "| " << sizeName(run->lines) << ' ' << label(run->platform) << " | "
                << number(median) << " (" << (floor > 0 ? ratio(median / floor) : u"-"_s) << ") | "
                << number(floor) << " |\n";
        }
        out << "\nMedians in microseconds of the sale layer's call on the window's thread, on the "
               "register's own connection, from the label's digits until its line is saved (the "
               "item looked up in the catalogue, the weight at its price per kilogram); in "
               "brackets the median over the bare durable insert of the same run.\n\n";
    }
    judgeAgainstInsert(runs, name,
                       u"%1 at most 3x the bare durable insert, %2 lines, offscreen and Xvfb"_s.arg(
                           name, sizeName(moneyTargetLines)));
}

void reportTruth(const Truth& truth)
{
    out << "\n## The floor targets (PASS or MISSED)\n";
    reportSyncs(truth);
    reportRoundTrips(truth);
    reportKeys(truth);
    reportItemsAndBackup(truth);
    reportMoney(truth);
    reportScan(truth);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QMap<QString, Display> byPlatform;
    QList<Actions> serverRuns;
    Truth truth;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u"--server="_s)) {
            serverRuns << readActions(arg.mid(9));
        } else if (arg.startsWith(u"--keys="_s)) {
            truth.keyRuns << readActions(arg.mid(7));
        } else if (arg.startsWith(u"--syncs="_s)) {
            truth.syncs = readJson(arg.mid(8));
        } else if (arg.startsWith(u"--items-open="_s)) {
            truth.itemsOpen << readJson(arg.mid(13));
        } else if (arg.startsWith(u"--backup="_s)) {
            truth.backup = readJson(arg.mid(9));
        } else if (arg.startsWith(u"--actions="_s)) {
            Actions read = readActions(arg.mid(10));
            truth.fileRuns << read;
            Display& display = byPlatform[read.platform];
            display.platform = read.platform;
            display.runs.insert(read.lines, read.run);
        } else if (arg.startsWith(u"--program-empty="_s) || arg.startsWith(u"--program-full="_s)) {
            const bool empty = arg.startsWith(u"--program-empty="_s);
            const QJsonObject json = readJson(arg.section(u'=', 1));
            const QString platform = platformOf(json[u"platform"_s].toString());
            Display& display = byPlatform[platform];
            display.platform = platform;
            (empty ? display.empty : display.full) = json;
        } else {
            die(u"unknown argument "_s + arg);
        }
    }
    // Offscreen first, the real display beside it.
    std::vector<Display> displays;
    if (byPlatform.contains(u"offscreen"_s))
        displays.push_back(byPlatform.take(u"offscreen"_s));
    for (const Display& display : std::as_const(byPlatform))
        displays.push_back(display);
    const auto summary = [] {
        out << '\n'
            << (missed == 0 ? u"All targets met."_s : u"%1 target(s) missed."_s.arg(missed))
            << '\n';
        out.flush();
        return missed == 0 ? 0 : 1;
    };
    truth.serverRuns = serverRuns;
    if (displays.empty() && !serverRuns.isEmpty()) {
        reportServer(serverRuns);
        reportTruth(truth);
        return summary();
    }
    if (displays.empty())
        die(u"no figures given"_s);
    const QList<qint64> sizes = displays.front().runs.keys();
    if (sizes.size() < 2)
        die(u"need the figures of at least two store sizes"_s);
    for (const Display& display : displays) {
        if (display.runs.keys() != sizes)
            die(u"the %1 figures are not over the same stores as the others"_s.arg(
                label(display.platform)));
    }

    const qint64 smallest = sizes.first();
    const qint64 largest = sizes.last();
    const QString small = sizeName(smallest);
    const QString large = sizeName(largest);
    auto figure = [](const Display& display, qint64 lines, const QString& name) {
        return display.runs.value(lines).value(name);
    };
    auto floorOf = [](const Action& action) { return action.writes ? floorInsert : floorLookup; };

    // The medians, every display beside the other.
    out << "| Action |";
    for (const qint64 lines : sizes)
        for (const Display& display : displays)
            out << ' ' << sizeName(lines) << ' ' << label(display.platform) << " |";
    for (const Display& display : displays)
        out << " x floor " << label(display.platform) << " |";
    for (const Display& display : displays)
        out << ' ' << large << " / " << small << ' ' << label(display.platform) << " |";
    out << "\n|---|";
    for (qsizetype i = 0; i < (sizes.size() + 2) * qsizetype(displays.size()); ++i)
        out << "---:|";
    out << '\n';
    auto medianRow = [&](const QString& name, const QString* floorName) {
        out << "| " << name << " |";
        for (const qint64 lines : sizes)
            for (const Display& display : displays)
                out << ' ' << number(figure(display, lines, name).median) << " |";
        for (const Display& display : displays) {
            if (floorName)
                out << ' '
                    << ratio(figure(display, largest, name).median /
                             figure(display, largest, *floorName).median)
                    << " |";
            else
                out << " |";
        }
        for (const Display& display : displays)
            out << ' '
                << ratio(figure(display, largest, name).median /
                         figure(display, smallest, name).median)
                << " |";
        out << '\n';
    };
    medianRow(floorLookup, nullptr);
    medianRow(floorInsert, nullptr);
    for (const Action& action : actions) {
        const QString floorName = floorOf(action);
        medianRow(action.name, &floorName);
    }
    out << "\nMedians in microseconds, end to end: from the key or click to the window having "
           "handled everything the action posted, its repaint included; a window or message "
           "box the action opens counts once it is exposed and painted, and the time a message "
           "stays open before its OK is clicked is left out. x floor: the median over the bare "
           "durable insert (actions that write) or the bare indexed lookup (actions that read) "
           "of the same run, at "
        << large << ".\n\n";

    // The 99th percentiles.
    out << "| Action, p99 |";
    for (const qint64 lines : sizes)
        for (const Display& display : displays)
            out << ' ' << sizeName(lines) << ' ' << label(display.platform) << " |";
    out << "\n|---|";
    for (qsizetype i = 0; i < sizes.size() * qsizetype(displays.size()); ++i)
        out << "---:|";
    out << '\n';
    for (const QString& name : {floorLookup, floorInsert}) {
        out << "| " << name << " |";
        for (const qint64 lines : sizes)
            for (const Display& display : displays)
                out << ' ' << number(figure(display, lines, name).p99) << " |";
        out << '\n';
    }
    for (const Action& action : actions) {
        out << "| " << action.name << " |";
        for (const qint64 lines : sizes)
            for (const Display& display : displays)
                out << ' ' << number(figure(display, lines, action.name).p99) << " |";
        out << '\n';
    }

    // Where the time goes, at the largest store.
    out << "\n| At " << large
        << ", medians | display | end to end | handler | store | store x floor | rest of the "
           "handler | after the handler | message drawn | after its OK |\n"
        << "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Action& action : actions) {
        for (const Display& display : displays) {
            const Figure f = figure(display, largest, action.name);
            const double floor = figure(display, largest, floorOf(action)).median;
            out << "| " << action.name << " | " << label(display.platform) << " | "
                << number(f.median) << " | " << number(f.handler) << " | " << number(f.store)
                << " | " << ratio(f.store / floor) << " | " << number(f.handler - f.store) << " | "
                << number(std::max(0.0, f.median - f.handler)) << " | "
                << (action.showsMessage ? number(f.message) : QString()) << " | "
                << (action.showsMessage ? number(f.afterOk) : QString()) << " |\n";
        }
    }
    out << "\nhandler: until the handler returned (for an action with a message, without the "
           "time the box stayed open); store: SQLite's own time in the action's statements; "
           "after the handler: the layout and repaint it left for the event loop, and the focus "
           "back on the register once a box or the line editor has closed; message drawn: from "
           "the click until the box is exposed and painted; after its OK: from the click on OK "
           "to the end.\n\n";

    // Compute with and without a printer, taking turns, and how long the receipt took to reach
    // the paper.
    out << "| Compute, printing |";
    for (const qint64 lines : sizes)
        for (const Display& display : displays)
            out << ' ' << sizeName(lines) << ' ' << label(display.platform) << " |";
    out << "\n|---|";
    for (qsizetype i = 0; i < sizes.size() * qsizetype(displays.size()); ++i)
        out << "---:|";
    out << '\n';
    const std::pair<const char*, double Figure::*> printingRows[] = {
        {"with the receipt printer", &Figure::median},
        {"without a printer, taking turns", &Figure::withoutPrinter},
        {"the receipt cut at the printer, after the click", &Figure::receipt},
    };
    for (const auto& [caption, member] : printingRows) {
        out << "| " << caption << " |";
        for (const qint64 lines : sizes)
            for (const Display& display : displays)
                out << ' ' << number(figure(display, lines, u"Compute, printing"_s).*member)
                    << " |";
        out << '\n';
    }
    out << "\nMedians in microseconds. Each repetition runs Compute once with the receipt going "
           "to an ESC/POS receipt printer on 127.0.0.1 (a listener on a thread of its own that "
           "answers the status requests at once) and once without a printer, the two taking "
           "turns at going first; the receipt is printed from the printing thread while the "
           "window shows the change.\n\n";

    // The targets.
    if (displays.size() < 2)
        out << "NOTE  only the " << label(displays.front().platform)
            << " figures: the targets are judged on them alone\n";
    for (const Action& action : actions) {
        verdictOnAll(
            displays, u"%1 grows at most 1.3x from %2 to %3"_s.arg(action.name, small, large),
            atMost(1.3), [&](const Display& display) {
                const double from = figure(display, smallest, action.name).median;
                const double to = figure(display, largest, action.name).median;
                return std::pair{to / from, u"%1 -> %2 us, %3"_s.arg(number(from), number(to),
                                                                     ratio(to / from))};
            });
    }
    for (const Action& action : actions) {
        if (!action.againstFloor)
            continue;
        // Each store's run has its own floor, measured by the same process on the same disk.
        verdictOnAll(displays, action.name + u" at most 3x the bare durable insert"_s, atMost(3.0),
                     [&](const Display& display) {
                         double worst = 0;
                         QStringList figures;
                         for (const qint64 lines : sizes) {
                             const double median = figure(display, lines, action.name).median;
                             const double floor = figure(display, lines, floorInsert).median;
                             worst = std::max(worst, median / floor);
                             figures << u"%1 %2 / %3 us = %4"_s.arg(sizeName(lines), number(median),
                                                                    number(floor),
                                                                    ratio(median / floor));
                         }
                         return std::pair{worst, figures.join(u", "_s)};
                     });
    }
    // Printing runs off the window's thread: it may add no more than a tenth to what the cashier
    // waits for at Compute, on any store.
    verdictOnAll(
        displays,
        u"Compute, printing to a receipt printer on 127.0.0.1 at most 1.1x Compute without a "
        "printer"_s,
        atMost(1.1), [&](const Display& display) {
            double worst = 0;
            QStringList figures;
            for (const qint64 lines : sizes) {
                const Figure both = figure(display, lines, u"Compute, printing"_s);
                const double printing = both.median;
                const double plain = both.withoutPrinter;
                worst = std::max(worst, printing / plain);
                figures << u"%1 %2 / %3 us = %4"_s.arg(sizeName(lines), number(printing),
                                                       number(plain), ratio(printing / plain));
            }
            return std::pair{worst, figures.join(u", "_s)};
        });
    // The customer's window repaints on the window's thread, the pole display is written on its
    // own: together they may add no more than a tenth to Add Item. Judged, as printing is,
    // against the same action without the display in the same repetitions, taking turns, so that
    // a busy moment of the machine falls on both alike; the plain row is shown beside.
    verdictOnAll(
        displays,
        u"Add Item, new line with the customer display (its window and a pole display on a "
        "pseudo-terminal) at most 1.1x Add Item, new line without it"_s,
        atMost(1.1), [&](const Display& display) {
            double worst = 0;
            QStringList figures;
            for (const qint64 lines : sizes) {
                const Figure with =
                    figure(display, lines, u"Add Item, new line, customer display"_s);
                const double plain = figure(display, lines, u"Add Item, new line"_s).median;
                worst = std::max(worst, with.median / with.withoutDisplay);
                figures << u"%1 %2 / %3 us = %4 (the plain row: %5 us, %6)"_s.arg(
                    sizeName(lines), number(with.median), number(with.withoutDisplay),
                    ratio(with.median / with.withoutDisplay), number(plain),
                    ratio(with.median / plain));
            }
            return std::pair{worst, figures.join(u", "_s)};
        });
    verdictOnAll(displays, u"Item lookup at most 1 ms above the bare indexed lookup"_s,
                 atMost(1000), [&](const Display& display) {
                     double worst = 0;
                     QStringList figures;
                     for (const qint64 lines : sizes) {
                         const double above = figure(display, lines, u"Item lookup"_s).median -
                                              figure(display, lines, floorLookup).median;
                         worst = std::max(worst, above);
                         figures << u"%1 %2 us above"_s.arg(sizeName(lines), number(above));
                     }
                     return std::pair{worst, figures.join(u", "_s)};
                 });

    std::vector<Display> programs;
    for (const Display& display : displays) {
        if (!display.empty.isEmpty() && !display.full.isEmpty())
            programs.push_back(display);
    }
    if (!programs.empty()) {
        out << "\n| Whole program |";
        for (const Display& display : programs)
            out << " empty " << label(display.platform) << " | " << large << ' '
                << label(display.platform) << " | ratio " << label(display.platform) << " |";
        out << "\n|---|";
        for (std::size_t i = 0; i < programs.size(); ++i)
            out << "---:|---:|---:|";
        out << '\n';
        const std::pair<const char*, const char*> rows[] = {
            {"Start-up to window shown, median (ms)", "startup_ms_median"},
            {"Peak RSS (MiB)", "peak_rss_kb"},
            {"Idle CPU over the idle period (ms, scheduler)", "idle_cpu_ms_schedstat"},
            {"Idle CPU over the idle period (ms, utime+stime)", "idle_cpu_ms_ticks"},
            {"Idle CPU (% of one core, scheduler)", "idle_cpu_percent"},
            {"Idle CPU (% of one core, utime+stime)", "idle_cpu_percent_ticks"},
        };
        for (const auto& [caption, key] : rows) {
            out << "| " << caption << " |";
            for (const Display& display : programs) {
                double a = programValue(display.empty, key);
                double b = programValue(display.full, key);
                if (std::strcmp(key, "peak_rss_kb") == 0) {
                    a /= 1024;
                    b /= 1024;
                }
                out << ' ' << number(a) << " | " << number(b) << " | "
                    << (a > 0 ? ratio(b / a) : u"-"_s) << " |";
            }
            out << '\n';
        }
        out << "\nIdle period: "
            << QString::number(programValue(programs.front().full, "idle_seconds"), 'f', 1)
            << " s.\n\n";
        verdictOnAll(programs,
                     u"Start-up with the %1-line store at most 1.2x the empty store"_s.arg(large),
                     atMost(1.2), [](const Display& display) {
                         const double empty = programValue(display.empty, "startup_ms_median");
                         const double full = programValue(display.full, "startup_ms_median");
                         return std::pair{full / empty,
                                          u"%1 ms vs %2 ms, %3"_s.arg(number(full), number(empty),
                                                                      ratio(full / empty))};
                     });
        verdictOnAll(programs,
                     u"Peak RSS with the %1-line store at most 1.2x the empty store"_s.arg(large),
                     atMost(1.2), [](const Display& display) {
                         const double empty = programValue(display.empty, "peak_rss_kb") / 1024;
                         const double full = programValue(display.full, "peak_rss_kb") / 1024;
                         return std::pair{full / empty,
                                          u"%1 MiB vs %2 MiB, %3"_s.arg(number(full), number(empty),
                                                                        ratio(full / empty))};
                     });
        for (const bool empty : {true, false}) {
            // Both accounts must agree that it is idle: the scheduler's is exact, the ticks are
            // what top and ps show.
            verdictOnAll(
                programs,
                u"Idle under 0.2 % of one core, "_s +
                    (empty ? u"empty store"_s : large + u"-line store"_s),
                [](double percent) { return percent < 0.2; },
                [empty](const Display& display) {
                    const QJsonObject& json = empty ? display.empty : display.full;
                    const double sched = programValue(json, "idle_cpu_percent");
                    const double ticks = programValue(json, "idle_cpu_percent_ticks");
                    return std::pair{
                        std::max(sched, ticks),
                        u"%1 % (scheduler), %2 % (utime+stime) over %3 s"_s.arg(
                            QString::number(sched, 'f', 3), QString::number(ticks, 'f', 3),
                            QString::number(programValue(json, "idle_seconds"), 'f', 1))};
                });
        }
    }
    if (!serverRuns.isEmpty())
        reportServer(serverRuns);
    reportTruth(truth);
    return summary();
}
