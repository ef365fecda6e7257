// Killing the register in the middle of a sale loses nothing it had saved. A child program
// (crash_child) runs random sales through the real window on one store, with sales paid in part
// by card and refunds of earlier sales between them, and is killed with SIGKILL at a random
// moment, again and again; after every kill a copy of the store is opened afresh, as the register
// would open it after the crash, and checked: it is sound, every action the register had
// finished is there, the action under way is there whole or not at all (a payment with all its
// tenders and its time, a refund with its record, lines, what it took back, tenders and times),
// and the sales add up. The next run's register opens the crashed store itself.
//
// The script of each run and the kill moments follow from a seed. One row uses a fixed seed,
// the other a new one each time, printed; KEL_CRASH_SEED=N runs that row with seed N again
// (the actions repeat exactly; where a kill lands among them depends on timing as well).

#include "support/storefixture.h"
#include "support/testparts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int killsPerSeed = 110;
// The kill lands at a random moment within this time after the window is up.
constexpr int runWindowMs = 120;
// What a split payment or a refund takes at most, about: a kill meant for one lands within it.
constexpr int moneyActionMs = 6;
const QString checkConnection = u"kel-crash-check"_s;

// The catalogue the child rings up from: code, name, price as stored.
struct Item
{
    QString code;
    QString name;
    QString price;
};
const Item catalogue[] = {
    {u"101"_s, u"Bread"_s, u"2.20"_s},  {u"102"_s, u"Milk"_s, u"1.15"_s},
    {u"103"_s, u"Butter"_s, u"2.95"_s}, {u"104"_s, u"Eggs"_s, u"0.10"_s},
    {u"105"_s, u"Apples"_s, u"3.10"_s}, {u"106"_s, u"Coffee"_s, u"7.85"_s},
    {u"107"_s, u"Tea"_s, u"0.35"_s},    {u"108"_s, u"Cocoa"_s, u"12.5"_s},
};

qint64 cents(double amount)
{
    return std::llround(amount * 100);
}

double priceOf(const QString& code)
{
    for (const Item& item : catalogue) {
        if (item.code == code)
            return item.price.toDouble();
    }
    return std::nan("");
}

