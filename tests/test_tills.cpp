// Several registers on one store, as two tills or a double-click on the launcher make it. Each
// till is a program of its own (till_child) with the real window over the shared store, with the
// journal, durability and busy timeout of the register's own connection, on a disk whose flushes
// are slow. They are told to run a sale all at the same moment, round after round; afterwards
// every sale has a number of its own, with its own line and its own payment under it. One till
// closes the day while another is in the middle of a sale, which goes on into the next day. And
// two tills refund the same line of a sale paid at a third at the same moment: one of them does,
// the other is refused, never both; so with two tills that recall the same parked sale at once.

#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "store/zbackups.h"
#include "support/storefixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int tills = 4;
constexpr int rounds = 40;
constexpr int answerMs = 60000;
// How much longer each flush to the disk takes in the tills: a commit is as slow as on a shop's
// disk, so that a step of one till easily falls between two steps of another.
constexpr int flushMs = 2;

QString childPath()
{
    return QCoreApplication::applicationDirPath() + u"/till_child"_s;
}

QString itemcodeOf(int till)
{
    return u"T%1"_s.arg(till + 1, 2, 10, QChar(u'0'));
}

// The next line the child writes, without its line end; empty when none came in time.
QString readLine(QProcess& child, const QDeadlineTimer& deadline)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return {};
    }
    return QString::fromUtf8(child.readLine()).trimmed();
}

struct Sale
{
    int till;
    QString paid;
};

std::unique_ptr<QProcess> startTill(const StoreFixture& store, int till)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(childPath(), {store.folder(), itemcodeOf(till), QString::number(flushMs)});
    return child;
}

// Gives a till one step and waits for its answer; empty when none came in time.
QString ask(QProcess& till, const QByteArray& step)
{
    if (till.write(step + '\n') != step.size() + 1)
        return {};
    if (till.bytesToWrite() > 0 && !till.waitForBytesWritten(answerMs))
        return {};
    return readLine(till, QDeadlineTimer(answerMs));
}

sale::Currency amount(const char* text)
{
    return *sale::Currency::fromText(QString::fromLatin1(text));
}

} // namespace

class TestTills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void salesOpenedAtOnceGetNumbersOfTheirOwn();
    void anotherTillClosesTheDayDuringASale();
    void twoTillsRefundOneLineAtOnce();
    void twoTillsRecallOneParkedSaleAtOnce();
};

void TestTills::initTestCase()
{
    QVERIFY2(QFileInfo(childPath()).isExecutable(),
             qPrintable(u"the till program is not built at %1"_s.arg(childPath())));
}

void TestTills::salesOpenedAtOnceGetNumbersOfTheirOwn()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    for (int till = 0; till < tills; ++till)
        QVERIFY(store.addItem(itemcodeOf(till), u"Item of till %1"_s.arg(till + 1), u"1.00"_s));
    if (!StoreFixture::onServer())
        QVERIFY(store.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));

    std::vector<std::unique_ptr<QProcess>> children;
    for (int till = 0; till < tills; ++till) {
        auto child = startTill(store, till);
        QVERIFY2(child->waitForStarted(), qPrintable(child->errorString()));
        children.push_back(std::move(child));
    }
    const QDeadlineTimer startUp(answerMs);
    for (auto& child : children)
        QCOMPARE(readLine(*child, startUp), u"ready"_s);

    QHash<QString, Sale> sales; // by number
    QStringList shared;
    for (int round = 0; round < rounds; ++round) {
        // Every till gets its word before any of them answers, so their New Transactions meet.
        for (auto& child : children)
            QCOMPARE(child->write("go\n"), qint64(3));
        // A process's output waits in its buffer until it is written out to the pipe.
        for (auto& child : children)
            QVERIFY(child->bytesToWrite() == 0 || child->waitForBytesWritten(answerMs));
        const QDeadlineTimer deadline(answerMs);
        for (int till = 0; till < tills; ++till) {
            const QString line = readLine(*children[till], deadline);
            const QStringList words = line.split(u' ');
            QVERIFY2(words.size() == 3 && words[0] == u"sale"_s,
                     qPrintable(u"till %1: %2"_s.arg(till + 1).arg(line)));
            if (sales.contains(words[1]))
                shared << words[1];
            sales.insert(words[1], {till, words[2]});
        }
    }
    for (auto& child : children) {
        child->closeWriteChannel();
        QVERIFY(child->waitForFinished(answerMs));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }

    QVERIFY2(shared.isEmpty(), qPrintable(u"numbers given twice: "_s + shared.join(u", "_s)));
    QCOMPARE(sales.size(), tills * rounds);
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tbltrans"_s).toInt(), tills * rounds);
    QCOMPARE(store.value(u"SELECT COUNT(DISTINCT transid) FROM tbltrans"_s).toInt(),
             tills * rounds);
    // Each sale holds its own till's line and payment, and nothing of another till's.
    for (auto it = sales.cbegin(); it != sales.cend(); ++it) {
        const QList<QVariantList> records =
            store.rows(u"SELECT paid FROM tbltrans WHERE transid = ?"_s, {it.key()});
        QCOMPARE(records, (QList<QVariantList>{{it->paid}}));
        const QList<QVariantList> lines =
            store.rows(u"SELECT itemcode, qty, total FROM tbltrans2 WHERE transid = ? ORDER BY "_s +
                           StoreFixture::storeOrder(),
                       {it.key()});
        QCOMPARE(lines, (QList<QVariantList>{{itemcodeOf(it->till), u"1"_s, 1.0}}));
    }

    const QString folder = qEnvironmentVariable("KEL_SUMMARY_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QFile file(folder + u"/test_tills.txt"_s);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(QByteArray::number(tills) + " registers on one store, " +
                       QByteArray::number(rounds) + " sales each opened at the same moment: " +
                       QByteArray::number(sales.size()) + " numbers, " +
                       QByteArray::number(shared.size()) + " shared\n");
        }
    }
}

