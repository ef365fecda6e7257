// The day's takings: the times and sessions sales are kept under, the X and Z figures summed to
// the cent, the Z numbers a killed close leaves, the backups taken at Z, the store tool's report,
// and a store from before sessions brought up to date.

#include "register/registerwindow.h"
#include "sale/daytakings.h"
#include "sale/paidsale.h"
#include "sale/sale.h"
#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/storecheck.h"
#include "store/upgrade.h"
#include "store/zbackups.h"
#include "support/diskfaults.h"
#include "support/localzone.h"
#include "support/messagerecorder.h"
#include "support/programs.h"
#include "support/storefixture.h"
#include "values/clock.h"
#include "values/csv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>

#include <ctime>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using conversions::Currency;

namespace {

Currency amount(const char* text)
{
    return *Currency::fromText(QString::fromLatin1(text));
}

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Runs the clock at a moment for one step.
void at(const QDateTime& moment)
{
    Clock::setSourceForTesting([moment] { return moment.toLocalTime(); });
}

// Opens a sale at one moment, posts one line of the total and pays it at another; gives its
// number.
QString sell(QSqlDatabase db, const QDateTime& openedAt, const QDateTime& paidAt,
             const QString& total, const QString& paid)
{
    at(openedAt);
    const sale::Outcome<QString> opened = sale::openSale(db);
    if (!opened)
        return {};
    const sale::Outcome<QString> posted =
        sale::post(db, {opened.value(), u"T"_s, u"T"_s, u"Test item"_s, u"1"_s, total, u"0"_s});
    if (!posted)
        return {};
    at(paidAt);
    const sale::Outcome<sale::Paid> change =
        sale::pay(db, {opened.value(), paid, conversions::amountFormat(posted.value())});
    return change ? opened.value() : QString();
}

// A day of receipts written straight into the store, as the register's money operations keep
// them, and what the figures of it must add up to.
struct DayLine
{
    QString itemname;
    QString qty;
    QString price;
    QString total;
};

struct Receipt
{
    enum class Kind { Sale, Refund, Void, Open };
    Kind kind = Kind::Sale;
    QString transid;
    QString opened;
    QString paidAt; // also the time a sale was voided
    QList<DayLine> lines;
    QString paid;
    QString change;
    QList<sale::TenderAmount> tenders; // as stored: none for cash alone, negative for a refund
    QString original;                  // a refund's sale; empty for one without the receipt
    QList<int> takesBack;              // a refund's lines: which line of the original each is
    QString reason;                    // a void's
};

struct DrawerMoveRow
{
    QString kind;
    QString amount; // empty for a no-sale
    QString reason;
    QString at;
};

struct Day
{
    QString opened;
    QString openingFloat;
    QList<Receipt> receipts;
    QList<DrawerMoveRow> moves;
};

Day dayOf(const QString& name)
{
    using Kind = Receipt::Kind;
    Day day{u"2026-12-22T08:00:00.000Z"_s, u"50.00"_s, {}, {}};
    const QList<Receipt> cash{
        {Kind::Sale,
         u"1"_s,
         u"2026-12-22T09:00:00.000Z"_s,
         u"2026-12-22T09:01:00.000Z"_s,
         {{u"Bread"_s, u"2"_s, u"2.20"_s, u"4.40"_s}, {u"Milk"_s, u"1"_s, u"1.15"_s, u"1.15"_s}},
         u"10.00"_s,
         u"4.45"_s,
         {},
         {},
         {},
         {}},
        {Kind::Sale,
         u"2"_s,
         u"2026-12-22T10:20:00.000Z"_s,
         u"2026-12-22T10:21:00.000Z"_s,
         {{u"Tea"_s, u"3"_s, u"0.125"_s, u"0.375"_s}},
         u"0.38"_s,
         u"0.00"_s,
         {},
         {},
         {},
         {}},
    };
    day.receipts = cash;
    if (name == u"cash sales alone"_s)
        return day;
    day.receipts << QList<Receipt>{
        {Kind::Sale,
         u"3"_s,
         u"2026-12-22T09:10:00.000Z"_s,
         u"2026-12-22T09:11:00.000Z"_s,
         {{u"Wine"_s, u"1"_s, u"12.50"_s, u"12.50"_s}},
         u"12.50"_s,
         u"0.00"_s,
         {{u"card"_s, u"12.50"_s}},
         {},
         {},
         {}},
        // Voucher, card and cash for 27.40: the change in cash.
        {Kind::Sale,
         u"4"_s,
         u"2026-12-22T09:20:00.000Z"_s,
         u"2026-12-22T09:22:00.000Z"_s,
         {{u"Cheese"_s, u"2"_s, u"8.70"_s, u"17.40"_s},
          {u"Coffee"_s, u"1"_s, u"10.00"_s, u"10.00"_s}},
         u"30.00"_s,
         u"2.60"_s,
         {{u"voucher"_s, u"10.00"_s}, {u"card"_s, u"10.00"_s}, {u"cash"_s, u"10.00"_s}},
         {},
         {},
         {}},
        // A shop's own tender.
        {Kind::Sale,
         u"5"_s,
         u"2026-12-22T09:30:00.000Z"_s,
         u"2026-12-22T09:31:00.000Z"_s,
         {{u"Cake"_s, u"1"_s, u"4.00"_s, u"4.00"_s}},
         u"4.00"_s,
         u"0.00"_s,
         {{u"Cheque"_s, u"4.00"_s}},
         {},
         {},
         {}},
        // A cheese and the coffee of sale 4 back: card first, the rest in cash.
        {Kind::Refund,
         u"6"_s,
         u"2026-12-22T11:00:00.000Z"_s,
         u"2026-12-22T11:00:30.000Z"_s,
         {{u"Cheese"_s, u"-1"_s, u"8.70"_s, u"-8.70"_s},
          {u"Coffee"_s, u"-1"_s, u"10.00"_s, u"-10.00"_s}},
         u"-18.70"_s,
         u"0.00"_s,
         {{u"card"_s, u"-10.00"_s}, {u"cash"_s, u"-8.70"_s}},
         u"4"_s,
         {0, 1},
         {}},
        // Without the receipt, and without tender rows: cash alone, as its record says.
        {Kind::Refund,
         u"7"_s,
         u"2026-12-22T11:10:00.000Z"_s,
         u"2026-12-22T11:10:20.000Z"_s,
         {{u"Milk"_s, u"-1"_s, u"1.15"_s, u"-1.15"_s}},
         u"-1.15"_s,
         u"0.00"_s,
         {},
         {},
         {},
         {}},
        {Kind::Void,
         u"8"_s,
         u"2026-12-22T12:00:00.000Z"_s,
         u"2026-12-22T12:05:00.000Z"_s,
         {{u"Bread"_s, u"3"_s, u"2.20"_s, u"6.60"_s}},
         {},
         {},
         {},
         {},
         {},
         u"wrong basket"_s},
        {Kind::Open,
         u"9"_s,
         u"2026-12-22T12:30:00.000Z"_s,
         {},
         {{u"Tea"_s, u"1"_s, u"3.25"_s, u"3.25"_s}},
         {},
         {},
         {},
         {},
         {},
         {}},
    };
    day.moves = {
        {u"nosale"_s, {}, u"change for a customer"_s, u"2026-12-22T10:00:00.000Z"_s},
        {u"paidin"_s, u"20.00"_s, u"change from the bank"_s, u"2026-12-22T10:30:00.000Z"_s},
        {u"paidout"_s, u"7.35"_s, u"window cleaner"_s, u"2026-12-22T11:30:00.000Z"_s},
    };
    return day;
}

// The total a receipt shows: the sum of its lines, in the amount format.
QString saleTotal(const Receipt& receipt)
{
    Currency sum;
    for (const DayLine& line : receipt.lines)
        sum = *sum.plus(*Currency::fromText(line.total));
    return conversions::amountFormat(sum.toText());
}

// Writes the day into the store with bound values, in an open session of its own; gives the
// session's number, 0 when a write failed.
qint64 writeDay(StoreFixture& store, const Day& day)
{
    using Kind = Receipt::Kind;
    if (!store.exec(u"INSERT INTO tblsession (opened, openingfloat) VALUES (?, ?)"_s,
                    {day.opened, day.openingFloat}))
        return 0;
    const qint64 session =
        store.value(u"SELECT session FROM tblsession WHERE closed IS NULL"_s).toLongLong();
    QHash<QString, QList<qint64>> places;
    for (const Receipt& receipt : day.receipts) {
        const bool paid = receipt.kind == Kind::Sale || receipt.kind == Kind::Refund;
        const bool written =
            (paid
                 ? store.exec(u"INSERT INTO tbltrans (transid, paid, Change, totalamount)"
                              " VALUES (?, ?, ?, ?)"_s,
                              {receipt.transid, receipt.paid, receipt.change, saleTotal(receipt)})
                 : store.exec(u"INSERT INTO tbltrans (transid) VALUES (?)"_s, {receipt.transid})) &&
            store.exec(u"INSERT INTO tbltranstime (transid, session, openedat, paidat)"
                       " VALUES (?, ?, ?, ?)"_s,
                       {receipt.transid, session, receipt.opened,
                        paid ? QVariant(receipt.paidAt) : QVariant()});
        if (!written)
            return 0;
        for (const DayLine& line : receipt.lines) {
            if (!store.exec(
                    u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total)"
                    " VALUES (?, ?, ?, ?, ?, ?)"_s,
                    {receipt.transid, line.itemname, line.itemname, line.qty, line.price,
                     line.total}))
                return 0;
            places[receipt.transid]
                << store.value(u"SELECT max(%1) FROM tbltrans2"_s.arg(StoreFixture::storeOrder()))
                       .toLongLong();
        }
        for (const sale::TenderAmount& tender : receipt.tenders) {
            if (!store.exec(u"INSERT INTO tbltender (transid, tender, amount) VALUES (?, ?, ?)"_s,
                            {receipt.transid, tender.tender, tender.amount}))
                return 0;
        }
        if (receipt.kind == Kind::Refund) {
            if (!store.exec(u"INSERT INTO tblrefund (transid, original) VALUES (?, ?)"_s,
                            {receipt.transid,
                             receipt.original.isEmpty() ? QVariant() : QVariant(receipt.original)}))
                return 0;
            for (qsizetype i = 0; i < receipt.takesBack.size(); ++i) {
                if (!store.exec(
                        u"INSERT INTO tblrefundline (transid, line, qty) VALUES (?, ?, ?)"_s,
                        {receipt.transid,
                         places.value(receipt.original).value(receipt.takesBack[i]),
                         -receipt.lines[i].qty.toLongLong()}))
                    return 0;
            }
        }
        if (receipt.kind == Kind::Void &&
            !store.exec(u"INSERT INTO tblvoid (transid, session, voidedat, reason)"
                        " VALUES (?, ?, ?, ?)"_s,
                        {receipt.transid, session, receipt.paidAt, receipt.reason}))
            return 0;
    }
    for (const DrawerMoveRow& move : day.moves) {
        if (!store.exec(u"INSERT INTO tbldrawer (session, kind, amount, reason, movedat)"
                        " VALUES (?, ?, ?, ?, ?)"_s,
                        {session, move.kind,
                         move.amount.isEmpty() ? QVariant() : QVariant(move.amount), move.reason,
                         move.at}))
            return 0;
    }
    return session;
}

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QStringList& arguments)
{
    const ToolOutput tool = runStoreTool(arguments, 30000);
    return {tool.finished ? tool.exitCode : -1, tool.out, tool.err};
}

} // namespace

