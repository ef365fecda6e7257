// Sales parked at the counter, without a window: a sale put aside keeps its lines and nothing
// changes it until it is recalled; the recall list, newest first; a recall hands the sale back
// as it was parked, once; a parked sale is voided where it waits, is no sale left open, is listed
// apart on the takings and goes on into the next day at a close, parked still. Each refused step
// leaves the store as it was.

#include "sale/money.h"
#include "sale/parking.h"
#include "sale/receiptrows.h"
#include "sale/sale.h"
#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "store/upgrade.h"
#include "support/storefixture.h"
#include "support/storetexts.h"
#include "values/clock.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using sale::Refusal;

Q_DECLARE_METATYPE(Refusal::Reason)

namespace {

// What the store holds of its sales, a text a row, to tell that a refused step wrote nothing.
QStringList everything(StoreFixture& store)
{
    return rowTexts(
        store,
        {u"SELECT transid, paid, \"Change\", totalamount FROM tbltrans ORDER BY %1"_s,
         u"SELECT transid, itemcode, itemname, qty, price, total FROM tbltrans2 ORDER BY %1"_s,
         u"SELECT transid, reason FROM tblvoid ORDER BY %1"_s,
         u"SELECT transid, session, parkedat FROM tblparked ORDER BY %1"_s,
         u"SELECT transid, session FROM tbltranstime ORDER BY %1"_s});
}

// "number|lines|total" of each parked sale, in the order listed.
QStringList listed(const QList<sale::ParkedSale>& parked)
{
    QStringList texts;
    for (const sale::ParkedSale& sale : parked)
        texts << u"%1|%2|%3"_s.arg(sale.transid).arg(sale.lines).arg(sale.total.toText());
    return texts;
}

QStringList numbersOf(const QList<sale::OpenSale>& open)
{
    QStringList numbers;
    for (const sale::OpenSale& sale : open)
        numbers << sale.transid;
    return numbers;
}

} // namespace

class TestParking : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void park_data();
    void park();
    void parkedSaleIsKeptAsParked();
    void parkedSalesNewestFirst();
    void recall();
    void recallRefused_data();
    void recallRefused();
    void voidOfAParkedSale();
    void takingsListParkedSalesApart();
    void closeCarriesAParkedSaleOverParked();
    void storeFileOfVersion5IsBroughtUpToDate();

private:
    // Opens a sale and posts each "code x qty"; gives its number and leaves its running total in
    // m_total.
    QString ringUp(const QStringList& lines);
    QString parkedCount() const;

    std::unique_ptr<StoreFixture> m_store;
    QString m_total;
};

void TestParking::init()
{
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    QVERIFY(m_store->open());
    QVERIFY(m_store->addItem(u"A1"_s, u"Apple"_s, u"12.50"_s));
    QVERIFY(m_store->addItem(u"B2"_s, u"Bread"_s, u"2.20"_s));
}

void TestParking::cleanup()
{
    Clock::setSourceForTesting({});
    m_store.reset();
}

QString TestParking::ringUp(const QStringList& lines)
{
    const auto opened = sale::openSale(m_store->db());
    if (!opened)
        return {};
    m_total = u"0"_s;
    for (const QString& line : lines) {
        const QStringList parts = line.split(u" x "_s);
        const auto item = sale::lookUp(m_store->db(), parts[0]);
        if (!item)
            return {};
        const auto posted = sale::post(m_store->db(), {*opened, parts[0], parts[0], item->name,
                                                       parts[1], item->price, m_total});
        if (!posted)
            return {};
        m_total = *posted;
    }
    return *opened;
}

QString TestParking::parkedCount() const
{
    return m_store->value(u"SELECT count(*) FROM tblparked"_s).toString();
}