struct Line
{
    qint64 qty = 0;
    qint64 totalCents = 0;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Transaction
{
    std::optional<qint64> paidCents;
    std::optional<qint64> totalAmountCents;
    std::map<QString, Line> lines;
    std::optional<qint64> changeCents = {};
    // Each tender's amount (tbltender); none for a sale paid in cash alone.
    std::map<QString, qint64> tenders = {};
    // The payment's time is kept (tbltranstime).
    bool paidTime = false;
    // A refund: the sale it takes back from, and how many of each of its lines (by item code).
    std::optional<QString> original = {};
    std::map<QString, qint64> refunded = {};
    friend bool operator==(const Transaction&, const Transaction&) = default;
};

// What the store must hold: transaction number to its record and lines.
using Sales = std::map<QString, Transaction>;

QString describe(const Sales& sales)
{
    QStringList parts;
    for (const auto& [transid, sale] : sales) {
        QStringList lines;
        for (const auto& [code, line] : sale.lines)
            lines << u"%1x%2=%3"_s.arg(code).arg(line.qty).arg(line.totalCents);
        QStringList tenders;
        for (const auto& [tender, amount] : sale.tenders)
            tenders << u"%1=%2"_s.arg(tender).arg(amount);
        QStringList refunded;
        for (const auto& [code, qty] : sale.refunded)
            refunded << u"%1x%2"_s.arg(code).arg(qty);
        parts << u"%1[paid %2 change %3 total %4 %5 tenders %6%7: %8]"_s.arg(transid)
                     .arg(sale.paidCents ? QString::number(*sale.paidCents) : u"-"_s)
                     .arg(sale.changeCents ? QString::number(*sale.changeCents) : u"-"_s)
                     .arg(sale.totalAmountCents ? QString::number(*sale.totalAmountCents) : u"-"_s)
                     .arg(sale.paidTime ? u"timed"_s : u"untimed"_s)
                     .arg(tenders.join(u' '))
                     .arg(sale.original
                              ? u" refund of %1 %2"_s.arg(*sale.original, refunded.join(u' '))
                              : QString())
                     .arg(lines.join(u' '));
    }
    return parts.join(u"; "_s);
}

qint64 sumOfLines(const Transaction& sale)
{
    qint64 sum = 0;
    for (const auto& [itemcode, line] : sale.lines)
        sum += line.totalCents;
    return sum;
}

// What the first `count` of a line's `sold` units are worth, in cents: its total in proportion,
// to the nearest cent, halves up.
qint64 shareOf(qint64 totalCents, qint64 count, qint64 sold)
{
    const qint64 scaled = 2 * totalCents * count;
    return scaled >= 0 ? (scaled + sold) / (2 * sold) : -((-scaled + sold) / (2 * sold));
}

// A refund of the picks ("code:qty,code:qty") of the sale original, saved as number transid:
// each line its share of the original line's total after what earlier refunds took of it, given
// back first to the card up to what the card paid less what earlier refunds gave back to it, the
// rest in cash.
bool applyRefund(Sales& sales, const QString& original, const QString& picks,
                 const QString& transid)
{
    if (!sales.count(original) || sales.count(transid) || !sales[original].paidCents)
        return false;
    const Transaction& sold = sales[original];
    std::map<QString, qint64> before;
    qint64 cardBack = 0;
    for (const auto& [number, sale] : sales) {
        if (sale.original != original)
            continue;
        for (const auto& [code, qty] : sale.refunded)
            before[code] += qty;
        if (const auto card = sale.tenders.find(u"card"_s); card != sale.tenders.end())
            cardBack -= card->second;
    }
    Transaction refund;
    refund.original = original;
    for (const QString& item : picks.split(u',')) {
        const QString code = item.section(u':', 0, 0);
        const qint64 qty = item.section(u':', 1).toLongLong();
        const auto line = sold.lines.find(code);
        if (line == sold.lines.end() || qty < 1 || before[code] + qty > line->second.qty ||
            refund.lines.count(code))
            return false;
        const qint64 amount =
            shareOf(line->second.totalCents, before[code] + qty, line->second.qty) -
            shareOf(line->second.totalCents, before[code], line->second.qty);
        refund.lines[code] = {-qty, -amount};
        refund.refunded[code] = qty;
    }
    const qint64 sum = -sumOfLines(refund);
    refund.paidCents = -sum;
    refund.totalAmountCents = -sum;
    refund.changeCents = 0;
    refund.paidTime = true;
    const auto card = sold.tenders.find(u"card"_s);
    const qint64 cardOpen = card == sold.tenders.end() ? 0 : card->second - cardBack;
    const qint64 toCard = std::min(std::max<qint64>(cardOpen, 0), sum);
    if (toCard > 0)
        refund.tenders[u"card"_s] = -toCard;
    if (sum - toCard > 0)
        refund.tenders[u"cash"_s] = -(sum - toCard);
    sales[transid] = refund;
    return true;
}

// Applies one action the child reported; false for words that name no action the script has.
bool apply(Sales& sales, const QStringList& words)
{
    const QString& verb = words.value(0);
    if (verb == u"refund"_s)
        return words.size() == 4 && applyRefund(sales, words[1], words[2], words[3]);
    if (verb == u"new"_s) {
        if (words.size() != 2 || sales.count(words[1]))
            return false;
        sales[words[1]];
        return true;
    }
    if (words.size() < 3 || !sales.count(words[1]))
        return false;
    Transaction& sale = sales[words[1]];
    const QString& code = words[2];
    if (verb == u"add"_s && words.size() == 4) {
        const qint64 qty = words[3].toLongLong();
        Line& line = sale.lines[code];
        line.qty += qty;
        line.totalCents += cents(double(qty) * priceOf(code));
        return true;
    }
    if (verb == u"edit"_s && words.size() == 4 && sale.lines.count(code)) {
        const qint64 qty = words[3].toLongLong();
        sale.lines[code] = {qty, cents(double(qty) * priceOf(code))};
        return true;
    }
    if (verb == u"del"_s && words.size() == 3)
        return sale.lines.erase(code) == 1;
    if (verb == u"pay"_s && words.size() == 3) {
        sale.paidCents = cents(words[2].toDouble());
        sale.totalAmountCents = sumOfLines(sale);
        sale.changeCents = *sale.paidCents - *sale.totalAmountCents;
        sale.paidTime = true;
        return true;
    }
    // Card and cash together: tbltrans keeps all that was tendered as paid, the change given
    // in cash, and each tender has its row.
    if (verb == u"split"_s && words.size() == 4) {
        const qint64 card = cents(words[2].toDouble());
        const qint64 cash = cents(words[3].toDouble());
        sale.paidCents = card + cash;
        sale.totalAmountCents = sumOfLines(sale);
        sale.changeCents = *sale.paidCents - *sale.totalAmountCents;
        sale.tenders[u"card"_s] = card;
        if (cash > 0)
            sale.tenders[u"cash"_s] = cash;
        sale.paidTime = true;
        return true;
    }
    return false;
}

// What one run of the child said before it died.
struct Report
{
    bool ready = false;
    QList<QStringList> saved;
    std::optional<QStringList> inFlight;
    QString failure;
};

Report parse(const QByteArray& output)
{
    Report report;
    const QList<QByteArray> lines = output.split('\n');
    // The last piece has no line end: it is a line cut short by the kill, or nothing.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        if (line == u"ready"_s) {
            report.ready = true;
        } else if (line.startsWith(u"try "_s)) {
            report.inFlight = line.mid(4).split(u' ');
        } else if (line.startsWith(u"ok "_s)) {
            const QStringList words = line.mid(3).split(u' ');
            // "ok new" carries the number the window chose, "ok refund" adds the refund's own;
            // the other actions repeat their try.
            const bool matches =
                report.inFlight &&
                (words == *report.inFlight ||
                 (words.value(0) == u"new"_s && report.inFlight->value(0) == u"new"_s) ||
                 (words.value(0) == u"refund"_s && words.size() == report.inFlight->size() + 1 &&
                  words.mid(0, report.inFlight->size()) == *report.inFlight));
            if (!matches)
                report.failure = u"ok without its try: "_s + line;
            report.saved << words;
            report.inFlight.reset();
        } else if (line.startsWith(u"fail "_s)) {
            report.failure = line;
        }
    }
    return report;
}