class TestTakings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void dayThroughMidnightAndClockChange();
    void hoursAndDaysOfSales_data();
    void hoursAndDaysOfSales();
    void zReportWithOpenSales();
    void dayOfEveryKindOfRecord_data();
    void dayOfEveryKindOfRecord();
    void closeKilledLeavesTheDayWholeOrOpen();
    void backupAtZIsCheckedAndTheLastThirtyKept();
    void backupAtZLiesBesideTheStoreALinkLeadsTo();
    void backupAtZKeepsTheRegistersHoldOnTheStore();
    void closeOfTheDayWritesItsBackup();
    void backupAtZOnAFailingDisk_data();
    void backupAtZOnAFailingDisk();
    void closeOnAReplacedStoreIsRefused();
    void zBackupsLeftUndoneByACrash();
    void storeToolReports();
    void storeFromBeforeSessionsIsUpgraded();
};

void TestTakings::cleanup()
{
    Clock::setSourceForTesting({});
    StoreUpgrade::setStepsForTesting({});
}

// Berlin's clocks go back from 03:00 to 02:00 on 25 October 2026, at 01:00 UTC: the local hour
// from 02:00 comes twice. The zone is set through TZ for this test alone (the others run in UTC).
void TestTakings::dayThroughMidnightAndClockChange()
{
    LocalZone zone("Europe/Berlin");
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();

    struct Paid
    {
        const char* opened;
        const char* paidAt;
        const char* total;
        const char* paid;
    };
    const Paid day[] = {
        {"2026-10-24T21:10:00Z", "2026-10-24T21:15:00Z", "12.50", "20.00"}, // 23:15 CEST
        {"2026-10-24T21:58:00Z", "2026-10-24T22:10:00Z", "9.99", "10.00"},  // 00:10 CEST
        {"2026-10-25T00:19:00Z", "2026-10-25T00:20:00Z", "0.10", "0.10"},   // 02:20 CEST
        {"2026-10-25T00:39:00Z", "2026-10-25T00:40:00Z", "0.20", "1.00"},   // 02:40 CEST
        {"2026-10-25T01:19:00Z", "2026-10-25T01:20:00Z", "0.30", "0.30"},   // 02:20 CET
        {"2026-10-25T02:04:00Z", "2026-10-25T02:05:00Z", "1.00", "5.00"},   // 03:05 CET
    };
    QStringList numbers;
    for (const Paid& sale : day) {
        numbers << sell(db, utc(sale.opened), utc(sale.paidAt), QString::fromLatin1(sale.total),
                        QString::fromLatin1(sale.paid));
        QVERIFY(!numbers.last().isEmpty());
    }
    at(utc("2026-10-25T01:30:00Z"));
    const sale::Outcome<QString> open = sale::openSale(db);
    QVERIFY(open);

    // The store keeps UTC, whatever the zone.
    QCOMPARE(store.value(u"SELECT paidat FROM tbltranstime WHERE transid = ?"_s, {numbers[4]}),
             QVariant(u"2026-10-25T01:20:00.000Z"_s));

    const sale::Outcome<sale::Takings> x = sale::takingsOfSession(db);
    QVERIFY(x);
    QCOMPARE(x->session, std::optional<qint64>(1));
    QCOMPARE(x->paidSales, 6);
    // 10.00 paid against 9.99 leaves a change just below 0.01 in the record; it counts as 0.01.
    QCOMPARE(x->takings, amount("24.09"));
    QCOMPARE(x->cashReceived, amount("36.40"));
    QCOMPARE(x->changeGiven, amount("12.31"));
    QCOMPARE(x->expectedInDrawer, amount("24.09"));
    QCOMPARE(x->openSales.size(), 1);
    QCOMPARE(x->openSales.first().transid, open.value());

    // Midnight starts no new hour list of its own, and the repeated hour is two hours.
    QList<QDateTime> starts;
    QList<Currency> perHour;
    Currency sum;
    for (const sale::HourTakings& hour : x->perHour) {
        starts << hour.start;
        perHour << hour.takings;
        sum = *sum.plus(hour.takings);
    }
    QCOMPARE(starts, (QList<QDateTime>{utc("2026-10-24T21:00:00Z"), utc("2026-10-24T22:00:00Z"),
                                       utc("2026-10-25T00:00:00Z"), utc("2026-10-25T01:00:00Z"),
                                       utc("2026-10-25T02:00:00Z")}));
    QCOMPARE(perHour, (QList<Currency>{amount("12.50"), amount("9.99"), amount("0.30"),
                                       amount("0.30"), amount("1.00")}));
    QCOMPARE(sum, x->takings);
    QCOMPARE(sale::hourLabel(starts[2], true), u"02:00-03:00 CEST"_s);
    QCOMPARE(sale::hourLabel(starts[3], true), u"02:00-03:00 CET"_s);
    QCOMPARE(sale::hourLabel(starts[1], false), u"00:00-01:00"_s);

    // Local days: the 25th begins at 22:00 UTC on the 24th.
    const sale::Outcome<sale::Takings> first =
        sale::takingsBetween(db, QDate(2026, 10, 24), QDate(2026, 10, 24));
    const sale::Outcome<sale::Takings> second =
        sale::takingsBetween(db, QDate(2026, 10, 25), QDate(2026, 10, 25));
    QVERIFY(first && second);
    QCOMPARE(first->paidSales, 1);
    QCOMPARE(first->takings, amount("12.50"));
    QCOMPARE(second->paidSales, 5);
    QCOMPARE(second->takings, amount("11.59"));
    QCOMPARE(second->openSales.size(), 1);
}