void TestParking::park_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<Refusal::Reason>("refusal");
    QTest::addColumn<QString>("message");
    const auto none = Refusal::Reason::NotDone;
    QTest::newRow("an open sale with lines") << u"open"_s << none << QString();
    QTest::newRow("no such sale") << u"unknown"_s << Refusal::Reason::NoSuchSale
                                  << u"There is no sale 999 in the store."_s;
    QTest::newRow("a paid sale") << u"paid"_s << none << u"is paid: only an open sale is parked"_s;
    QTest::newRow("a refund") << u"refund"_s << none << u"is paid: only an open sale is parked"_s;
    QTest::newRow("a voided sale") << u"voided"_s << none << u"was voided: it cannot be parked"_s;
    QTest::newRow("parked already") << u"parked"_s << none << u"is parked already"_s;
    // A sale without lines is no basket to put aside: the cashier goes on with it, or it waits.
    QTest::newRow("a sale without lines")
        << u"empty"_s << none << u"has no lines: there is nothing to park"_s;
}

void TestParking::park()
{
    QFETCH(QString, which);
    QFETCH(Refusal::Reason, refusal);
    QFETCH(QString, message);
    const QString paid = ringUp({u"A1 x 1"_s});
    QVERIFY(sale::pay(m_store->db(), {paid, u"20"_s, m_total}));
    const auto refund =
        sale::refund(m_store->db(), Tenders::Rules{},
                     {paid,
                      {{m_store
                            ->value(u"SELECT %1 FROM tbltrans2 WHERE transid = ?"_s.arg(
                                        StoreFixture::storeOrder()),
                                    {paid})
                            .toLongLong(),
                        u"1"_s}}});
    QVERIFY(refund);
    const QString voided = ringUp({u"B2 x 1"_s});
    QVERIFY(sale::voidSale(m_store->db(), voided, u"wrong basket"_s));
    const QString parked = ringUp({u"B2 x 2"_s});
    QVERIFY(sale::parkSale(m_store->db(), parked));
    const auto empty = sale::openSale(m_store->db());
    QVERIFY(empty);
    const QString open = ringUp({u"A1 x 2"_s, u"B2 x 1"_s});
    const QString number = which == u"open"_s      ? open
                           : which == u"unknown"_s ? u"999"_s
                           : which == u"paid"_s    ? paid
                           : which == u"refund"_s  ? refund->transid
                           : which == u"voided"_s  ? voided
                           : which == u"parked"_s  ? parked
                                                   : *empty;
    const QStringList before = everything(*m_store);
    const auto result = sale::parkSale(m_store->db(), number);
    if (!message.isEmpty()) {
        QVERIFY(!result);
        QCOMPARE(result.refusal().reason, refusal);
        QVERIFY2(result.refusal().message.contains(message), qPrintable(result.refusal().message));
        QCOMPARE(everything(*m_store), before);
        return;
    }
    QVERIFY2(result, qPrintable(result ? QString() : result.refusal().message));
    QCOMPARE(result->transid, open);
    QCOMPARE(result->lines, 2);
    QCOMPARE(result->total.toText(), u"27.2"_s);
    QVERIFY(result->parkedAt.isValid());
    // The mark, in the session the sale is in; the sale itself as it was.
    QCOMPARE(m_store->rows(u"SELECT p.session = t.session FROM tblparked p JOIN tbltranstime t"
                           " ON t.transid = p.transid WHERE p.transid = ?"_s,
                           {open}),
             (QList<QVariantList>{{true}}));
    QCOMPARE(everything(*m_store).size(), before.size() + 1);
}

void TestParking::parkedSaleIsKeptAsParked()
{
    const QString transid = ringUp({u"A1 x 1"_s, u"B2 x 2"_s});
    QVERIFY(sale::parkSale(m_store->db(), transid));
    const QStringList before = everything(*m_store);
    // Neither the register nor another program changes it: its lines and its record stay.
    const auto posted = sale::post(
        m_store->db(), {transid, u"A1"_s, u"A1"_s, u"Apple"_s, u"1"_s, u"12.50"_s, m_total});
    QVERIFY(!posted);
    QVERIFY2(posted.refusal().message.contains(u"the sale is parked"_s),
             qPrintable(posted.refusal().message));
    const auto paid = sale::pay(m_store->db(), {transid, u"50"_s, m_total});
    QVERIFY(!paid);
    QVERIFY(!m_store->exec(u"UPDATE tbltrans2 SET qty = '9' WHERE transid = ?"_s, {transid}));
    QVERIFY(!m_store->exec(u"DELETE FROM tbltrans2 WHERE transid = ?"_s, {transid}));
    QVERIFY(!m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price,"
                           " total) VALUES (?, 'B2', 'Bread', '1', '2.20', '2.20')"_s,
                           {transid}));
    QVERIFY(!m_store->exec(u"UPDATE tbltrans SET paid = '1' WHERE transid = ?"_s, {transid}));
    QVERIFY(!m_store->exec(u"DELETE FROM tbltrans WHERE transid = ?"_s, {transid}));
    QCOMPARE(everything(*m_store), before);
    // It waits to be recalled: the till that parked it, noted or not, does not open it again.
    for (const std::optional<QString>& noted :
         {std::optional<QString>(transid), std::optional<QString>()}) {
        const auto left = sale::saleLeftOpen(m_store->db(), noted);
        QVERIFY(left);
        QVERIFY(!left->has_value());
    }
}

