// kel-bench-catalogue: times the catalogue's upkeep on large catalogues. The filter of the items
// window and of the search by name, a keystroke at a time through the real window (from the key
// event until the window has handled it and repainted its list), and the import and export of
// the catalogue file.
//
//   kel-bench-catalogue [ITEMS...]    (default 100000 1000000)
//   kel-bench-catalogue --open STORE [--json=FILE]  (a store kel-bench-store made)
//
// Each size gets a fresh store in a temporary folder. Prints one line per figure: the median and
// the largest of the keystrokes, and the time of one import and one export, each with its target
// where there is one (a keystroke's median 50 ms up to 10^5 items and 200 ms up to 10^6; an
// import of 10^5 rows 5 s, their export 2 s). Exits 1 when a figure misses its target.
//
// With --open, nothing else runs in the process: it opens the store and the register, then the
// items window over it, and gives the time from the start of the reading until the list has drawn
// itself, the peak memory of the process before and after (VmHWM), and its memory once the window
// is closed (VmRSS); the targets are 0.5 s and a peak at most twice the one before. With --json
// the figures are written to FILE as well, for kel-bench-report.

#include "benchwindows.h"

#include "sale/catalogue.h"
#include "store/connection.h"
#include "store/schema.h"
#include "values/itemfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool missed = false;

// " (target N ms: met)" for a figure with a target at this size, nothing otherwise.
QByteArray judged(double ms, double target)
{
    if (target <= 0)
        return {};
    missed = missed || ms > target;
    return QStringLiteral(" (target %1 ms: %2)")
        .arg(target)
        .arg(ms > target ? u"MISSED"_s : u"met"_s)
        .toUtf8();
}

double typingTarget(int items)
{
    return items <= 100000 ? 50 : items <= 1000000 ? 200 : 0;
}

const QStringList words = {u"Bread"_s,  u"Crème"_s,   u"Brûlée"_s,  u"Café"_s,   u"Milk"_s,
                           u"Cheese"_s, u"Jam"_s,     u"Tea"_s,     u"Pâté"_s,   u"Apple"_s,
                           u"Orange"_s, u"Soup"_s,    u"Biscuit"_s, u"Noodle"_s, u"Rice"_s,
                           u"Butter"_s, u"Yoghurt"_s, u"Honey"_s,   u"Olive"_s,  u"Garlic"_s};

QList<itemfile::Item> catalogue(int count, const QString& priceTail)
{
    QList<itemfile::Item> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = words[i % words.size()] + u' ' + words[(i / 7) % words.size()] + u' ' +
                             QString::number(i);
        items.append(
            {QString::number(100000 + i), name, QString::number(i % 50) + priceTail, true});
    }
    return items;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Types the text into the box a key at a time, then takes it out again with backspace, and gives
// the time of each keystroke in ms.
std::vector<double> typeAndErase(QLineEdit* box, QAbstractItemView* list, const QString& text)
{
    std::vector<double> times;
    const auto stroke = [&](auto&& press) {
        QElapsedTimer timer;
        timer.start();
        press();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    for (const QChar c : text)
        stroke([&] { QTest::keyClicks(box, QString(c)); });
    for (qsizetype i = 0; i < text.size(); ++i)
        stroke([&] { QTest::keyClick(box, Qt::Key_Backspace); });
    return times;
}

void report(const char* what, int items, const std::vector<double>& times)
{
    std::printf("%-28s %8d items: median %7.2f ms, largest %7.2f ms over %zu keystrokes%s\n", what,
                items, median(times), *std::max_element(times.begin(), times.end()), times.size(),
                judged(median(times), typingTarget(items)).constData());
}

void measure(int count)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"kel.mdb"_s);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench-make"_s);
    db.setDatabaseName(path);
    if (!db.open() || schema::create(db).isValid())
        qFatal("could not make the store");
    QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
    db.close();
    db = {};
    QSqlDatabase::removeDatabase(u"bench-make"_s);

    const StoreLocation location = StoreLocation::file(path);
    QSqlDatabase store = StoreConnection::add(location, u"bench"_s);
    if (StoreConnection::open(store, location).isValid())
        qFatal("could not open the store");

    const QByteArray added = itemfile::write(catalogue(count, u".50"_s));
    QElapsedTimer timer;
    timer.start();
    auto imported = sale::importItems(store, added);
    const double importAdd = double(timer.elapsed());
    if (!imported || !imported->canImport())
        qFatal("the import was refused");
    const QByteArray changed = itemfile::write(catalogue(count, u".75"_s));
    timer.restart();
    imported = sale::importItems(store, changed);
    const double importChange = double(timer.elapsed());
    timer.restart();
    const auto exported = sale::exportItems(store);
    const double exportTime = double(timer.elapsed());
    if (!exported || exported->bytes != changed)
        qFatal("the export is not the file imported");
    const bool fileTargets = count <= 100000;
    std::printf("%-28s %8d items: %7.0f ms%s\n", "import, all added", count, importAdd,
                judged(importAdd, fileTargets ? 5000 : 0).constData());
    std::printf("%-28s %8d items: %7.0f ms%s\n", "import, all changed", count, importChange,
                judged(importChange, fileTargets ? 5000 : 0).constData());
    std::printf("%-28s %8d items: %7.0f ms%s\n", "export", count, exportTime,
                judged(exportTime, fileTargets ? 2000 : 0).constData());

    {
        const auto items = benchwindows::itemsWindow(store);
        items->show();
        timer.restart();
        if (!items->load())
            qFatal("the items window could not read the catalogue");
        const double load = double(timer.elapsed());
        std::printf("%-28s %8d items: %7.0f ms\n", "items window, reading", count, load);
        auto* search = items->findChild<QLineEdit*>(u"searchBox"_s);
        auto* list = items->findChild<QTableView*>(u"itemTable"_s);
        report("items window, typing", count, typeAndErase(search, list, u"brulee 12"_s));
    }
    {
        const auto find = benchwindows::findWindow(store);
        find->show();
        if (!find->load())
            qFatal("the search could not read the catalogue");
        auto* name = find->findChild<QLineEdit*>(u"nameBox"_s);
        auto* list = find->findChild<QTableView*>(u"itemList"_s);
        report("search by name, typing", count, typeAndErase(name, list, u"creme 12"_s));
    }
    store.close();
    store = {};
    QSqlDatabase::removeDatabase(u"bench"_s);
}