void TestTakings::hoursAndDaysOfSales_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QStringList>("sales"); // "paid-at total", each opened a minute before
    QTest::addColumn<bool>("asReals");      // another program wrote the amounts as real numbers
    QTest::addColumn<QStringList>("hours"); // "start sales takings"
    QTest::addColumn<QString>("takings");
    QTest::addColumn<QList<int>>("perDay"); // paid sales of 22 and of 23 December, local days

    QTest::newRow("milliseconds, two quarters of one hour")
        << QByteArray("UTC")
        << QStringList{u"2026-12-22T09:05:10.250Z 2.20"_s, u"2026-12-22T09:35:20.750Z 1.00"_s}
        << false << QStringList{u"2026-12-22T09:00:00.000Z 2 3.2"_s} << u"3.2"_s
        << QList<int>{2, 0};
    // 10:50 and 11:05 in a zone 5:45 ahead of UTC: one UTC half hour, two local hours.
    QTest::newRow("a zone 45 minutes off the hour")
        << QByteArray("Asia/Kathmandu")
        << QStringList{u"2026-12-22T05:05:00.000Z 2.20"_s, u"2026-12-22T05:20:00.000Z 1.00"_s}
        << false
        << QStringList{u"2026-12-22T04:15:00.000Z 1 2.2"_s, u"2026-12-22T05:15:00.000Z 1 1"_s}
        << u"3.2"_s << QList<int>{2, 0};
    QTest::newRow("paid at midnight")
        << QByteArray("UTC") << QStringList{u"2026-12-23T00:00:00.000Z 3.00"_s} << false
        << QStringList{u"2026-12-23T00:00:00.000Z 1 3"_s} << u"3"_s << QList<int>{0, 1};
    QTest::newRow("amounts kept as real numbers")
        << QByteArray("UTC")
        << QStringList{u"2026-12-22T10:00:00.000Z 1.15"_s, u"2026-12-22T10:20:00.000Z 0.57"_s}
        << true << QStringList{u"2026-12-22T10:00:00.000Z 2 1.72"_s} << u"1.72"_s
        << QList<int>{2, 0};
}

// How the paid sales fall into the local hours and days, each counted once and at its amount.
void TestTakings::hoursAndDaysOfSales()
{
    QFETCH(QByteArray, zone);
    QFETCH(QStringList, sales);
    QFETCH(bool, asReals);
    QFETCH(QStringList, hours);
    QFETCH(QString, takings);
    QFETCH(QList<int>, perDay);
    LocalZone local(zone);
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    for (const QString& sale : sales) {
        const QDateTime paidAt = QDateTime::fromString(sale.section(u' ', 0, 0), Qt::ISODateWithMs);
        const QString total = sale.section(u' ', 1);
        QVERIFY(!sell(db, paidAt.addSecs(-60), paidAt, total, total).isEmpty());
    }
    if (asReals)
        QVERIFY(store.exec(u"UPDATE tbltrans SET paid = CAST(paid AS REAL),"
                           " totalamount = CAST(totalamount AS REAL)"_s));

    const sale::Outcome<sale::Takings> x = sale::takingsOfSession(db);
    QVERIFY(x);
    QStringList shown;
    for (const sale::HourTakings& hour : x->perHour)
        shown << u"%1 %2 %3"_s.arg(hour.start.toUTC().toString(Qt::ISODateWithMs))
                     .arg(hour.sales)
                     .arg(hour.takings.toText());
    QCOMPARE(shown, hours);
    QCOMPARE(x->takings.toText(), takings);
    QList<int> counted;
    for (const QDate day : {QDate(2026, 12, 22), QDate(2026, 12, 23)}) {
        const sale::Outcome<sale::Takings> ofDay = sale::takingsBetween(db, day, day);
        QVERIFY(ofDay);
        counted << ofDay->paidSales;
    }
    QCOMPARE(counted, perDay);
}