// Till 1 is in the middle of a sale when till 2 closes the day. The Z report lists that sale
// apart, as open, and the close carries it into the next session, where till 1 adds to it and
// takes its payment; it counts in the next day's takings. The closed day's sales stay as they
// were closed, and each Z report equals its receipts to the cent.
void TestTills::anotherTillClosesTheDayDuringASale()
{
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QVERIFY(store.addItem(itemcodeOf(0), u"Cheese"_s, u"12.34"_s));
    QVERIFY(store.addItem(itemcodeOf(1), u"Roll"_s, u"0.99"_s));
    if (!StoreFixture::onServer())
        QVERIFY(store.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    const auto first = startTill(store, 0);
    const auto second = startTill(store, 1);
    QVERIFY2(first->waitForStarted(), qPrintable(first->errorString()));
    QVERIFY2(second->waitForStarted(), qPrintable(second->errorString()));
    const QDeadlineTimer startUp(answerMs);
    QCOMPARE(readLine(*first, startUp), u"ready"_s);
    QCOMPARE(readLine(*second, startUp), u"ready"_s);

    // The first day: a sale at each till, then till 1 opens one more and rings up a line.
    const QString a1 = ask(*first, "open").section(u' ', 1);
    QCOMPARE(ask(*first, "post"), u"posted %1 12.34"_s.arg(a1));
    QCOMPARE(ask(*first, "pay 20.00"), u"paid %1 7.66"_s.arg(a1));
    const QString b1 = ask(*second, "open").section(u' ', 1);
    QCOMPARE(ask(*second, "post"), u"posted %1 0.99"_s.arg(b1));
    QCOMPARE(ask(*second, "pay 1.00"), u"paid %1 0.01"_s.arg(b1));
    const QString open = ask(*first, "open").section(u' ', 1);
    QCOMPARE(ask(*first, "post"), u"posted %1 12.34"_s.arg(open));
    QCOMPARE(ask(*second, "close 13.33"), u"z 1"_s);

    QSqlDatabase db = store.db();
    const sale::Outcome<sale::Takings> z1 = sale::takingsOfZ(db, 1);
    QVERIFY(z1);
    QCOMPARE(z1->paidSales, 2);
    QCOMPARE(z1->takings, amount("13.33"));
    QCOMPARE(z1->cashReceived, amount("21.00"));
    QCOMPARE(z1->changeGiven, amount("7.67"));
    QCOMPARE(z1->expectedInDrawer, amount("13.33"));
    QCOMPARE(z1->difference, std::optional<sale::Currency>(sale::Currency()));
    QCOMPARE(z1->openSales.size(), 1);
    QCOMPARE(z1->openSales.first().transid, open);
    QCOMPARE(z1->openSales.first().carriedTo, std::optional<qint64>(2));
    const QStringList z1Lines = sale::reportLines(z1.value());
    const QStringList listed = z1Lines.filter(u"  %1  opened "_s.arg(open));
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.first().endsWith(u", carried over to session 2"_s), qPrintable(listed.first()));

    // The next day: till 1 finishes its sale, which the next session holds, and till 2 sells.
    QCOMPARE(ask(*first, "post"), u"posted %1 24.68"_s.arg(open));
    QCOMPARE(ask(*first, "pay 25.00"), u"paid %1 0.32"_s.arg(open));
    const QString b2 = ask(*second, "open").section(u' ', 1);
    QCOMPARE(ask(*second, "post"), u"posted %1 0.99"_s.arg(b2));
    QCOMPARE(ask(*second, "pay 5.00"), u"paid %1 4.01"_s.arg(b2));
    const sale::Outcome<sale::Takings> x2 = sale::takingsOfSession(db);
    QVERIFY(x2);
    QCOMPARE(x2->session, std::optional<qint64>(2));
    QCOMPARE(x2->paidSales, 2);
    QCOMPARE(x2->takings, amount("25.67"));
    QCOMPARE(x2->cashReceived, amount("30.00"));
    QCOMPARE(x2->changeGiven, amount("4.33"));
    QCOMPARE(x2->expectedInDrawer, amount("25.67"));
    QVERIFY(x2->openSales.isEmpty());
    QCOMPARE(ask(*second, "close 25.00"), u"z 2"_s);
    const sale::Outcome<sale::Takings> z2 = sale::takingsOfZ(db, 2);
    QVERIFY(z2);
    QCOMPARE(z2->takings, amount("25.67"));
    QCOMPARE(z2->difference, std::optional<sale::Currency>(amount("-0.67")));
    QVERIFY(z2->openSales.isEmpty());

    for (const auto& till : {first.get(), second.get()}) {
        till->closeWriteChannel();
        QVERIFY(till->waitForFinished(answerMs));
        QCOMPARE(till->exitStatus(), QProcess::NormalExit);
        QCOMPARE(till->exitCode(), 0);
    }

    // The first Z report reads as it was closed, its open sale paid since or not.
    const sale::Outcome<sale::Takings> z1Again = sale::takingsOfZ(db, 1);
    QVERIFY(z1Again);
    QCOMPARE(sale::reportLines(z1Again.value()), z1Lines);
    // Each day's takings are, to the cent, the sum of the lines of its paid sales' receipts.
    const QList<QVariantList> receipts =
        store.rows(u"SELECT t.session, l.total FROM tbltrans2 l JOIN tbltranstime t"
                   " ON t.transid = l.transid ORDER BY l."_s +
                   StoreFixture::storeOrder());
    sale::Currency day1;
    sale::Currency day2;
    for (const QVariantList& line : receipts) {
        sale::Currency& day = line[0].toInt() == 1 ? day1 : day2;
        day = *day.plus(*sale::Currency::fromDouble(line[1].toDouble()));
    }
    QCOMPARE(day1, z1->takings);
    QCOMPARE(day2, z2->takings);
    // Both days are closed: none of their sales takes a change, the carried one included.
    for (const QString& transid : {a1, b1, open, b2}) {
        QSqlQuery change(db);
        QVERIFY(change.prepare(u"UPDATE tbltrans SET paid = '0' WHERE transid = ?"_s));
        change.addBindValue(transid);
        QVERIFY2(!change.exec(), qPrintable(transid));
        QVERIFY2(change.lastError().text().contains(u"closed day"_s),
                 qPrintable(change.lastError().text()));
    }
    QCOMPARE(ZBackups::list(store.storePath()).size(), 2);
}

