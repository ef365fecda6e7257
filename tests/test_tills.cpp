// Several registers on one store, as two tills or a double-click on the launcher make it. Each
// till is a program of its own (till_child) with the real window over the shared store, with the
// journal, durability and busy timeout of the register's own connection, on a disk whose flushes
// are slow. They are told to run a sale all at the same moment, round after round; afterwards
// every sale has a number of its own, with its own line and its own payment under it.

#include "support/storefixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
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

} // namespace

class TestTills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void salesOpenedAtOnceGetNumbersOfTheirOwn();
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
    QVERIFY(store.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));

    std::vector<std::unique_ptr<QProcess>> children;
    for (int till = 0; till < tills; ++till) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(childPath(), {store.folder(), itemcodeOf(till), QString::number(flushMs)});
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
        const QList<QVariantList> lines = store.rows(
            u"SELECT itemcode, qty, total FROM tbltrans2 WHERE transid = ? ORDER BY rowid"_s,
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

QTEST_GUILESS_MAIN(TestTills)
#include "test_tills.moc"