void TestTakings::zReportWithOpenSales()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    QVERIFY(store.addItem(u"4001"_s, u"Bread"_s, u"2.20"_s));

    at(utc("2026-12-22T08:00:00Z"));
    for (const QString& text : {u"fifty"_s, u"-5.00"_s}) {
        const sale::Outcome<sale::Done> badFloat = sale::setOpeningFloat(db, text);
        QVERIFY2(!badFloat, qPrintable(text));
        QCOMPARE(badFloat.refusal().reason, sale::Refusal::Reason::BadAmount);
    }
    QCOMPARE(store.value(u"SELECT count(*) FROM tblsession"_s).toInt(), 0);
    QVERIFY(sale::setOpeningFloat(db, u"50.00"_s));
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    const QString first = sell(db, t, t.addSecs(60), u"12.50"_s, u"20.00"_s);
    QVERIFY(!first.isEmpty());
    const qint64 firstLine =
        store.value(u"SELECT rowid FROM tbltrans2 WHERE transid = ?"_s, {first}).toLongLong();
    at(t.addSecs(120));
    const sale::Outcome<QString> open = sale::openSale(db);
    QVERIFY(open);
    QVERIFY(sale::post(
        db, {open.value(), u"4001"_s, u"4001"_s, u"Bread"_s, u"1"_s, u"2.20"_s, u"0"_s}));
    const qint64 line =
        store.value(u"SELECT rowid FROM tbltrans2 WHERE transid = ?"_s, {open.value()})
            .toLongLong();
    QVERIFY(!sell(db, t.addSecs(180), t.addSecs(240), u"2.20"_s, u"5.00"_s).isEmpty());

    at(t.addSecs(3600));
    for (const QString& text : {u""_s, u"-5.00"_s}) {
        const sale::Outcome<sale::Takings> badCount = sale::closeDay(db, text);
        QVERIFY2(!badCount, qPrintable(text));
        QCOMPARE(badCount.refusal().reason, sale::Refusal::Reason::BadAmount);
    }
    QCOMPARE(store.value(u"SELECT count(*) FROM tblsession WHERE closed IS NULL"_s).toInt(), 1);
    const sale::Outcome<sale::Takings> z = sale::closeDay(db, u"64.00"_s);
    QVERIFY(z);
    QCOMPARE(z->znumber, std::optional<qint64>(1));
    QCOMPARE(z->paidSales, 2);
    QCOMPARE(z->takings, amount("14.70"));
    QCOMPARE(z->openingFloat, amount("50.00"));
    QCOMPARE(z->expectedInDrawer, amount("64.70"));
    QCOMPARE(z->cashCounted, std::optional<Currency>(amount("64.00")));
    QCOMPARE(z->difference, std::optional<Currency>(amount("-0.70")));
    QCOMPARE(z->openSales.size(), 1);
    QCOMPARE(z->openSales.first().transid, open.value());
    QCOMPARE(z->openSales.first().opened, t.addSecs(120));
    QCOMPARE(z->openSales.first().carriedTo, std::optional<qint64>(2));
    QCOMPARE(z->closed, t.addSecs(3600));

    // The closed day's paid sales keep what they were closed with.
    QVERIFY(
        !sale::post(db, {first, u"4001"_s, u"4001"_s, u"Bread"_s, u"1"_s, u"2.20"_s, u"12.50"_s}));
    QVERIFY(!sale::deleteLine(db, first, {u"Test item"_s, firstLine}, u"12.50"_s));
    const sale::Outcome<sale::Paid> again = sale::pay(db, {first, u"1.00"_s, u"0"_s});
    QVERIFY(!again);
    QVERIFY2(again.refusal().message.contains(u"closed day"_s),
             qPrintable(again.refusal().message));
    QCOMPARE(store.rows(u"SELECT paid, totalamount FROM tbltrans WHERE transid = ?"_s, {first}),
             (QList<QVariantList>{{u"20.00"_s, u"12.50"_s}}));
    // Whichever program tries: the store itself refuses to add, change or remove their lines.
    for (const auto& [statement, values] : std::initializer_list<std::pair<QString, QVariantList>>{
             {u"INSERT INTO tbltrans2 VALUES (?, '4001', 'Bread', '1', '2.20', 2.2)"_s, {first}},
             {u"UPDATE tbltrans2 SET qty = '2', total = 25 WHERE rowid = ?"_s, {firstLine}},
             {u"DELETE FROM tbltrans2 WHERE rowid = ?"_s, {firstLine}}}) {
        QSqlQuery change(db);
        QVERIFY(change.prepare(statement));
        for (const QVariant& value : values)
            change.addBindValue(value);
        QVERIFY2(!change.exec(), qPrintable(statement));
        QVERIFY2(change.lastError().text().contains(u"closed day"_s),
                 qPrintable(change.lastError().text()));
    }
    QCOMPARE(store.rows(u"SELECT qty, total FROM tbltrans2 WHERE transid = ?"_s, {first}),
             (QList<QVariantList>{{u"1"_s, 12.5}}));

    // The sale left open went on into the next session, opened by the close with no float:
    // it is changed and paid there, and counts in that day's takings.
    const sale::Outcome<sale::Takings> next = sale::takingsOfSession(db);
    QVERIFY(next);
    QCOMPARE(next->session, std::optional<qint64>(2));
    QCOMPARE(next->opened, t.addSecs(3600));
    QCOMPARE(next->openingFloat, Currency());
    QCOMPARE(next->openSales.size(), 1);
    QVERIFY(!next->openSales.first().carriedTo);
    at(t.addSecs(7200));
    QVERIFY(sale::changeLine(
        db, {open.value(), u"Bread"_s, line, u"3"_s, u"2.20"_s, u"2.20"_s, u"6.60"_s, u"2.20"_s}));
    const sale::Outcome<sale::Paid> change = sale::pay(db, {open.value(), u"10.00"_s, u"6.60"_s});
    QVERIFY(change);
    QCOMPARE(change->change, u"3.40"_s);
    // The time handed back is the one the sale is filed under, which a copy of its receipt shows.
    QCOMPARE(change->at, t.addSecs(7200));
    const sale::Outcome<QDateTime> filed = sale::paymentTime(db, open.value());
    QVERIFY(filed);
    QCOMPARE(change->at, filed.value());
    QVERIFY(!sell(db, t.addSecs(7260), t.addSecs(7320), u"1.00"_s, u"1.00"_s).isEmpty());
    const sale::Outcome<sale::Takings> z2 = sale::closeDay(db, u"7.60"_s);
    QVERIFY(z2);
    QCOMPARE(z2->znumber, std::optional<qint64>(2));
    QCOMPARE(z2->session, std::optional<qint64>(2));
    QCOMPARE(z2->paidSales, 2);
    QCOMPARE(z2->takings, amount("7.60"));
    QCOMPARE(z2->cashReceived, amount("11.00"));
    QCOMPARE(z2->changeGiven, amount("3.40"));
    QCOMPARE(z2->difference, std::optional<Currency>(Currency()));
    QVERIFY(z2->openSales.isEmpty());

    // A close with no sale open opens no session: the next sale does, and the day stays empty
    // until then.
    const sale::Outcome<sale::Takings> between = sale::takingsOfSession(db);
    QVERIFY(between);
    QVERIFY(!between->session);
    const sale::Outcome<sale::Takings> nothingOpen = sale::closeDay(db, u"0"_s);
    QVERIFY(!nothingOpen);
    QCOMPARE(nothingOpen.refusal().reason, sale::Refusal::Reason::NoSessionOpen);
    // The first Z reads as it was closed, its open sale listed, though it was paid since.
    const sale::Outcome<sale::Takings> z1 = sale::takingsOfZ(db, 1);
    QVERIFY(z1);
    QCOMPARE(sale::reportLines(z1.value()), sale::reportLines(z.value()));
    const QJsonObject json = QJsonDocument::fromJson(sale::reportJson(z1.value())).object();
    const QJsonObject listed = json[u"open_sales"_s].toArray().at(0).toObject();
    QCOMPARE(listed[u"transid"_s].toString(), open.value());
    QCOMPARE(listed[u"carried_to"_s].toInt(), 2);
}

void TestTakings::dayOfEveryKindOfRecord_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("scope");
    for (const QString& day : {u"every kind of record"_s, u"cash sales alone"_s}) {
        for (const QString& scope : {u"takings so far"_s, u"Z report"_s, u"range of dates"_s})
            QTest::newRow(qPrintable(day + u", "_s + scope)) << day << scope;
    }
}