// Till 1 sells one item; tills 2 and 3 are both told to refund it at the same moment, each
// having read the line as still to refund, round after round. Each time exactly one refund is
// saved and the other is refused as above what may still be refunded: the line is never taken
// back twice, and each refund is whole, with its own number, its line and its cash given back.
void TestTills::twoTillsRefundOneLineAtOnce()
{
    constexpr int refundRounds = 20;
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QVERIFY(store.addItem(itemcodeOf(0), u"Candle"_s, u"1.00"_s));
    if (!StoreFixture::onServer())
        QVERIFY(store.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int till = 0; till < 3; ++till) {
        auto child = startTill(store, till);
        QVERIFY2(child->waitForStarted(), qPrintable(child->errorString()));
        children.push_back(std::move(child));
    }
    const QDeadlineTimer startUp(answerMs);
    for (auto& child : children)
        QCOMPARE(readLine(*child, startUp), u"ready"_s);
    QProcess& seller = *children[0];

    QHash<QString, QString> refundOf; // the sale's number to its refund's
    int won[3] = {};
    for (int round = 0; round < refundRounds; ++round) {
        const QStringList sold = ask(seller, "go").split(u' ');
        QVERIFY2(sold.size() == 3 && sold[0] == u"sale"_s, qPrintable(sold.join(u' ')));
        const QString number = sold[1];
        const QByteArray step = "refund " + number.toUtf8() + '\n';
        for (int till = 1; till < 3; ++till)
            QCOMPARE(children[till]->write(step), qint64(step.size()));
        for (int till = 1; till < 3; ++till)
            QVERIFY(children[till]->bytesToWrite() == 0 ||
                    children[till]->waitForBytesWritten(answerMs));
        const QDeadlineTimer deadline(answerMs);
        QStringList refused;
        for (int till = 1; till < 3; ++till) {
            const QString line = readLine(*children[till], deadline);
            const QStringList words = line.split(u' ');
            QVERIFY2(words.size() == 3 && words[1] == number,
                     qPrintable(u"till %1: %2"_s.arg(till + 1).arg(line)));
            if (words[0] == u"refunded"_s) {
                QVERIFY2(!refundOf.contains(number),
                         qPrintable(u"sale %1 refunded by two tills: %2 and %3"_s.arg(
                             number, refundOf.value(number), words[2])));
                refundOf.insert(number, words[2]);
                ++won[till];
            } else {
                QCOMPARE(line, u"refused %1 above"_s.arg(number));
                refused << line;
            }
        }
        QVERIFY2(refundOf.contains(number), qPrintable(u"sale %1 was not refunded"_s.arg(number)));
        QCOMPARE(refused.size(), 1);
    }
    for (auto& child : children) {
        child->closeWriteChannel();
        QVERIFY(child->waitForFinished(answerMs));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }
    qInfo("refunds saved by till 2: %d, by till 3: %d", won[1], won[2]);

    // In the store: each sale's line taken back once, by one refund of its own, whole.
    QCOMPARE(refundOf.size(), refundRounds);
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tblrefund"_s).toInt(), refundRounds);
    const QString order = StoreFixture::storeOrder();
    for (auto it = refundOf.cbegin(); it != refundOf.cend(); ++it) {
        QCOMPARE(store.rows(u"SELECT transid FROM tblrefund WHERE original = ?"_s, {it.key()}),
                 (QList<QVariantList>{{it.value()}}));
        QCOMPARE(
            store
                .value(u"SELECT SUM(r.qty) FROM tblrefundline r JOIN tbltrans2 l ON r.line = l."_s +
                           order + u" WHERE l.transid = ?"_s,
                       {it.key()})
                .toLongLong(),
            qint64(1));
        const QList<QVariantList> record =
            store.rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s,
                       {it.value()});
        QCOMPARE(record.size(), 1);
        QCOMPARE(record.first().value(0).toString(), u"-1.00"_s);
        QCOMPARE(record.first().value(2).toString(), u"-1.00"_s);
        const QList<QVariantList> lines = store.rows(
            u"SELECT itemcode, qty, total FROM tbltrans2 WHERE transid = ?"_s, {it.value()});
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(0).toString(), itemcodeOf(0));
        QCOMPARE(lines.first().value(1).toString(), u"-1"_s);
        QCOMPARE(lines.first().value(2).toString(), u"-1.00"_s);
        QCOMPARE(
            store.rows(u"SELECT tender, amount FROM tbltender WHERE transid = ?"_s, {it.value()}),
            (QList<QVariantList>{{u"cash"_s, u"-1.00"_s}}));
        QCOMPARE(store
                     .value(u"SELECT COUNT(*) FROM tbltranstime WHERE transid = ? AND paidat IS NOT"
                            " NULL"_s,
                            {it.value()})
                     .toInt(),
                 1);
    }
    // Sales and refunds, each number once.
    QCOMPARE(store.value(u"SELECT COUNT(DISTINCT transid) FROM tbltrans"_s).toInt(),
             2 * refundRounds);
}