struct Figures
{
    int kills = 0;
    int killedBeforeWindow = 0;
    int savedActions = 0;
    int inFlightFound = 0;
    int inFlightAbsent = 0;
    int integrityChecks = 0;
    int linesChecked = 0;
    int paidChecked = 0;
    int splitsSaved = 0;
    int refundsSaved = 0;
    // A split payment or a refund under way when the kill came, found in the store whole or
    // not at all.
    int moneyInFlightFound = 0;
    int moneyInFlightAbsent = 0;
};

bool isMoney(const QStringList& words)
{
    return words.value(0) == u"split"_s || words.value(0) == u"refund"_s;
}
Figures figures;

// Opens a connection of its own on the store, as the register does after a crash.
class StoreReader
{
public:
    explicit StoreReader(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, checkConnection);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    ~StoreReader()
    {
        QSqlDatabase::database(checkConnection, false).close();
        QSqlDatabase::removeDatabase(checkConnection);
    }
    bool isOpen() const { return m_open; }

    QList<QVariantList> rows(const QString& sql, QString* error)
    {
        QList<QVariantList> result;
        QSqlQuery query(QSqlDatabase::database(checkConnection, false));
        if (!query.exec(sql)) {
            *error = query.lastError().text();
            return result;
        }
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            result << row;
        }
        return result;
    }

private:
    bool m_open = false;
};

std::optional<qint64> centsOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return cents(value.toDouble());
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void killedAtRandom_data();
    void killedAtRandom();
    void cleanupTestCase();

private:
    void checkStore(const QString& path, Sales& sales, const Report& report);
};