// A day of cash, card, split and shop-tender sales, a refund by card and cash of one of them and
// one without its receipt, a void, a sale left open, a no-sale and cash paid in and out: every
// figure is, to the cent, the sum of the receipts and moves that make it, whether read as the
// takings so far, as the Z report that closes the day, or for the day's dates. A day of cash
// sales alone reads as it always did.
void TestTakings::dayOfEveryKindOfRecord()
{
    using Kind = Receipt::Kind;
    QFETCH(QString, day);
    QFETCH(QString, scope);
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const Day receipts = dayOf(day);
    const qint64 session = writeDay(store, receipts);
    QVERIFY(session > 0);

    // The sums of the receipts, as a bookkeeper adds them up.
    const auto sum = [](const QList<Currency>& amounts) {
        Currency total;
        for (const Currency a : amounts)
            total = *total.plus(a);
        return total;
    };
    const auto money = [](const QString& text) { return *Currency::fromText(text); };
    const auto negated = [](Currency a) { return *Currency().minus(a); };
    QList<Currency> totals, cashIn, change, refunded, cashBack, voided;
    QMap<QString, Currency> byTender, backByTender;
    QStringList voids, open;
    qint64 sales = 0, refunds = 0;
    for (const Receipt& receipt : receipts.receipts) {
        const Currency total = money(saleTotal(receipt));
        switch (receipt.kind) {
        case Kind::Sale:
            ++sales;
            totals << total;
            change << money(receipt.change);
            if (receipt.tenders.isEmpty())
                cashIn << money(receipt.paid);
            for (const sale::TenderAmount& tender : receipt.tenders) {
                if (tender.tender == u"cash"_s)
                    cashIn << money(tender.amount);
                else
                    byTender[tender.tender] = *byTender[tender.tender].plus(money(tender.amount));
            }
            break;
        case Kind::Refund:
            ++refunds;
            refunded << negated(total);
            if (receipt.tenders.isEmpty())
                cashBack << negated(money(receipt.paid));
            for (const sale::TenderAmount& tender : receipt.tenders) {
                if (tender.tender == u"cash"_s)
                    cashBack << negated(money(tender.amount));
                else
                    backByTender[tender.tender] =
                        *backByTender[tender.tender].plus(negated(money(tender.amount)));
            }
            break;
        case Kind::Void:
            voids << receipt.transid;
            voided << total;
            break;
        case Kind::Open:
            open << receipt.transid;
            break;
        }
    }
    QList<Currency> paidIn, paidOut;
    qint64 noSales = 0;
    for (const DrawerMoveRow& move : receipts.moves) {
        if (move.kind == u"nosale"_s)
            ++noSales;
        else
            (move.kind == u"paidin"_s ? paidIn : paidOut) << money(move.amount);
    }
    const Currency takings = sum(totals);
    const Currency cashKept = *sum(cashIn).minus(sum(change));
    const Currency expected = *money(receipts.openingFloat)
                                   .plus(sum(cashIn))
                                   ->minus(sum(change))
                                   ->minus(sum(cashBack))
                                   ->plus(sum(paidIn))
                                   ->minus(sum(paidOut));

    sale::Outcome<sale::Takings> figures = sale::Takings{};
    if (scope == u"takings so far"_s) {
        figures = sale::takingsOfSession(db);
    } else if (scope == u"Z report"_s) {
        at(utc("2026-12-22T18:00:00Z"));
        const sale::Outcome<sale::Takings> closed = sale::closeDay(db, u"70.00"_s);
        QVERIFY2(closed, closed ? "" : qPrintable(closed.refusal().message));
        figures = sale::takingsOfZ(db, 1);
        QVERIFY(figures);
        QCOMPARE(sale::reportLines(*figures), sale::reportLines(*closed));
        QCOMPARE(figures->cashCounted, std::optional<Currency>(amount("70.00")));
        QCOMPARE(figures->difference, amount("70.00").minus(expected));
        // The close carries the sale left open into the next day, never the voided one.
        QStringList carried;
        for (const QVariantList& row : store.rows(u"SELECT transid FROM tblcarryover"_s))
            carried << row.value(0).toString();
        QCOMPARE(carried, open);
        const sale::Outcome<sale::Takings> next = sale::takingsOfSession(db);
        QVERIFY(next);
        QStringList stillOpen;
        for (const sale::OpenSale& sale : next->openSales)
            stillOpen << sale.transid;
        QCOMPARE(stillOpen, open);
        QVERIFY(next->voids.isEmpty());
        QCOMPARE(next->paidSales, 0);
    } else {
        figures = sale::takingsBetween(db, QDate(2026, 12, 22), QDate(2026, 12, 22));
    }
    QVERIFY2(figures, figures ? "" : qPrintable(figures.refusal().message));
    const sale::Takings& x = *figures;

    QCOMPARE(x.paidSales, sales);
    QCOMPARE(x.takings, takings);
    QCOMPARE(x.cashReceived, sum(cashIn));
    QCOMPARE(x.changeGiven, sum(change));
    QList<sale::TenderTakings> tenders{{u"cash"_s, cashKept}};
    for (const QString& tender : {u"card"_s, u"voucher"_s, u"Cheque"_s}) {
        if (byTender.contains(tender))
            tenders << sale::TenderTakings{tender, byTender.value(tender)};
    }
    QCOMPARE(x.tenders, tenders);
    QList<sale::TenderTakings> back{{u"cash"_s, sum(cashBack)}};
    for (auto tender = backByTender.cbegin(); tender != backByTender.cend(); ++tender)
        back << sale::TenderTakings{tender.key(), tender.value()};
    QCOMPARE(x.refundTenders, back);
    QCOMPARE(x.refundCount, refunds);
    QCOMPARE(x.refundValue, sum(refunded));
    QCOMPARE(x.cashRefunded, sum(cashBack));
    QCOMPARE(x.netTakings, *takings.minus(sum(refunded)));
    QStringList voidsListed;
    QList<Currency> voidValues;
    for (const sale::VoidedSale& sale : x.voids) {
        voidsListed << sale.transid;
        voidValues << sale.value;
    }
    QCOMPARE(voidsListed, voids);
    QCOMPARE(voidValues, voided);
    QCOMPARE(x.voidValue, sum(voided));
    QStringList openListed;
    for (const sale::OpenSale& sale : x.openSales)
        openListed << sale.transid;
    QCOMPARE(openListed, open);
    QCOMPARE(x.noSales, noSales);
    QCOMPARE(x.paidIn, sum(paidIn));
    QCOMPARE(x.paidOut, sum(paidOut));
    QStringList moves;
    for (const sale::CashMove& move : x.cashMoves)
        moves << u"%1 %2 %3 %4"_s.arg(
            move.kind == sale::DrawerMoveKind::PaidIn ? u"paidin"_s : u"paidout"_s,
            move.amount.toText(), move.at.toString(Qt::ISODateWithMs), move.reason);
    QStringList written;
    for (const DrawerMoveRow& move : receipts.moves) {
        if (move.kind != u"nosale"_s)
            written << u"%1 %2 %3 %4"_s.arg(move.kind, money(move.amount).toText(), move.at,
                                            move.reason);
    }
    QCOMPARE(moves, written);
    if (scope != u"range of dates"_s) {
        QCOMPARE(x.openingFloat, money(receipts.openingFloat));
        QCOMPARE(x.expectedInDrawer, expected);
    }
    // The figures agree among themselves: the tenders make the takings, the refunds' tenders
    // what they gave back, and the hours the takings.
    QList<Currency> tendered, givenBack, hours;
    for (const sale::TenderTakings& tender : x.tenders)
        tendered << tender.amount;
    for (const sale::TenderTakings& tender : x.refundTenders)
        givenBack << tender.amount;
    for (const sale::HourTakings& hour : x.perHour)
        hours << hour.takings;
    QCOMPARE(sum(tendered), x.takings);
    QCOMPARE(sum(givenBack), x.refundValue);
    QCOMPARE(sum(hours), x.takings);

    // The report shows each, and JSON names each with its key.
    QStringList labels, headings;
    for (const sale::ReportRow& row : sale::reportRows(x)) {
        if (row.kind == sale::ReportRow::Kind::Figure)
            labels << row.text;
        else if (row.kind == sale::ReportRow::Kind::Heading)
            headings << row.text;
    }
    const QJsonObject json = QJsonDocument::fromJson(sale::reportJson(x)).object();
    QCOMPARE(json[u"net_takings"_s].toString(), sale::reportAmount(x.netTakings));
    QCOMPARE(json[u"expected_in_drawer"_s].toString(), sale::reportAmount(x.expectedInDrawer));
    QCOMPARE(json[u"no_sales"_s].toInt(), noSales);
    QCOMPARE(json[u"paid_in"_s].toString(), sale::reportAmount(sum(paidIn)));
    QCOMPARE(json[u"paid_out"_s].toString(), sale::reportAmount(sum(paidOut)));
    QCOMPARE(json[u"tenders"_s].toObject()[u"cash"_s].toString(), sale::reportAmount(cashKept));
    QCOMPARE(json[u"tenders"_s].toObject().size(), tenders.size());
    const QJsonObject refundsJson = json[u"refunds"_s].toObject();
    QCOMPARE(refundsJson[u"count"_s].toInt(), refunds);
    QCOMPARE(refundsJson[u"value"_s].toString(), sale::reportAmount(sum(refunded)));
    QCOMPARE(refundsJson[u"tenders"_s].toObject()[u"cash"_s].toString(),
             sale::reportAmount(sum(cashBack)));
    const QJsonObject voidsJson = json[u"voids"_s].toObject();
    QCOMPARE(voidsJson[u"count"_s].toInt(), voids.size());
    QCOMPARE(voidsJson[u"value"_s].toString(), sale::reportAmount(sum(voided)));
    QCOMPARE(voidsJson[u"sales"_s].toArray().size(), voids.size());
    QCOMPARE(json[u"cash_moves"_s].toArray().size(), written.size());
    const QByteArray csv = sale::reportCsv(x);

    if (day == u"cash sales alone"_s) {
        // The figures and sections of a day of cash sales, as they always were.
        QStringList shown{u"Paid sales"_s, u"Takings"_s, u"Cash received"_s, u"Change given"_s};
        if (scope != u"range of dates"_s)
            shown = QStringList{u"Session"_s, u"Opened"_s} + shown +
                    QStringList{u"Opening float"_s, u"Cash that should be in the drawer"_s};
        if (scope == u"Z report"_s) {
            shown.insert(2, u"Closed"_s);
            shown << u"Cash counted"_s << u"Difference"_s;
        }
        shown << u"Sales still open (not counted)"_s;
        QCOMPARE(labels, shown);
        QCOMPARE(headings, QStringList{u"Takings per hour"_s});
        QCOMPARE(csv.count('\n'), 1 + shown.size() + (scope == u"Z report"_s ? 1 : 0) + 2);
        return;
    }
    QCOMPARE(x.tenders.size(), 4);
    QCOMPARE(takings, amount("49.83"));
    QCOMPARE(x.netTakings, amount("29.98"));
    QCOMPARE(expected, amount("66.13"));
    for (const QString& label : {u"Refunds"_s, u"Refunded"_s, u"Net takings"_s, u"Cash refunded"_s,
                                 u"No sales"_s, u"Paid in"_s, u"Paid out"_s,
                                 u"Voided sales (not counted)"_s, u"Value of the voided sales"_s})
        QVERIFY2(labels.contains(label), qPrintable(label));
    QCOMPARE(headings,
             (QStringList{u"Sales still open"_s, u"Voided sales"_s, u"Takings by tender"_s,
                          u"Refunds by tender"_s, u"Paid in and out"_s, u"Takings per hour"_s}));
    QVERIFY2(csv.contains("\ntender,card,22.50,\n"), csv.constData());
    QVERIFY2(csv.contains("\nrefund_tender,cash,9.85,\n"), csv.constData());
    QVERIFY2(csv.contains("\nvoid,8,6.60,\n"), csv.constData());
    QVERIFY2(csv.contains("\npaid_out,2026-12-22T11:30:00Z,7.35,\n"), csv.constData());
    QVERIFY2(csv.contains("\nfigure,net_takings,29.98,\n"), csv.constData());
}