// Till 1 rings up a sale and parks it; tills 2 and 3 are both told to recall it at the same
// moment, round after round. Each time exactly one recalls it, with the total it was parked with,
// and the other is refused as recalled at another till: a parked sale is never open at two tills.
void TestTills::twoTillsRecallOneParkedSaleAtOnce()
{
    constexpr int recallRounds = 20;
    StoreFixture store;
    QVERIFY(store.isValid());
    QVERIFY(store.open());
    QVERIFY(store.addItem(itemcodeOf(0), u"Candle"_s, u"1.00"_s));
    if (!StoreFixture::onServer())
        QVERIFY(store.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int till = 0; till < 3; ++till) {
        auto child = startTill(store, till);
        QVERIFY2(child->waitForStarted(), qPrintable(child->errorString()));
        children.push_back(std::move(child));
    }
    const QDeadlineTimer startUp(answerMs);
    for (auto& child : children)
        QCOMPARE(readLine(*child, startUp), u"ready"_s);
    QProcess& parker = *children[0];

    QHash<QString, int> recalledBy; // the sale's number to the till that recalled it
    int won[3] = {};
    for (int round = 0; round < recallRounds; ++round) {
        const QStringList opened = ask(parker, "open").split(u' ');
        QVERIFY2(opened.size() == 2 && opened[0] == u"open"_s, qPrintable(opened.join(u' ')));
        const QString number = opened[1];
        QCOMPARE(ask(parker, "post"), u"posted %1 1.00"_s.arg(number));
        QCOMPARE(ask(parker, "post"), u"posted %1 2.00"_s.arg(number));
        QCOMPARE(ask(parker, "park"), u"parked "_s + number);
        const QByteArray step = "recall " + number.toUtf8() + '\n';
        for (int till = 1; till < 3; ++till)
            QCOMPARE(children[till]->write(step), qint64(step.size()));
        for (int till = 1; till < 3; ++till)
            QVERIFY(children[till]->bytesToWrite() == 0 ||
                    children[till]->waitForBytesWritten(answerMs));
        const QDeadlineTimer deadline(answerMs);
        int refused = 0;
        for (int till = 1; till < 3; ++till) {
            const QString line = readLine(*children[till], deadline);
            if (line.startsWith(u"recalled "_s)) {
                QCOMPARE(line, u"recalled %1 2"_s.arg(number));
                QVERIFY2(!recalledBy.contains(number),
                         qPrintable(u"sale %1 recalled by two tills"_s.arg(number)));
                recalledBy.insert(number, till);
                ++won[till];
            } else {
                QCOMPARE(line, u"refused %1 recalled"_s.arg(number));
                ++refused;
            }
        }
        QVERIFY2(recalledBy.contains(number),
                 qPrintable(u"sale %1 was not recalled"_s.arg(number)));
        QCOMPARE(refused, 1);
    }
    for (auto& child : children) {
        child->closeWriteChannel();
        QVERIFY(child->waitForFinished(answerMs));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }
    qInfo("recalls by till 2: %d, by till 3: %d", won[1], won[2]);

    // In the store: no mark left, and each sale open with the two items it was parked with.
    QCOMPARE(store.value(u"SELECT COUNT(*) FROM tblparked"_s).toInt(), 0);
    QCOMPARE(recalledBy.size(), recallRounds);
    for (auto it = recalledBy.cbegin(); it != recalledBy.cend(); ++it) {
        QCOMPARE(store
                     .value(u"SELECT COUNT(*) FROM tbltrans WHERE transid = ? AND paid IS NULL"
                            " AND \"Change\" IS NULL AND totalamount IS NULL"_s,
                            {it.key()})
                     .toInt(),
                 1);
        QCOMPARE(store
                     .value(u"SELECT SUM(CAST(qty AS INTEGER)) FROM tbltrans2 WHERE transid = ?"_s,
                            {it.key()})
                     .toInt(),
                 2);
    }
}

QTEST_GUILESS_MAIN(TestTills)
#include "test_tills.moc"