void TestCrash::init()
{
    KEL_IN_THIS_PART();
}

void TestCrash::killedAtRandom_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("fixed seed") << quint32(20261222);
    bool given = false;
    quint32 seed = qEnvironmentVariable("KEL_CRASH_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate();
    qInfo("random seed: %u (KEL_CRASH_SEED=%u repeats it)", seed, seed);
    QTest::newRow("random seed") << seed;
}

void TestCrash::killedAtRandom()
{
    QFETCH(quint32, seed);
    const QString child = QCoreApplication::applicationDirPath() + u"/crash_child"_s;
    QVERIFY2(QFile::exists(child), qPrintable(u"no child program at "_s + child));

    StoreFixture store;
    QVERIFY(store.isValid());
    QTemporaryDir checkFolder;
    QVERIFY(checkFolder.isValid());
    {
        StoreReader setup(store.storePath());
        QVERIFY(setup.isOpen());
        for (const Item& item : catalogue) {
            QSqlQuery insert(QSqlDatabase::database(checkConnection, false));
            insert.prepare(u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s);
            insert.addBindValue(item.code);
            insert.addBindValue(item.name);
            insert.addBindValue(item.price);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
    }

    std::mt19937 random(seed);
    Sales sales;
    qint64 readyMs = 300; // how long the child took to show its window last time
    for (int run = 0; run < killsPerSeed; ++run) {
        const quint32 runSeed = random();
        // Now and then the kill lands while the register is still starting.
        const bool beforeWindow = random() % 8 == 0;
        const qint64 delay =
            std::uniform_int_distribution<qint64>(0, beforeWindow ? readyMs : runWindowMs)(random);
        // A split payment or a refund takes a few milliseconds, a small part of a run: in a
        // third of the runs the kill lands within that much after the child says it starts one.
        const bool atMoney = !beforeWindow && random() % 3 == 0;
        const qint64 moneyDelay = std::uniform_int_distribution<qint64>(0, moneyActionMs)(random);

        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(child, {store.folder(), QString::number(runSeed)});
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        QElapsedTimer clock;
        clock.start();
        QByteArray output;
        std::optional<qint64> readyAt;
        std::optional<qint64> moneyAt;
        for (;;) {
            if (!readyAt && output.contains("ready\n"))
                readyAt = clock.elapsed();
            if (atMoney && !moneyAt &&
                (output.contains("try split ") || output.contains("try refund ")))
                moneyAt = clock.elapsed() + moneyDelay;
            // Until one starts, the run goes on for longer than the others.
            const std::optional<qint64> killAt =
                beforeWindow ? std::optional<qint64>(delay)
                : moneyAt    ? moneyAt
                : readyAt    ? std::optional<qint64>(*readyAt + (atMoney ? 4 * runWindowMs : delay))
                             : std::nullopt;
            if (killAt && clock.elapsed() >= *killAt)
                break;
            QVERIFY2(clock.elapsed() < 30000, "the child never showed its window");
            QVERIFY2(
                process.state() == QProcess::Running,
                qPrintable(
                    u"the child ended by itself (run %1, seed %2): %3"_s.arg(run).arg(runSeed).arg(
                        QString::fromUtf8(output + process.readAllStandardOutput()).right(400))));
            const qint64 wait = killAt ? std::max<qint64>(1, *killAt - clock.elapsed()) : 50;
            if (process.waitForReadyRead(int(wait)))
                output += process.readAllStandardOutput();
        }
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        output += process.readAllStandardOutput();
        QVERIFY2(process.exitStatus() == QProcess::CrashExit,
                 qPrintable(u"the child ended with code %1 before the kill (run %2, seed %3): %4"_s
                                .arg(process.exitCode())
                                .arg(run)
                                .arg(runSeed)
                                .arg(QString::fromUtf8(output).right(400))));
        if (readyAt)
            readyMs = *readyAt;

        const Report report = parse(output);
        QVERIFY2(report.failure.isEmpty(),
                 qPrintable(u"run %1 (seed %2): %3"_s.arg(run).arg(runSeed).arg(report.failure)));
        for (const QStringList& words : report.saved)
            QVERIFY2(apply(sales, words), qPrintable(u"unknown action: "_s + words.join(u' ')));
        // The store is checked on a copy of what the kill left, journal and all, so that the
        // next run's register meets the crashed store itself and has to recover it.
        const QString image = checkFolder.filePath(u"kel.mdb"_s);
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(image + suffix);
        QVERIFY(QFile::copy(store.storePath(), image));
        if (QFile::exists(store.storePath() + u"-wal"_s))
            QVERIFY(QFile::copy(store.storePath() + u"-wal"_s, image + u"-wal"_s));
        checkStore(image, sales, report);
        if (QTest::currentTestFailed()) {
            qInfo("run %d of seed %u (child seed %u) failed after these actions:\n%s", run, seed,
                  runSeed, output.constData());
            return;
        }
        ++figures.kills;
        if (!report.ready)
            ++figures.killedBeforeWindow;
        figures.savedActions += int(report.saved.size());
        for (const QStringList& words : report.saved) {
            figures.splitsSaved += words.value(0) == u"split"_s;
            figures.refundsSaved += words.value(0) == u"refund"_s;
        }
    }
}

void TestCrash::checkStore(const QString& path, Sales& sales, const Report& report)
{
    StoreReader reader(path);
    QVERIFY2(reader.isOpen(), "the store does not open after the kill");
    QString error;

    const auto integrity = reader.rows(u"PRAGMA integrity_check"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(integrity.value(0).value(0).toString(), u"ok"_s);
    ++figures.integrityChecks;

    const auto orphans =
        reader.rows(u"SELECT l.transid, l.itemcode FROM tbltrans2 l WHERE NOT EXISTS "
                    "(SELECT 1 FROM tbltrans t WHERE t.transid = l.transid)"_s,
                    &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(orphans.isEmpty(), qPrintable(u"a line without its transaction: "_s +
                                           orphans.value(0).value(0).toString()));

    const auto twice = reader.rows(
        u"SELECT transid, itemcode FROM tbltrans2 GROUP BY transid, itemcode HAVING COUNT(*) > 1"_s,
        &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(twice.isEmpty(),
             qPrintable(u"two lines of code %1 in sale %2"_s.arg(
                 twice.value(0).value(1).toString(), twice.value(0).value(0).toString())));

    // The store as the model sees it.
    Sales stored;
    const auto transactions =
        reader.rows(u"SELECT transid, paid, totalamount, Change FROM tbltrans"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QVariantList& row : transactions) {
        const QString transid = row[0].toString();
        QVERIFY2(!stored.count(transid), qPrintable(u"two records of sale "_s + transid));
        stored[transid] = {centsOf(row[1]), centsOf(row[2]), {}, centsOf(row[3])};
    }
    // A tender, a refund or what it took back without its record counts as a record of its own,
    // which no action made.
    for (const QVariantList& row :
         reader.rows(u"SELECT transid, tender, amount FROM tbltender"_s, &error))
        stored[row[0].toString()].tenders[row[1].toString()] += cents(row[2].toDouble());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QVariantList& row :
         reader.rows(u"SELECT transid FROM tbltranstime WHERE paidat IS NOT NULL"_s, &error)) {
        if (const auto sale = stored.find(row[0].toString()); sale != stored.end())
            sale->second.paidTime = true;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QVariantList& row :
         reader.rows(u"SELECT transid, original FROM tblrefund"_s, &error))
        stored[row[0].toString()].original = row[1].toString();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Which line of its sale each refunded line took back, by that line's item code.
    for (const QVariantList& row :
         reader.rows(u"SELECT r.transid, l.itemcode, r.qty FROM tblrefundline r"
                     " LEFT JOIN tbltrans2 l ON l.rowid = r.line"_s,
                     &error))
        stored[row[0].toString()].refunded[row[1].toString()] += row[2].toLongLong();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto lines =
        reader.rows(u"SELECT transid, itemcode, qty, total FROM tbltrans2"_s, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QVariantList& row : lines) {
        stored[row[0].toString()].lines[row[1].toString()] = {std::llround(row[2].toDouble()),
                                                              cents(row[3].toDouble())};
        ++figures.linesChecked;
    }
    for (const QVariantList& row :
         reader.rows(u"SELECT t.transid, t.totalamount, (SELECT TOTAL(l.total) FROM tbltrans2 l "
                     "WHERE l.transid = t.transid) FROM tbltrans t WHERE t.paid IS NOT NULL"_s,
                     &error)) {
        QVERIFY2(cents(row[1].toDouble()) == cents(row[2].toDouble()),
                 qPrintable(u"sale %1 was paid at %2 but its lines come to %3"_s.arg(
                     row[0].toString(), row[1].toString(), row[2].toString())));
        ++figures.paidChecked;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Every finished action is in the store. The action under way when the kill came may be
    // there or not, but whole or not at all.
    if (stored == sales) {
        if (report.inFlight) {
            ++figures.inFlightAbsent;
            if (isMoney(*report.inFlight))
                ++figures.moneyInFlightAbsent;
        }
        return;
    }
    if (report.inFlight) {
        Sales after = sales;
        bool applies = false;
        if (report.inFlight->value(0) == u"new"_s || report.inFlight->value(0) == u"refund"_s) {
            // The number the window would have shown, or the refund's, is whatever the store
            // gave it.
            for (const auto& [transid, sale] : stored) {
                const QStringList words = *report.inFlight + QStringList{transid};
                if (!sales.count(transid))
                    applies = apply(after, words);
            }
        } else {
            applies = apply(after, *report.inFlight);
        }
        if (applies && stored == after) {
            sales = after;
            ++figures.inFlightFound;
            if (isMoney(*report.inFlight))
                ++figures.moneyInFlightFound;
            return;
        }
    }
    // Only the sales that differ, so the message stays readable.
    Sales savedDiffering;
    Sales storedDiffering;
    for (const Sales* side : {&sales, &stored}) {
        for (const auto& [transid, sale] : *side) {
            const auto inSaved = sales.find(transid);
            const auto inStored = stored.find(transid);
            if (inSaved != sales.end() && inStored != stored.end() &&
                inSaved->second == inStored->second)
                continue;
            if (inSaved != sales.end())
                savedDiffering[transid] = inSaved->second;
            if (inStored != stored.end())
                storedDiffering[transid] = inStored->second;
        }
    }
    QFAIL(qPrintable(
        u"the store does not hold what the window saved%1\n  saved: %2\n  store: %3"_s.arg(
            report.inFlight ? u" (under way: "_s + report.inFlight->join(u' ') + u')' : QString(),
            describe(savedDiffering), describe(storedDiffering))));
}

void TestCrash::cleanupTestCase()
{
    const QString folder = qEnvironmentVariable("KEL_SUMMARY_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // A run in parts counts each part's kills in a file of its own, named after the part.
    const QString part = TestParts::name();
    const QString suffix = part.isEmpty() ? QString() : u", "_s + part;
    QFile file(folder + u"/test_crash%1.txt"_s.arg(
                            QString(suffix).replace(u", "_s, u"-"_s).replace(u' ', u'-')));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const std::pair<const char*, int> lines[] = {
        {"kills survived", figures.kills},
        {"kills while the register was starting", figures.killedBeforeWindow},
        {"saved actions found after kills", figures.savedActions},
        {"actions under way found whole", figures.inFlightFound},
        {"actions under way found absent", figures.inFlightAbsent},
        {"integrity checks ok", figures.integrityChecks},
        {"sale lines checked", figures.linesChecked},
        {"paid sales checked to the cent", figures.paidChecked},
        {"split payments by card and cash saved", figures.splitsSaved},
        {"refunds saved", figures.refundsSaved},
        {"split payments and refunds under way found whole", figures.moneyInFlightFound},
        {"split payments and refunds under way found absent", figures.moneyInFlightAbsent},
    };
    for (const auto& [what, figure] : lines)
        file.write(QByteArray(what) + suffix.toUtf8() + ": " + QByteArray::number(figure) + '\n');
}

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