void TestTakings::closeKilledLeavesTheDayWholeOrOpen()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QStringList committed;
    QRandomGenerator random(20261222);
    int killedWhileClosing = 0;
    // 24 kills, and more, up to 80, until one has met a close under way.
    int kills = 0;
    for (; kills < 24 || (killedWhileClosing == 0 && kills < 80); ++kills) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(programPath(u"takings_child"_s), {store.folder(), u"3"_s});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        // The kill lands at a random moment after the first close of this run: in a sale, in
        // its payment or in the next close, whose slow flushes keep it under way for a while.
        QString last;
        auto readLines = [&] {
            while (child.canReadLine()) {
                last = QString::fromUtf8(child.readLine()).trimmed();
                if (last.startsWith(u"z "_s))
                    committed << last.mid(2);
            }
        };
        QElapsedTimer clock;
        std::optional<qint64> killAt;
        for (;;) {
            readLines();
            if (!killAt && last.startsWith(u"z "_s)) {
                clock.start();
                killAt = random.bounded(60);
            }
            if (killAt && clock.elapsed() >= *killAt)
                break;
            QVERIFY2(child.state() == QProcess::Running, qPrintable(last));
            QVERIFY2(!last.startsWith(u"fail"_s), qPrintable(last));
            child.waitForReadyRead(killAt ? int(std::max<qint64>(1, *killAt - clock.elapsed()))
                                          : 30000);
        }
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        readLines();
        const QString tail = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        if (!tail.isEmpty())
            last = tail;
        if (last == u"closing"_s)
            ++killedWhileClosing;

        // Every session is closed whole, with its number, count and time, or open with none.
        QCOMPARE(store
                     .value(u"SELECT count(*) FROM tblsession WHERE (closed IS NULL) <>"
                            " (znumber IS NULL) OR (closed IS NULL) <> (cashcounted IS NULL)"_s)
                     .toInt(),
                 0);
        QVERIFY(store.value(u"SELECT count(*) FROM tblsession WHERE closed IS NULL"_s).toInt() <=
                1);
        // The numbers run 1, 2, 3 ... with none skipped, and every close reported is among them.
        const int closed =
            store.value(u"SELECT count(*) FROM tblsession WHERE znumber IS NOT NULL"_s).toInt();
        QCOMPARE(store.value(u"SELECT coalesce(max(znumber), 0) FROM tblsession"_s).toInt(),
                 closed);
        // A kill during the commit's flush may leave a close in the store that was never
        // reported; every close that was reported is there, in the order reported.
        QVERIFY(committed.size() <= closed);
        QVERIFY(committed.last().toInt() <= closed);
        for (qsizetype i = 1; i < committed.size(); ++i)
            QVERIFY(committed[i - 1].toInt() < committed[i].toInt());
    }
    // A kill between "closing" and its "z" met the close under way; at least one did.
    qInfo("kills during a close: %d of %d", killedWhileClosing, kills);
    QVERIFY(killedWhileClosing > 0);
    const StoreCheck::Outcome check = StoreCheck::checkFile(store.storePath());
    QVERIFY2(check && check->isEmpty(),
             qPrintable(check ? check->join(u'\n') : check.refusal().message));
}

void TestTakings::backupAtZIsCheckedAndTheLastThirtyKept()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    for (int day = 1; day <= ZBackups::kept + 2; ++day) {
        const QDateTime morning = t.addDays(day);
        QVERIFY(!sell(db, morning, morning.addSecs(60), u"3.00"_s, u"3.00"_s).isEmpty());
        at(morning.addSecs(3600));
        const sale::Outcome<sale::Takings> z = sale::closeDay(db, u"3.00"_s);
        QVERIFY(z);
        const StoreBackup::Outcome backup =
            ZBackups::write(store.storePath(), *z->znumber, Clock::now());
        QVERIFY2(backup.ok(), qPrintable(backup.message()));
    }
    const QStringList kept = ZBackups::list(store.storePath());
    QCOMPARE(kept.size(), ZBackups::kept);
    QVERIFY2(kept.first().endsWith(u"kel.mdb.z000003-20261225-100000"_s), qPrintable(kept.first()));
    QVERIFY2(kept.last().endsWith(u"kel.mdb.z000032-20270123-100000"_s), qPrintable(kept.last()));
    // The newest copy passes the whole check and holds the day it was taken for, closed.
    const StoreCheck::Outcome check = StoreCheck::checkFile(kept.last());
    QVERIFY2(check && check->isEmpty(),
             qPrintable(check ? check->join(u'\n') : check.refusal().message));
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"takings-backup"_s);
        copy.setDatabaseName(kept.last());
        QVERIFY(copy.open());
        QSqlQuery query(copy);
        QVERIFY(query.exec(u"SELECT max(znumber), count(*) FROM tblsession"_s) && query.next());
        QCOMPARE(query.value(0).toInt(), 32);
        QCOMPARE(query.value(1).toInt(), 32);
        query.finish();
        copy.close();
    }
    QSqlDatabase::removeDatabase(u"takings-backup"_s);
}

// The installed register reaches its store through a link in the program folder; the store lies
// in a folder that only the cashiers' group reaches (3770: no cashier removes what another put
// there), and a cashier's umask takes the group's write away from what the register makes. The
// backups go beside the store itself, in a folder with the modes of the store's but for the sticky
// bit, so the next cashier can add to it and prune it, and each backup has the store's modes.
void TestTakings::backupAtZLiesBesideTheStoreALinkLeadsTo()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    QVERIFY(
        !sell(db, utc("2026-12-22T09:00:00Z"), utc("2026-12-22T09:01:00Z"), u"3.00"_s, u"3.00"_s)
             .isEmpty());
    at(utc("2026-12-22T18:00:00Z"));
    const sale::Outcome<sale::Takings> z = sale::closeDay(db, u"3.00"_s);
    QVERIFY(z);

    const QByteArray data = QFile::encodeName(store.folder());
    QCOMPARE(::chmod(data.constData(), 03770), 0);
    QCOMPARE(::chmod(QFile::encodeName(store.storePath()).constData(), 0660), 0);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString link = QDir(program.path()).filePath(u"kel.mdb"_s);
    QVERIFY(QFile::link(store.storePath(), link));

    const mode_t umaskBefore = ::umask(022);
    const StoreBackup::Outcome backup = ZBackups::write(link, *z->znumber, Clock::now());
    ::umask(umaskBefore);
    QVERIFY2(backup.ok(), qPrintable(backup.message()));

    QVERIFY(!QFileInfo::exists(QDir(program.path()).filePath(u"backups"_s)));
    const QString folder = QDir(store.folder()).filePath(u"backups"_s);
    QCOMPARE(ZBackups::folderOf(link), folder);
    struct stat made = {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &made), 0);
    QVERIFY(S_ISDIR(made.st_mode));
    QCOMPARE(made.st_mode & 07777, mode_t(02770));
    const QStringList kept = ZBackups::list(link);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().startsWith(folder + u"/kel.mdb.z000001-"_s), qPrintable(kept.first()));
    QCOMPARE(::stat(QFile::encodeName(kept.first()).constData(), &made), 0);
    QCOMPARE(made.st_mode & 07777, mode_t(0660));
    const StoreCheck::Outcome check = StoreCheck::checkFile(kept.first());
    QVERIFY2(check && check->isEmpty(),
             qPrintable(check ? check->join(u'\n') : check.refusal().message));
}