void TestParking::parkedSalesNewestFirst()
{
    const QString first = ringUp({u"A1 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), first));
    const QString second = ringUp({u"B2 x 3"_s, u"A1 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), second));
    const QString open = ringUp({u"B2 x 1"_s});
    const QString third = ringUp({u"B2 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), third));
    const auto parked = sale::parkedSales(m_store->db());
    QVERIFY2(parked, qPrintable(parked ? QString() : parked.refusal().message));
    QCOMPARE(listed(*parked),
             (QStringList{third + u"|1|2.2"_s, second + u"|2|19.1"_s, first + u"|1|12.5"_s}));
    for (const sale::ParkedSale& sale : *parked)
        QVERIFY(sale.parkedAt.isValid());
    QVERIFY((*parked)[0].parkedAt >= (*parked)[1].parkedAt);
    QVERIFY((*parked)[1].parkedAt >= (*parked)[2].parkedAt);
    // The open sale in between is no parked one.
    QVERIFY(!listed(*parked).join(u' ').contains(open + u'|'));
}

void TestParking::recall()
{
    const QString transid = ringUp({u"A1 x 2"_s, u"B2 x 1"_s});
    const auto before = sale::readSale(m_store->db(), transid);
    QVERIFY(before);
    QVERIFY(sale::parkSale(m_store->db(), transid));
    const auto recalled = sale::recallSale(m_store->db(), transid);
    QVERIFY2(recalled, qPrintable(recalled ? QString() : recalled.refusal().message));
    QCOMPARE(recalled->transid, transid);
    QCOMPARE(recalled->lines, before->lines);
    QCOMPARE(recalled->total, before->total->toText());
    QCOMPARE(parkedCount(), u"0"_s);
    const auto parked = sale::parkedSales(m_store->db());
    QVERIFY(parked);
    QVERIFY(parked->isEmpty());
    // Open again: it is corrected and paid as any open sale, and can be parked again.
    const auto posted = sale::post(
        m_store->db(), {transid, u"B2"_s, u"B2"_s, u"Bread"_s, u"1"_s, u"2.20"_s, recalled->total});
    QVERIFY2(posted, qPrintable(posted ? QString() : posted.refusal().message));
    QCOMPARE(*posted, u"29.4"_s);
    QVERIFY(sale::parkSale(m_store->db(), transid));
    QVERIFY(sale::recallSale(m_store->db(), transid));
    const auto paid = sale::pay(m_store->db(), {transid, u"30"_s, *posted});
    QVERIFY2(paid, qPrintable(paid ? QString() : paid.refusal().message));
    QCOMPARE(paid->change, u"0.60"_s);
}

void TestParking::recallRefused_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<Refusal::Reason>("refusal");
    QTest::addColumn<QString>("message");
    // Another till was first: the sale is open there, and never at two tills at once.
    QTest::newRow("recalled already")
        << u"recalled"_s << Refusal::Reason::NotDone << u"was recalled at another till."_s;
    QTest::newRow("never parked") << u"open"_s << Refusal::Reason::NotDone
                                  << u"was recalled at another till."_s;
    QTest::newRow("voided while parked")
        << u"voided"_s << Refusal::Reason::NotDone << u"was voided while it was parked."_s;
    QTest::newRow("no such sale") << u"unknown"_s << Refusal::Reason::NoSuchSale
                                  << u"There is no sale 999 in the store."_s;
}

void TestParking::recallRefused()
{
    QFETCH(QString, which);
    QFETCH(Refusal::Reason, refusal);
    QFETCH(QString, message);
    const QString recalled = ringUp({u"A1 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), recalled));
    QVERIFY(sale::recallSale(m_store->db(), recalled));
    const QString voided = ringUp({u"B2 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), voided));
    QVERIFY(sale::voidSale(m_store->db(), voided, u"customer left"_s));
    const QString open = ringUp({u"B2 x 2"_s});
    const QString waiting = ringUp({u"B2 x 4"_s});
    QVERIFY(sale::parkSale(m_store->db(), waiting));
    const QString number = which == u"recalled"_s ? recalled
                           : which == u"open"_s   ? open
                           : which == u"voided"_s ? voided
                                                  : u"999"_s;
    const QStringList before = everything(*m_store);
    const auto result = sale::recallSale(m_store->db(), number);
    QVERIFY(!result);
    QCOMPARE(result.refusal().reason, refusal);
    QVERIFY2(result.refusal().message.endsWith(message), qPrintable(result.refusal().message));
    QCOMPARE(everything(*m_store), before);
}

void TestParking::voidOfAParkedSale()
{
    const QString transid = ringUp({u"A1 x 1"_s, u"B2 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), transid));
    const auto voided = sale::voidSale(m_store->db(), transid, u"customer never came back"_s);
    QVERIFY2(voided, qPrintable(voided ? QString() : voided.refusal().message));
    QCOMPARE(voided->total, u"14.70"_s);
    // The mark went with the void: the sale is void, parked no more, and stays as it was.
    QCOMPARE(parkedCount(), u"0"_s);
    QCOMPARE(m_store->rows(u"SELECT transid, reason FROM tblvoid"_s),
             (QList<QVariantList>{{transid, u"customer never came back"_s}}));
    const auto parked = sale::parkedSales(m_store->db());
    QVERIFY(parked);
    QVERIFY(parked->isEmpty());
    QVERIFY(!sale::post(m_store->db(),
                        {transid, u"A1"_s, u"A1"_s, u"Apple"_s, u"1"_s, u"12.50"_s, m_total}));
    const auto takings = sale::takingsOfSession(m_store->db());
    QVERIFY(takings);
    QVERIFY(takings->parked.isEmpty());
    QCOMPARE(takings->voids.size(), 1);
}

void TestParking::takingsListParkedSalesApart()
{
    const QString paid = ringUp({u"A1 x 1"_s});
    QVERIFY(sale::pay(m_store->db(), {paid, u"20"_s, m_total}));
    const QString parked = ringUp({u"A1 x 2"_s, u"B2 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), parked));
    const QString open = ringUp({u"B2 x 1"_s});
    const auto takings = sale::takingsOfSession(m_store->db());
    QVERIFY2(takings, qPrintable(takings ? QString() : takings.refusal().message));
    QCOMPARE(takings->paidSales, 1);
    QCOMPARE(takings->takings.toText(), u"12.5"_s);
    // The parked sale is listed apart, with its value; the open one alone is open.
    QCOMPARE(numbersOf(takings->openSales), QStringList{open});
    QCOMPARE(listed(takings->parked), QStringList{parked + u"|2|27.2"_s});
    QVERIFY(takings->parked.first().parkedAt.isValid());
    const QString text = sale::reportLines(*takings).join(u'\n');
    QVERIFY2(text.contains(u"Parked sales (not counted)"_s), qPrintable(text));
    QVERIFY2(text.contains(u"Parked sales\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"  %1  parked "_s.arg(parked)), qPrintable(text));
    QVERIFY2(text.contains(u"27.20"_s), qPrintable(text));
    const QString csv = QString::fromUtf8(sale::reportCsv(*takings));
    QVERIFY2(csv.contains(u"parked,%1,27.20,"_s.arg(parked)), qPrintable(csv));
    QVERIFY2(csv.contains(u"figure,parked,1,"_s), qPrintable(csv));
    // Once recalled it is an open sale again.
    QVERIFY(sale::recallSale(m_store->db(), parked));
    const auto after = sale::takingsOfSession(m_store->db());
    QVERIFY(after);
    QVERIFY(after->parked.isEmpty());
    QCOMPARE(numbersOf(after->openSales), (QStringList{parked, open}));
}

void TestParking::closeCarriesAParkedSaleOverParked()
{
    const QString paid = ringUp({u"B2 x 1"_s});
    QVERIFY(sale::pay(m_store->db(), {paid, u"5"_s, m_total}));
    const QString parked = ringUp({u"A1 x 1"_s});
    QVERIFY(sale::parkSale(m_store->db(), parked));
    const auto z = sale::closeDay(m_store->db(), u"2.20"_s);
    QVERIFY2(z, qPrintable(z ? QString() : z.refusal().message));
    // The Z report lists it parked, counted in no figure.
    QCOMPARE(listed(z->parked), QStringList{parked + u"|1|12.5"_s});
    QVERIFY(z->openSales.isEmpty());
    QCOMPARE(z->takings.toText(), u"2.2"_s);
    const QString text = sale::reportLines(*z).join(u'\n');
    QVERIFY2(text.contains(u"  %1  parked "_s.arg(parked)), qPrintable(text));
    // It went on into the next session, parked still, and is recalled and paid there.
    const auto next =
        m_store->value(u"SELECT session FROM tbltranstime WHERE transid = ?"_s, {parked});
    QCOMPARE(next.toLongLong(), *z->session + 1);
    QCOMPARE(parkedCount(), u"1"_s);
    const auto reprinted = sale::takingsOfZ(m_store->db(), *z->znumber);
    QVERIFY(reprinted);
    QCOMPARE(listed(reprinted->parked), QStringList{parked + u"|1|12.5"_s});
    const auto nextDay = sale::takingsOfSession(m_store->db(), next.toLongLong());
    QVERIFY(nextDay);
    QCOMPARE(listed(nextDay->parked), QStringList{parked + u"|1|12.5"_s});
    QVERIFY(nextDay->openSales.isEmpty());
    const auto recalled = sale::recallSale(m_store->db(), parked);
    QVERIFY2(recalled, qPrintable(recalled ? QString() : recalled.refusal().message));
    QVERIFY(sale::pay(m_store->db(), {parked, u"20"_s, recalled->total}));
    const auto paidNextDay = sale::takingsOfSession(m_store->db(), next.toLongLong());
    QVERIFY(paidNextDay);
    QCOMPARE(paidNextDay->paidSales, 1);
    QCOMPARE(paidNextDay->takings.toText(), u"12.5"_s);
}

void TestParking::storeFileOfVersion5IsBroughtUpToDate()
{
    KEL_FILE_ONLY(
        "the register brings its file up at start; a server's store is test_servertool's");
    const QString transid = ringUp({u"A1 x 1"_s});
    // The store as version 5 made it: no parked sales, nor their guard.
    for (const QString& statement :
         {u"DROP TRIGGER tbltrans_parked_update"_s, u"DROP TRIGGER tbltrans_parked_delete"_s,
          u"DROP TRIGGER tbltrans2_parked_insert"_s, u"DROP TRIGGER tbltrans2_parked_update"_s,
          u"DROP TRIGGER tbltrans2_parked_delete"_s, u"DROP TABLE tblparked"_s,
          u"PRAGMA user_version = 5"_s})
        QVERIFY2(m_store->exec(statement), qPrintable(statement));
    const QSqlError upgraded = StoreUpgrade::bringUpToDate(m_store->db(), m_store->storePath());
    QVERIFY2(!upgraded.isValid(), qPrintable(upgraded.text()));
    int version = 0;
    QVERIFY(!StoreUpgrade::versionOf(m_store->db(), version).isValid());
    QCOMPARE(version, 6);
    QVERIFY(sale::parkSale(m_store->db(), transid));
    QVERIFY(!m_store->exec(u"UPDATE tbltrans2 SET qty = '9' WHERE transid = ?"_s, {transid}));
    QVERIFY(sale::recallSale(m_store->db(), transid));
    QVERIFY(m_store->exec(u"UPDATE tbltrans2 SET qty = '9' WHERE transid = ?"_s, {transid}));
}

QTEST_GUILESS_MAIN(TestParking)
#include "test_parking.moc"