// A figure of /proc/self/status in kB, such as VmHWM or VmRSS.
long statusKb(const QByteArray& field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        qFatal("no /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int measureOpening(const QString& path, const QString& json)
{
    const StoreLocation location = StoreLocation::file(path);
    QSqlDatabase store = StoreConnection::add(location, u"bench"_s);
    if (StoreConnection::open(store, location).isValid())
        qFatal("could not open the store");
    qint64 items = 0;
    {
        QSqlQuery count(store);
        if (!count.exec(u"SELECT count(*) FROM tblitem"_s) || !count.next())
            qFatal("could not count the items");
        items = count.value(0).toLongLong();
    }
    // The register is open and drawn before the items window opens over it, as in the program.
    QTemporaryDir folder;
    const auto registerWindow =
        benchwindows::registerProgramWindow(store, folder.filePath(u"kel.ini"_s));
    registerWindow->show();
    if (!QTest::qWaitForWindowExposed(registerWindow.get()))
        qFatal("the register window was never shown");
    QCoreApplication::processEvents();
    const long before = statusKb("VmHWM");
    double openMs = 0;
    {
        const auto window = benchwindows::itemsWindow(store, registerWindow.get());
        QElapsedTimer timer;
        timer.start();
        if (!window->load())
            qFatal("the items window could not read the catalogue");
        window->show();
        QCoreApplication::processEvents();
        window->findChild<QTableView*>(u"itemTable"_s)->viewport()->repaint();
        openMs = double(timer.nsecsElapsed()) / 1e6;
    }
    QCoreApplication::processEvents();
    const long peak = statusKb("VmHWM");
    const long after = statusKb("VmRSS");
    std::printf("%-28s %8lld items: %7.0f ms%s\n", "items window, opening", items, openMs,
                judged(openMs, 500).constData());
    std::printf("%-28s %8lld items: %7.1f MB before, %7.1f MB open%s\n",
                "items window, peak memory", items, double(before) / 1024, double(peak) / 1024,
                peak > 2 * before ? " (target 2x: MISSED)" : " (target 2x: met)");
    missed = missed || peak > 2 * before;
    std::printf("%-28s %8lld items: %7.1f MB\n", "items window, closed", items,
                double(after) / 1024);
    if (!json.isEmpty()) {
        QFile file(json);
        const QJsonObject figures{{u"platform"_s, QGuiApplication::platformName()},
                                  {u"items"_s, items},
                                  {u"open_ms"_s, openMs},
                                  {u"peak_register_kb"_s, double(before)},
                                  {u"peak_open_kb"_s, double(peak)},
                                  {u"rss_closed_kb"_s, double(after)}};
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(figures).toJson()) < 0)
            qFatal("cannot write %s", qPrintable(json));
    }
    return missed ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if ((args.size() == 3 || (args.size() == 4 && args[3].startsWith(u"--json="_s))) &&
        args[1] == u"--open"_s)
        return measureOpening(args[2], args.size() == 4 ? args[3].mid(7) : QString());
    std::vector<int> sizes;
    for (const QString& arg : QCoreApplication::arguments().mid(1))
        sizes.push_back(arg.toInt());
    if (sizes.empty())
        sizes = {100000, 1000000};
    for (const int size : sizes)
        measure(size);
    return missed ? 1 : 0;
}