// The register writes the backup at Z while it has the store open. A process's locks on a file
// all go when it closes any descriptor of that file: if the backup read the store as a plain
// file, the register would hold the store no more, the next program to close the store (a
// report, another till) would take the log for its own and remove it, and every sale the
// register saved afterwards would go into the removed log and be lost.
void TestTakings::backupAtZKeepsTheRegistersHoldOnTheStore()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    QVERIFY(!sell(db, t, t.addSecs(60), u"3.00"_s, u"3.00"_s).isEmpty());
    at(t.addSecs(3600));
    const sale::Outcome<sale::Takings> z = sale::closeDay(db, u"3.00"_s);
    QVERIFY(z);
    const StoreBackup::Outcome backup =
        ZBackups::write(store.storePath(), *z->znumber, Clock::now());
    QVERIFY2(backup.ok(), qPrintable(backup.message()));

    // Another program opens the store and closes it again; the register's log stays.
    QCOMPARE(runTool({u"report"_s, store.storePath(), u"--z"_s, u"1"_s}).exitCode, 0);
    QVERIFY(QFileInfo::exists(store.storePath() + u"-wal"_s));
    QVERIFY(!sell(db, t.addDays(1), t.addDays(1).addSecs(60), u"4.50"_s, u"5.00"_s).isEmpty());
    const ToolRun next = runTool({u"report"_s, store.storePath(), u"--format"_s, u"json"_s});
    QCOMPARE(next.exitCode, 0);
    const QJsonObject figures = QJsonDocument::fromJson(next.out).object();
    QCOMPARE(figures[u"session"_s].toInt(), 2);
    QCOMPARE(figures[u"takings"_s].toString(), u"4.50"_s);
}

// The close of the day that the takings window asks for writes the day's checked backup itself,
// off the caller's thread; a close refused writes none.
void TestTakings::closeOfTheDayWritesItsBackup()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    QVERIFY(!sell(db, t, t.addSecs(60), u"3.00"_s, u"3.00"_s).isEmpty());
    at(t.addSecs(3600));
    const sale::DayTakings day(db);
    const sale::Outcome<sale::ClosedDay> refused = day.closeDay(u"three"_s);
    QVERIFY(!refused);
    QCOMPARE(refused.refusal().reason, sale::Refusal::Reason::BadAmount);

    const sale::Outcome<sale::ClosedDay> closed = day.closeDay(u"3.00"_s);
    QVERIFY(closed);
    QCOMPARE(closed->takings.znumber, std::optional<qint64>(1));
    const std::shared_ptr<sale::DayBackup> backup = closed->backup;
    QVERIFY(backup);
    QCOMPARE(backup->znumber(), 1);
    QCOMPARE(backup->folder(), ZBackups::folderOf(store.storePath()));
    QVERIFY(backup->writing());
    QSignalSpy finished(backup.get(), &sale::DayBackup::finished);
    QTRY_VERIFY_WITH_TIMEOUT(!backup->writing(), 60000);
    QCOMPARE(finished.size(), 1);
    QVERIFY(backup->written());
    QVERIFY2(backup->written()->ok(), qPrintable(backup->written()->message()));
    QCOMPARE(ZBackups::list(store.storePath()).size(), 1);
}

// A disk that takes no more of the backup is named as what failed: the copy could not be
// written there, and why. The store was read all right, and the cashier must not go looking for
// a fault in it.
void TestTakings::backupAtZOnAFailingDisk_data()
{
    QTest::addColumn<int>("error"); // how the system fails each write of the copy
    QTest::addColumn<QString>("why");
    QTest::newRow("the backup disk is full") << ENOSPC << u"the disk is full"_s;
    QTest::newRow("the backup disk fails a write") << EIO << u"disk I/O error"_s;
}

void TestTakings::backupAtZOnAFailingDisk()
{
    QFETCH(int, error);
    QFETCH(QString, why);
    DiskFaults::install();
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    QVERIFY(!sell(db, t, t.addSecs(60), u"3.00"_s, u"3.00"_s).isEmpty());
    at(t.addSecs(3600));
    const sale::Outcome<sale::Takings> z = sale::closeDay(db, u"3.00"_s);
    QVERIFY(z);

    const QString folder = ZBackups::folderOf(store.storePath());
    QVERIFY(QDir().mkpath(folder));
    const int failedBefore = DiskFaults::failedWrites();
    DiskFaults::failWrites(QFile::encodeName(folder + u'/').toStdString(), error);
    auto lift = qScopeGuard([] { DiskFaults::failWrites({}, 0); });
    const StoreBackup::Outcome failed =
        ZBackups::write(store.storePath(), *z->znumber, Clock::now());
    lift.dismiss();
    DiskFaults::failWrites({}, 0);
    QVERIFY2(DiskFaults::failedWrites() > failedBefore, "no write of the copy failed");

    QVERIFY(!failed.ok());
    QCOMPARE(failed.refusal().message, u"the copy could not be written to %1: %2"_s.arg(
                                           QFileInfo(folder).absoluteFilePath(), why));
    QVERIFY(failed.refusal().details.isEmpty());
    // Nothing of the failed copy is left, and once the disk takes it the backup is written.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    const StoreBackup::Outcome written =
        ZBackups::write(store.storePath(), *z->znumber, Clock::now());
    QVERIFY2(written.ok(), qPrintable(written.message()));
    QCOMPARE(ZBackups::list(store.storePath()).size(), 1);
}

// A store file replaced under the register (a restore or a copy put in its place by another
// program) takes no close of the day, as it takes no sale: the close would go into the file that
// is gone, and its backup would be of the other one.
void TestTakings::closeOnAReplacedStoreIsRefused()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    QVERIFY(!sell(db, t, t.addSecs(60), u"3.00"_s, u"3.00"_s).isEmpty());
    at(t.addSecs(3600));
    const QString other = store.storePath() + u".other"_s;
    QVERIFY(QFile::copy(store.storePath(), other));
    QVERIFY(::rename(QFile::encodeName(other).constData(),
                     QFile::encodeName(store.storePath()).constData()) == 0);

    const sale::Outcome<sale::Takings> z = sale::closeDay(db, u"3.00"_s);
    QVERIFY(!z);
    QCOMPARE(z.refusal().reason, sale::Refusal::Reason::StoreFailed);
    QVERIFY2(z.refusal().message.startsWith(u"The day could not be closed; it is still open."_s),
             qPrintable(z.refusal().message));
    QVERIFY2(z.refusal().message.contains(u"moved"_s), qPrintable(z.refusal().message));
    // The register's own connection still reads the file it opened: its day is open.
    QSqlQuery closed(db);
    QVERIFY(closed.exec(u"SELECT COUNT(*) FROM tblsession WHERE znumber IS NOT NULL"_s));
    QVERIFY(closed.next());
    QCOMPARE(closed.value(0).toInt(), 0);
}

