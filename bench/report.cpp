// kel-bench-report: turns the figures of one benchmark run into the table and the verdicts.
//
//   kel-bench-report --actions=FILE... --program-empty=FILE --program-full=FILE
//
// Each actions FILE is the JSON output of kel-bench over one store (the smallest, the middle and
// the largest); the program files are the output of kel-bench-program over the empty store and
// over the largest one. The table is printed in Markdown; every target gets PASS or FAIL with the
// figures it was judged on. The exit status is 1 when a target was missed.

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

using namespace Qt::StringLiterals;

namespace {

struct Figure
{
    double median = 0; // microseconds
    double p99 = 0;
    double handler = 0; // median of the time until the handler returned
    double store = 0;   // median of SQLite's own time in the action
};

// The figures of one store: sale lines -> action -> figure.
using Run = QMap<QString, Figure>;

struct Action
{
    QString name;
    bool writes;
};

const QString floorLookup = u"Floor: indexed lookup"_s;
const QString floorInsert = u"Floor: durable insert"_s;

const Action actions[] = {
    {u"Item lookup"_s, false},
    {u"Add Item, new line"_s, true},
    {u"Add Item, merge"_s, true},
    {u"Delete Selected Item"_s, true},
    {u"Edit Item, editor open"_s, false},
    {u"Line editor Change"_s, true},
    {u"Compute"_s, true},
    {u"New Transaction"_s, true},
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

std::pair<qint64, Run> readActions(const QString& path)
{
    const QJsonObject json = readJson(path);
    const qint64 lines = json[u"context"_s][u"sale_lines"_s].toString().toLongLong();
    Run run;
    for (const QJsonValue& entry : json[u"benchmarks"_s].toArray()) {
        const QJsonObject benchmark = entry.toObject();
        if (benchmark[u"run_type"_s].toString() != u"aggregate"_s)
            continue;
        const QString name = benchmark[u"name"_s].toString().section(u'/', 0, 0);
        const QString aggregate = benchmark[u"aggregate_name"_s].toString();
        const double value = toMicroseconds(benchmark[u"real_time"_s].toDouble(),
                                            benchmark[u"time_unit"_s].toString());
        if (aggregate == u"median"_s) {
            run[name].median = value;
            run[name].handler = benchmark[u"handler_us"_s].toDouble();
            run[name].store = benchmark[u"store_us"_s].toDouble();
        } else if (aggregate == u"p99"_s)
            run[name].p99 = value;
    }
    return {lines, run};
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QMap<qint64, Run> runs;
    QString emptyPath;
    QString fullPath;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u"--actions="_s)) {
            const auto [lines, run] = readActions(arg.mid(10));
            runs.insert(lines, run);
        } else if (arg.startsWith(u"--program-empty="_s)) {
            emptyPath = arg.mid(16);
        } else if (arg.startsWith(u"--program-full="_s)) {
            fullPath = arg.mid(15);
        } else {
            die(u"unknown argument "_s + arg);
        }
    }
    if (runs.size() < 2)
        die(u"need the figures of at least two store sizes"_s);

    const qint64 smallest = runs.firstKey();
    const qint64 largest = runs.lastKey();
    const QString small = sizeName(smallest);
    const QString large = sizeName(largest);

    // The table: every action at every size, and what it is measured against.
    out << "| Action |";
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        out << ' ' << sizeName(it.key()) << " median | " << sizeName(it.key()) << " p99 |";
    out << ' ' << large << " handler | " << large << " store | floor at " << large
        << " | x floor | store x floor | " << large << " / " << small << " |\n";
    out << "|---|";
    for (qsizetype i = 0; i < runs.size(); ++i)
        out << "---:|---:|";
    out << "---:|---:|---:|---:|---:|---:|\n";
    const Run& top = runs.last();
    for (const QString& name : {floorLookup, floorInsert}) {
        out << "| " << name << " |";
        for (const Run& run : runs)
            out << ' ' << number(run.value(name).median) << " | " << number(run.value(name).p99)
                << " |";
        out << " | | | | | " << ratio(top.value(name).median / runs.first().value(name).median)
            << " |\n";
    }
    for (const Action& action : actions) {
        const QString& floorName = action.writes ? floorInsert : floorLookup;
        out << "| " << action.name << " |";
        for (const Run& run : runs)
            out << ' ' << number(run.value(action.name).median) << " | "
                << number(run.value(action.name).p99) << " |";
        out << ' ' << number(top.value(action.name).handler) << " | "
            << number(top.value(action.name).store) << " | " << number(top.value(floorName).median)
            << " | " << ratio(top.value(action.name).median / top.value(floorName).median) << " | "
            << ratio(top.value(action.name).store / top.value(floorName).median) << " | "
            << ratio(top.value(action.name).median / runs.first().value(action.name).median)
            << " |\n";
    }
    out << "\nTimes in microseconds; median and p99 are end to end, from the key or click to the "
           "window having handled everything the action posted, its repaint included. handler: "
           "until the handler returned; store: SQLite's own time in the action's statements "
           "(medians). x floor: the median over the bare durable insert (actions that write) or "
           "the bare indexed lookup (actions that read), at "
        << large << ".\n\n";

    // The targets.
    for (const Action& action : actions) {
        const double growth =
            runs.last().value(action.name).median / runs.first().value(action.name).median;
        verdict(
            growth <= 1.3, u"%1 grows at most 1.3x from %2 to %3"_s.arg(action.name, small, large),
            u"%1 -> %2 us, %3"_s.arg(number(runs.first().value(action.name).median),
                                     number(runs.last().value(action.name).median), ratio(growth)));
    }
    for (const Action& action : actions) {
        if (!action.writes)
            continue;
        // Each store's run has its own floor, measured by the same process on the same disk.
        double worst = 0;
        QStringList figures;
        for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
            const double times = it->value(action.name).median / it->value(floorInsert).median;
            worst = std::max(worst, times);
            figures << u"%1: %2 us / %3 us = %4"_s.arg(
                sizeName(it.key()), number(it->value(action.name).median),
                number(it->value(floorInsert).median), ratio(times));
        }
        verdict(worst <= 3.0, action.name + u" at most 3x the bare durable insert"_s,
                figures.join(u"; "_s));
    }
    // Not a target: where the time of the writing actions goes, for the diagnosis of a miss.
    for (const Action& action : actions) {
        if (!action.writes)
            continue;
        const Figure& figure = top.value(action.name);
        const double floor = top.value(floorInsert).median;
        out << "INFO  " << action.name << " at " << large << ": store " << number(figure.store)
            << " us (" << ratio(figure.store / floor) << " the bare insert), rest of the handler "
            << number(figure.handler - figure.store) << " us, repaint and layout after it "
            << number(figure.median - figure.handler) << " us\n";
    }
    {
        double worst = 0;
        QStringList figures;
        for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
            const double above = it->value(u"Item lookup"_s).median - it->value(floorLookup).median;
            worst = std::max(worst, above);
            figures << u"%1: %2 us above the bare lookup"_s.arg(sizeName(it.key()), number(above));
        }
        verdict(worst <= 1000, u"Item lookup at most 1 ms above the bare indexed lookup"_s,
                figures.join(u"; "_s));
    }

    if (!emptyPath.isEmpty() && !fullPath.isEmpty()) {
        const QJsonObject empty = readJson(emptyPath);
        const QJsonObject full = readJson(fullPath);
        auto value = [](const QJsonObject& json, const char* key) {
            return json[QString::fromLatin1(key)].toDouble();
        };
        out << "\n| Whole program | empty store | " << large << "-line store | ratio |\n"
            << "|---|---:|---:|---:|\n";
        const std::pair<const char*, const char*> rows[] = {
            {"Start-up to window shown, median (ms)", "startup_ms_median"},
            {"Peak RSS (MiB)", "peak_rss_kb"},
            {"Idle CPU over the idle period (ms, scheduler)", "idle_cpu_ms_schedstat"},
            {"Idle CPU over the idle period (ms, utime+stime)", "idle_cpu_ms_ticks"},
            {"Idle CPU (% of one core, scheduler)", "idle_cpu_percent"},
            {"Idle CPU (% of one core, utime+stime)", "idle_cpu_percent_ticks"},
        };
        for (const auto& [caption, key] : rows) {
            double a = value(empty, key);
            double b = value(full, key);
            if (std::strcmp(key, "peak_rss_kb") == 0) {
                a /= 1024;
                b /= 1024;
            }
            out << "| " << caption << " | " << number(a) << " | " << number(b) << " | "
                << (a > 0 ? ratio(b / a) : u"-"_s) << " |\n";
        }
        out << "\nIdle period: " << QString::number(value(full, "idle_seconds"), 'f', 1)
            << " s.\n\n";
        const double startEmpty = value(empty, "startup_ms_median");
        const double startFull = value(full, "startup_ms_median");
        verdict(startFull <= 1.2 * startEmpty,
                u"Start-up with the %1-line store at most 1.2x the empty store"_s.arg(large),
                u"%1 ms vs %2 ms, %3"_s.arg(number(startFull), number(startEmpty),
                                            ratio(startFull / startEmpty)));
        const double rssEmpty = value(empty, "peak_rss_kb") / 1024;
        const double rssFull = value(full, "peak_rss_kb") / 1024;
        verdict(rssFull <= 1.2 * rssEmpty,
                u"Peak RSS with the %1-line store at most 1.2x the empty store"_s.arg(large),
                u"%1 MiB vs %2 MiB, %3"_s.arg(number(rssFull), number(rssEmpty),
                                              ratio(rssFull / rssEmpty)));
        for (const auto& [caption, json] :
             {std::pair{u"empty store"_s, empty}, std::pair{large + u"-line store"_s, full}}) {
            // Both accounts must agree that it is idle: the scheduler's is exact, the ticks are
            // what top and ps show.
            const double percent =
                std::max(value(json, "idle_cpu_percent"), value(json, "idle_cpu_percent_ticks"));
            verdict(percent < 0.2, u"Idle under 0.2 % of one core, "_s + caption,
                    u"%1 % (scheduler), %2 % (utime+stime) over %3 s"_s.arg(
                        QString::number(value(json, "idle_cpu_percent"), 'f', 3),
                        QString::number(value(json, "idle_cpu_percent_ticks"), 'f', 3),
                        QString::number(value(json, "idle_seconds"), 'f', 1)));
        }
    }
    out << '\n'
        << (missed == 0 ? u"All targets met."_s : u"%1 target(s) missed."_s.arg(missed)) << '\n';
    out.flush();
    return missed == 0 ? 0 : 1;
}