// A register killed after a close's commit leaves the Z without its backup, and one killed while
// it writes a backup leaves a partial copy: the next start writes the missing backup, the partial
// copies are never counted among the kept backups, and the next backup removes them.
void TestTakings::zBackupsLeftUndoneByACrash()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:00:00Z");
    QVERIFY(!sell(db, t, t.addSecs(60), u"3.00"_s, u"3.00"_s).isEmpty());
    at(t.addSecs(3600));
    QVERIFY(sale::closeDay(db, u"3.00"_s));
    const QDir folder(ZBackups::folderOf(store.storePath()));
    QVERIFY(QDir().mkpath(folder.path()));
    // Partial copies as a crash leaves them, in this version's name and in the earlier one's.
    const QStringList partials{u"kel.mdb.z000001-20261222-100000-Ab12Cd.partial"_s,
                               u"kel.mdb.z000001-20261222-100000.partial-Ef34Gh"_s};
    for (const QString& name : partials) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a copy");
    }
    QVERIFY(ZBackups::list(store.storePath()).isEmpty());

    StoreConnection::release();
    at(t.addSecs(7200));
    MessageRecorder messages;
    std::unique_ptr<RegisterWindow> window = modmain::Main();
    QVERIFY(window);
    QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.texts().join(u" | "_s)));
    QStringList kept = ZBackups::list(store.storePath());
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().endsWith(u"kel.mdb.z000001-20261222-110000"_s), qPrintable(kept.first()));
    const StoreCheck::Outcome check = StoreCheck::checkFile(kept.first());
    QVERIFY2(check && check->isEmpty(),
             qPrintable(check ? check->join(u'\n') : check.refusal().message));
    // No partial copy is left of this version's name; the earlier name is no backup either.
    QVERIFY(!QFileInfo::exists(folder.filePath(partials.first())));
    window.reset();

    // A start with the backup in place writes none.
    StoreConnection::release();
    window = modmain::Main();
    QVERIFY(window);
    QCOMPARE(ZBackups::list(store.storePath()), kept);
}

void TestTakings::storeToolReports()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QSqlDatabase db = store.db();
    const QDateTime t = utc("2026-12-22T09:30:00Z");
    QVERIFY(!sell(db, t, t.addSecs(60), u"9.99"_s, u"10.00"_s).isEmpty());
    QVERIFY(!sell(db, t.addSecs(3600), t.addSecs(3660), u"0.01"_s, u"0.01"_s).isEmpty());
    at(t.addSecs(7200));
    QVERIFY(sale::closeDay(db, u"10.00"_s));
    QVERIFY(!sell(db, t.addDays(1), t.addDays(1).addSecs(5), u"4.00"_s, u"5.00"_s).isEmpty());
    // A sale another program left open, numbered with a comma.
    QVERIFY(store.exec(u"INSERT INTO tbltrans (transid) VALUES ('B,12')"_s));
    QVERIFY(store.exec(u"INSERT INTO tbltranstime (transid, session, openedat)"
                       " VALUES ('B,12', 2, '2026-12-23T10:00:00.000Z')"_s));

    const ToolRun json =
        runTool({u"report"_s, store.storePath(), u"--session"_s, u"1"_s, u"--format"_s, u"json"_s});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QStringList keys = object.keys();
    QCOMPARE(keys, (QStringList{u"cash_counted"_s,
                                u"cash_moves"_s,
                                u"cash_received"_s,
                                u"change_given"_s,
                                u"closed"_s,
                                u"difference"_s,
                                u"expected_in_drawer"_s,
                                u"from"_s,
                                u"net_takings"_s,
                                u"no_sales"_s,
                                u"open_sales"_s,
                                u"opened"_s,
                                u"opening_float"_s,
                                u"paid_in"_s,
                                u"paid_out"_s,
                                u"paid_sales"_s,
                                u"parked"_s,
                                u"per_hour"_s,
                                u"refunds"_s,
                                u"session"_s,
                                u"takings"_s,
                                u"tenders"_s,
                                u"to"_s,
                                u"voids"_s,
                                u"znumber"_s}));
    QCOMPARE(object[u"takings"_s].toString(), u"10.00"_s);
    QCOMPARE(object[u"change_given"_s].toString(), u"0.01"_s);
    QCOMPARE(object[u"difference"_s].toString(), u"0.00"_s);
    QCOMPARE(object[u"znumber"_s].toInt(), 1);
    QCOMPARE(object[u"closed"_s].toString(), u"2026-12-22T11:30:00Z"_s);
    QCOMPARE(object[u"per_hour"_s].toArray().size(), 2);

    // The open session by default; the same through its Z number once closed.
    const ToolRun text = runTool({u"report"_s, store.storePath()});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.contains("Takings so far\n"), text.out.constData());
    QVERIFY2(text.out.contains("Paid sales                         1\n"), text.out.constData());
    const ToolRun z = runTool({u"report"_s, store.storePath(), u"--z"_s, u"1"_s});
    QCOMPARE(z.exitCode, 0);
    QVERIFY2(z.out.startsWith("Z report 1\n"), z.out.constData());

    const ToolRun csv = runTool({u"report"_s, store.storePath(), u"--from"_s, u"2026-12-23"_s,
                                 u"--to"_s, u"2026-12-23"_s, u"--format"_s, u"csv"_s});
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(csv.out.startsWith("record,key,value,sales\n"), csv.out.constData());
    QVERIFY2(csv.out.contains("figure,takings,4.00,\n"), csv.out.constData());
    QVERIFY2(csv.out.contains("hour,2026-12-23T09:00:00Z,4.00,1\n"), csv.out.constData());
    // Read back as a spreadsheet reads it, the sale number is one field.
    QList<QStringList> openSales;
    const QString csvText = QString::fromUtf8(csv.out);
    for (csv::Reader reader(csvText, u','); !reader.atEnd();) {
        const csv::Record record = reader.next();
        QVERIFY2(record.problem.isEmpty(), qPrintable(record.problem));
        if (record.fields.value(0) == u"open_sale"_s)
            openSales << record.fields;
    }
    QCOMPARE(openSales, (QList<QStringList>{
                            {u"open_sale"_s, u"B,12"_s, u"2026-12-23T10:00:00Z"_s, QString()}}));

    // A half range, two choices, an unknown session: usage or a clear refusal, no report.
    QCOMPARE(runTool({u"report"_s, store.storePath(), u"--from"_s, u"2026-12-23"_s}).exitCode, 2);
    QCOMPARE(runTool({u"report"_s, store.storePath(), u"--session"_s, u"1"_s, u"--z"_s, u"1"_s})
                 .exitCode,
             2);
    const ToolRun none = runTool({u"report"_s, store.storePath(), u"--session"_s, u"9"_s});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("no session 9"), none.err.constData());
    QVERIFY(none.out.isEmpty());
}

void TestTakings::storeFromBeforeSessionsIsUpgraded()
{
    StoreFixture store; // made at the current version; the store from before is made beside it
    QVERIFY(store.isValid());
    const QString path = store.storePath();
    QVERIFY(QFile::remove(path));
    StoreUpgrade::setStepsForTesting({{0, {}}});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"takings-old"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
        QVERIFY(!schema::create(db).isValid());
        QSqlQuery query(db);
        QVERIFY(query.exec(u"INSERT INTO tbltrans VALUES ('1', '20.00', '7.5', '12.50'),"
                           " ('2', '5.00', '0', '5.00'), ('3', NULL, NULL, NULL)"_s));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"takings-old"_s);
    StoreUpgrade::setStepsForTesting({});

    at(utc("2026-12-22T10:00:00Z"));
    MessageRecorder messages;
    std::unique_ptr<RegisterWindow> window = modmain::Main();
    QVERIFY(window);
    QVERIFY(messages.messages().isEmpty());
    QCOMPARE(QDir(store.folder()).entryList({u"kel.mdb.before-upgrade-0-*"_s}, QDir::Files).size(),
             1);
    QSqlDatabase db = StoreConnection::get();
    const sale::Outcome<sale::Takings> old = sale::takingsOfSession(db, 0);
    QVERIFY(old);
    QCOMPARE(old->session, std::optional<qint64>(0));
    QCOMPARE(old->paidSales, 2);
    QCOMPARE(old->takings, amount("17.50"));
    QCOMPARE(old->openSales.size(), 1);
    QVERIFY(!old->openSales.first().opened.isValid());
    QVERIFY(old->perHour.isEmpty());

    // The first sale since opens session 1, numbered on from the old sales.
    QVERIFY(
        !sell(db, utc("2026-12-22T10:01:00Z"), utc("2026-12-22T10:02:00Z"), u"1.00"_s, u"1.00"_s)
             .isEmpty());
    const sale::Outcome<sale::Takings> x = sale::takingsOfSession(db);
    QVERIFY(x);
    QCOMPARE(x->session, std::optional<qint64>(1));
    QCOMPARE(x->paidSales, 1);
    QCOMPARE(store.value(u"SELECT transid FROM tbltranstime"_s), QVariant(u"4"_s));
    window.reset();
}

QTEST_MAIN(TestTakings)
#include "test_takings.moc"
