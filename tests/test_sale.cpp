// The sale without a window: each operation takes the texts a window would hand it and gives back
// what the window shows next, or the refusal with its message, and then the store is unchanged.

#include "sale/receiptrows.h"
#include "sale/sale.h"
#include "sale/scan.h"
#include "support/storefixture.h"
#include "values/conversions.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using conversions::Currency;
using sale::Refusal;

// Each test calls the sale layer's functions directly on a store made new for it, checks the
// outcome that comes back, value or refusal, and then reads the tables with plain SQL to see what
// was really written. The data tables drive most cases, and an empty expected result or a filled
// message column marks a row that must be refused. The line tests compare the whole line table as
// texts, so an unwanted extra, missing or altered line shows as well. Registering the refusal's
// reason as a metatype lets it stand as a column in those tables.
Q_DECLARE_METATYPE(Refusal::Reason)

namespace {

// Every sale line, one text a line: transid|itemcode|itemname|qty|price|total.
QStringList storedLines(StoreFixture& store)
{
    // A null field becomes an empty text here, so this form cannot tell a null from an empty
    // string. The rows come in the store's own order, which the expected lists rely on.
    QStringList lines;
    for (const QVariantList& row :
         store.rows(u"SELECT transid, itemcode, itemname, qty, price, total FROM tbltrans2"
                    " ORDER BY %1"_s.arg(StoreFixture::storeOrder()))) {
        QStringList cells;
        for (const QVariant& value : row)
            cells << value.toString();
        lines << cells.join(u'|');
    }
    return lines;
}

} // namespace

class TestSale : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openSaleNumbersAndSaves();
    void openSaleRefusedByStore();
    void lookUp_data();
    void lookUp();
    void post_data();
    void post();
    void postAboveLimit_data();
    void postAboveLimit();
    void postAtAnotherPrice_data();
    void postAtAnotherPrice();
    void postRefusedByStoreChangesNothing();
    void postScan_data();
    void postScan();
    void pay_data();
    void pay();
    void deleteLine_data();
    void deleteLine();
    void changeLine_data();
    void changeLine();
    void addItem_data();
    void addItem();
    void receiptRows();

private:
    // Owned here, and set only between init and cleanup; the database handle the tests take from
    // it must not outlive a test.
    std::unique_ptr<StoreFixture> m_store;
};

// Gives every test an open store holding exactly two items and no sale. Tests that count items
// rely on that 2, so another item added here changes what addItem must expect.
void TestSale::init()
{
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    QVERIFY(m_store->open());
    QVERIFY(m_store->addItem(u"A1"_s, u"Apple"_s, u"12.50"_s));
    // The price goes in as a number, unlike Apple's text, so that lookUp meets both kinds. Its
    // text is therefore 2.2 and not 2.20.
    QVERIFY(m_store->addItem(u"B2"_s, u"Bread"_s, 2.2));
}

void TestSale::cleanup()
{
    m_store.reset();
}

void TestSale::openSaleNumbersAndSaves()
{
    // Nothing is passed in but the store: the next number has to come from what the store holds,
    // starting at 1 when it holds no sale.
    for (const QString& expected : {u"1"_s, u"2"_s, u"3"_s}) {
        const auto opened = sale::openSale(m_store->db());
        QVERIFY(opened.ok());
        QCOMPARE(opened.value(), expected);
    }
    // The returned numbers alone would not show that the records were saved, so they are read back
    // too.
    QStringList numbers;
    for (const QVariantList& row : m_store->rows(
             u"SELECT transid FROM tbltrans ORDER BY %1"_s.arg(StoreFixture::storeOrder())))
        numbers << row.value(0).toString();
    QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

void TestSale::openSaleRefusedByStore()
{
    QVERIFY(
        m_store->refuseWrites(u"refuse_sale"_s, u"tbltrans"_s, u"INSERT"_s, u"sales are closed"_s));
    const auto opened = sale::openSale(m_store->db());
    QVERIFY(!opened.ok());
    QCOMPARE(opened.refusal().reason, Refusal::Reason::StoreFailed);
    QVERIFY(opened.refusal().message.startsWith(
        u"The new transaction could not be saved, so it was not opened.\n\n"_s));
    QVERIFY(opened.refusal().message.contains(u"sales are closed"_s));
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tbltrans"_s).toInt(), 0);
}

void TestSale::lookUp_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name"); // empty: "Invalid item code"
    QTest::addColumn<QString>("price");
    QTest::newRow("text price") << u"A1"_s << u"Apple"_s << u"12.50"_s;
    QTest::newRow("number price, as its text") << u"B2"_s << u"Bread"_s << u"2.2"_s;
    QTest::newRow("unknown") << u"ZZ"_s << QString() << QString();
    QTest::newRow("empty code") << QString() << QString() << QString();
    // N1 and P1 are put in by the test body. An item lacking its name or its price is refused just
    // as an unknown code is.
    QTest::newRow("no name") << u"N1"_s << QString() << QString();
    QTest::newRow("no price") << u"P1"_s << QString() << QString();
}

void TestSale::lookUp()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QVERIFY(
        m_store->exec(u"INSERT INTO tblitem VALUES ('N1', NULL, '1.00'), ('P1', 'Pear', NULL)"_s));
    const auto item = sale::lookUp(m_store->db(), code);
    // An empty name stands for all the refused rows, which share one reason and one message.
    if (name.isEmpty()) {
        QVERIFY(!item.ok());
        QCOMPARE(item.refusal().reason, Refusal::Reason::InvalidItemCode);
        QCOMPARE(item.refusal().message, u"Invalid item code"_s);
        return;
    }
    QVERIFY(item.ok());
    QCOMPARE(item->name, name);
    QCOMPARE(item->price, price);
}

void TestSale::post_data()
{
    QTest::addColumn<QString>("lookedUp"); // the code the name and price belong to
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("runningTotal");
    QTest::addColumn<QString>("newTotal"); // empty: refused
    QTest::addColumn<Refusal::Reason>("reason");
    QTest::addColumn<QStringList>("lines"); // after posting A1 once before, when not refused
    QTest::addColumn<QString>("again");     // the quantity posted next of the same item

    const auto none = Refusal::Reason::StoreFailed; // unused for postings that pass
    QTest::newRow("first line") << u"A1"_s << u"Apple"_s << u"2"_s << u"12.50"_s << u"0"_s
                                << u"25"_s << none << QStringList{u"7|A1|Apple|2|12.50|25"_s}
                                << u"1"_s;
    // The line keeps the posted amount unrounded; the running total moves in exact currency. (A
    // store file keeps the amount as a number, every bit of it; the server keeps every value as
    // text, a number in its fifteen digits.)
    QTest::newRow("total moves in currency")
        << u"A1"_s << u"Apple"_s << u"3"_s << u"0.10"_s << u"0.20"_s << u"0.5"_s << none
        << QStringList{u"7|A1|Apple|3|0.10|"_s +
                       (StoreFixture::onServer() ? u"0.3"_s : u"0.30000000000000004"_s)}
        << u"1"_s;
    // Each posting of a third of a unit moves the total by its amount rounded to the currency;
    // the line moves by the same, not by the unrounded amount.
    QTest::newRow("the same part of a unit twice")
        << u"A1"_s << u"Apple"_s << u"0.333"_s << u"1.99"_s << u"0"_s << u"0.6627"_s << none
        << QStringList{u"7|A1|Apple|0.333|1.99|0.66267"_s} << u"0.333"_s;
    QTest::newRow("no item looked up")
        << QString() << QString() << u"2"_s << QString() << u"0"_s << QString()
        << Refusal::Reason::NoItemChosen << QStringList() << QString();
    QTest::newRow("no quantity") << u"A1"_s << u"Apple"_s << QString() << u"12.50"_s << u"0"_s
                                 << QString() << Refusal::Reason::NoQuantity << QStringList()
                                 << QString();
    QTest::newRow("code changed since the lookup")
        << u"B2"_s << u"Bread"_s << u"2"_s << u"2.20"_s << u"0"_s << QString()
        << Refusal::Reason::NoItemChosen << QStringList() << QString();
    QTest::newRow("amount beyond the currency")
        << u"A1"_s << u"Apple"_s << u"99999999999999999999"_s << u"12.50"_s << u"0"_s << QString()
        << Refusal::Reason::TooLarge << QStringList() << QString();
}

void TestSale::post()
{
    QFETCH(QString, lookedUp);
    QFETCH(QString, name);
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, runningTotal);
    QFETCH(QString, newTotal);
    QFETCH(Refusal::Reason, reason);
    QFETCH(QStringList, lines);
    QFETCH(QString, again);

    const std::optional<QString> lookedUpCode =
        lookedUp.isNull() ? std::nullopt : std::optional<QString>(lookedUp);
    const auto posted =
        sale::post(m_store->db(), {u"7"_s, u"A1"_s, lookedUpCode, name, qty, price, runningTotal});
    if (newTotal.isEmpty()) {
        QVERIFY(!posted.ok());
        QCOMPARE(posted.refusal().reason, reason);
        QVERIFY(storedLines(*m_store).isEmpty());
        return;
    }
    QVERIFY(posted.ok());
    QCOMPARE(posted.value(), newTotal);
    QCOMPARE(storedLines(*m_store), lines);

    // The same item again grows its line by the same amount as the total, never a second line.
    const double lineBefore = m_store->value(u"SELECT total FROM tbltrans2"_s).toDouble();
    const auto merged = sale::post(
        m_store->db(), {u"7"_s, u"A1"_s, lookedUpCode, name, again, price, posted.value()});
    QVERIFY(merged.ok());
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tbltrans2"_s).toInt(), 1);
    const double lineAfter = m_store->value(u"SELECT total FROM tbltrans2"_s).toDouble();
    const auto lineGrowth = Currency::fromDouble(lineAfter - lineBefore);
    const auto totalGrowth =
        Currency::fromText(merged.value())->minus(*Currency::fromText(posted.value()));
    QCOMPARE(lineGrowth, totalGrowth);
    // Finer than the currency's unit: a growth a fraction of a unit off rounds to the same.
    QVERIFY2(std::abs(lineAfter - lineBefore - totalGrowth->toDouble()) < 1e-9,
             qPrintable(QString::number(lineAfter - lineBefore, 'g', 17)));
}

void TestSale::postAboveLimit_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<qint64>("limit");     // 0: none, as for a quantity the cashier confirmed
    QTest::addColumn<QString>("question"); // empty: posted
    QTest::newRow("below") << u"998"_s << qint64(999) << QString();
    QTest::newRow("at the limit") << u"999"_s << qint64(999) << QString();
    QTest::newRow("above") << u"1000"_s << qint64(999) << u"Post 1000 x O'Hara's oat biscuits?"_s;
    QTest::newRow("a scanned code")
        << u"50025"_s << qint64(999) << u"Post 50025 x O'Hara's oat biscuits?"_s;
    QTest::newRow("a lower limit")
        << u"11"_s << qint64(10) << u"Post 11 x O'Hara's oat biscuits?"_s;
    QTest::newRow("confirmed") << u"50025"_s << qint64(0) << QString();
}

void TestSale::postAboveLimit()
{
    QFETCH(QString, qty);
    QFETCH(qint64, limit);
    QFETCH(QString, question);
    const QString name = u"O'Hara's oat biscuits"_s;
    const auto posted = sale::post(
        m_store->db(), {u"7"_s, u"4002"_s, u"4002"_s, name, qty, u"0.85"_s, u"0"_s, limit});
    if (!question.isEmpty()) {
        QVERIFY(!posted.ok());
        QCOMPARE(posted.refusal().reason, Refusal::Reason::QuantityAboveLimit);
        QCOMPARE(posted.refusal().message, question);
        QVERIFY(storedLines(*m_store).isEmpty());
        return;
    }
    QVERIFY(posted.ok());
    QCOMPARE(storedLines(*m_store).size(), 1);
}

void TestSale::postAtAnotherPrice_data()
{
    // Postings of A1 in one sale, each "quantity x price" at the price shown when it was looked
    // up; the lines they leave, and the running total.
    QTest::addColumn<QStringList>("postings");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("runningTotal");
    QTest::newRow("same price: one line") << QStringList{u"1 x 3.10"_s, u"1 x 3.10"_s}
                                          << QStringList{u"7|A1|Apple|2|3.10|6.2"_s} << u"6.2"_s;
    QTest::newRow("price raised during the sale: a line of its own")
        << QStringList{u"1 x 3.10"_s, u"1 x 3.30"_s}
        << QStringList{u"7|A1|Apple|1|3.10|3.1"_s, u"7|A1|Apple|1|3.30|3.3"_s} << u"6.4"_s;
    QTest::newRow("price lowered and back: each price keeps its line")
        << QStringList{u"1 x 3.10"_s, u"2 x 2.90"_s, u"2 x 3.10"_s, u"1 x 2.90"_s}
        << QStringList{u"7|A1|Apple|3|3.10|9.3"_s, u"7|A1|Apple|3|2.90|8.7"_s} << u"18"_s;
}

void TestSale::postAtAnotherPrice()
{
    QFETCH(QStringList, postings);
    QFETCH(QStringList, lines);
    QFETCH(QString, runningTotal);
    QString running = u"0"_s;
    for (const QString& posting : postings) {
        const QStringList parts = posting.split(u" x "_s);
        const auto posted = sale::post(
            m_store->db(), {u"7"_s, u"A1"_s, u"A1"_s, u"Apple"_s, parts[0], parts[1], running});
        QVERIFY(posted.ok());
        running = posted.value();
    }
    QCOMPARE(storedLines(*m_store), lines);
    QCOMPARE(running, runningTotal);
    // Every line's quantity times its price is its total, to the cent.
    for (const QVariantList& line : m_store->rows(u"SELECT qty, price, total FROM tbltrans2"_s)) {
        const auto worth = Currency::fromDouble(conversions::numberOfValue(line[0]) *
                                                conversions::numberOfValue(line[1]));
        const auto total = Currency::fromDouble(conversions::numberOfValue(line[2]));
        QVERIFY(worth && total);
        QCOMPARE(conversions::amountFormat(worth->toText()),
                 conversions::amountFormat(total->toText()));
    }
}

void TestSale::postRefusedByStoreChangesNothing()
{
    // The store has no lines yet, so the posting has to insert one and meets the refusal; a merge
    // into an existing line would not be an insert.
    QVERIFY(m_store->refuseWrites(u"lines_closed"_s, u"tbltrans2"_s, u"INSERT"_s,
                                  u"lines are closed"_s));
    const auto posted = sale::post(
        m_store->db(), {u"1"_s, u"A1"_s, u"A1"_s, u"Apple"_s, u"2"_s, u"12.50"_s, u"0"_s});
    QVERIFY(!posted.ok());
    QCOMPARE(posted.refusal().reason, Refusal::Reason::StoreFailed);
    QVERIFY(posted.refusal().message.startsWith(u"The item could not be added.\n\n"_s));
    QVERIFY(posted.refusal().message.contains(u"lines are closed"_s));
    QVERIFY(storedLines(*m_store).isEmpty());
}

void TestSale::postScan_data()
{
    // The scans of one sale, each posted after the one before; every one but the last must
    // pass, and the last, refused, leaves the lines the others wrote.
    QTest::addColumn<QString>("layout"); // of every in-store prefix
    QTest::addColumn<QStringList>("perKg");
    QTest::addColumn<bool>("multiply");
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("total");   // "(code)": the last is an ordinary code, not posted
    QTest::addColumn<QString>("refused"); // the last scan's message; empty when it is posted

    const QString p55 = u"price-5-5"_s;
    const QString w55 = u"weight-5-5"_s;
    const QString misread = sale::misreadMessage();
    // Cheddar 00077 at 12.00, ham 00042 at 12.25, saffron 00099 at 900000000000000 (per kg).
    QTest::newRow("price line") << p55 << QStringList() << false << QStringList{u"2000077003490"_s}
                                << QStringList{u"7|00077|Cheddar|1|3.49|3.49"_s} << u"3.49"_s
                                << QString();
    QTest::newRow("two price labels, two lines")
        << p55 << QStringList() << false << QStringList{u"2000077003490"_s, u"2000077003490"_s}
        << QStringList{u"7|00077|Cheddar|1|3.49|3.49"_s, u"7|00077|Cheddar|1|3.49|3.49"_s}
        << u"6.98"_s << QString();
    QTest::newRow("weight line, 750 g at 12.00/kg")
        << w55 << QStringList() << false << QStringList{u"2800077007500"_s}
        << QStringList{u"7|00077|Cheddar 0.750 kg @ 12.00/kg|1|9.00|9"_s} << u"9"_s << QString();
    QTest::newRow("weight rounded down to the cent")
        << w55 << QStringList() << false << QStringList{u"2800042001250"_s}
        << QStringList{u"7|00042|Ham 0.125 kg @ 12.25/kg|1|1.53|1.53"_s} << u"1.53"_s << QString();
    QTest::newRow("weight, half a cent rounded away from zero")
        << w55 << QStringList() << false << QStringList{u"2800042005005"_s}
        << QStringList{u"7|00042|Ham 0.500 kg @ 12.25/kg|1|6.13|6.13"_s} << u"6.13"_s << QString();
    QTest::newRow("two weight labels, two lines")
        << w55 << QStringList() << false << QStringList{u"2800077007500"_s, u"2800077007500"_s}
        << QStringList{u"7|00077|Cheddar 0.750 kg @ 12.00/kg|1|9.00|9"_s,
                       u"7|00077|Cheddar 0.750 kg @ 12.00/kg|1|9.00|9"_s}
        << u"18"_s << QString();
    QTest::newRow("weight of an item marked per kg")
        << w55 << QStringList{u"00077"_s} << false << QStringList{u"2800077007500"_s}
        << QStringList{u"7|00077|Cheddar 0.750 kg @ 12.00/kg|1|9.00|9"_s} << u"9"_s << QString();
    QTest::newRow("weight of an item priced per piece")
        << w55 << QStringList{u"00042"_s} << false << QStringList{u"2800077007500"_s}
        << QStringList() << QString()
        << u"Cheddar (00077) is priced per piece, not per kilogram: its weight barcode cannot be sold."_s;
    QTest::newRow("unknown item") << p55 << QStringList() << false
                                  << QStringList{u"2000077003490"_s, u"2000088003496"_s}
                                  << QStringList{u"7|00077|Cheddar|1|3.49|3.49"_s} << QString()
                                  << u"Invalid item code"_s;
    QTest::newRow("misread") << p55 << QStringList() << false
                             << QStringList{u"2000077003490"_s, u"2000077003491"_s}
                             << QStringList{u"7|00077|Cheddar|1|3.49|3.49"_s} << QString()
                             << misread;
    QTest::newRow("price check digit wrong")
        << u"price-5-4-check"_s << QStringList() << false << QStringList{u"0212345828755"_s}
        << QStringList() << QString() << misread;
    QTest::newRow("no price") << p55 << QStringList() << false << QStringList{u"2000077000000"_s}
                              << QStringList() << QString()
                              << u"The barcode carries no price: label the item again."_s;
    QTest::newRow("no weight") << w55 << QStringList() << false << QStringList{u"2800077000006"_s}
                               << QStringList() << QString()
                               << u"The barcode carries no weight: weigh the item again."_s;
    QTest::newRow("less than a cent")
        << w55 << QStringList() << false << QStringList{u"2800101000019"_s} << QStringList()
        << QString() << u"0.001 kg of Salt comes to less than a cent."_s;
    QTest::newRow("weight beyond the currency")
        << w55 << QStringList() << false << QStringList{u"2800099999999"_s} << QStringList()
        << QString() << u"The amount is too large for the register."_s;
    QTest::newRow("an ordinary code is left to the lookup")
        << p55 << QStringList() << false << QStringList{u"A1"_s} << QStringList() << u"(code)"_s
        << QString();
    QTest::newRow("no layout: a label is an ordinary code")
        << QString() << QStringList() << false << QStringList{u"2000077003490"_s} << QStringList()
        << u"(code)"_s << QString();

    // A quantity before the code, where the shop multiplies.
    QTest::newRow("3*A1") << QString() << QStringList() << true << QStringList{u"3*A1"_s}
                          << QStringList{u"7|A1|Apple|3|12.50|37.5"_s} << u"37.5"_s << QString();
    QTest::newRow("2*B2: at the price as shown")
        << QString() << QStringList() << true << QStringList{u"2*B2"_s}
        << QStringList{u"7|B2|Bread|2|2.20|4.4"_s} << u"4.4"_s << QString();
    QTest::newRow("3*A1 twice: one line, as A1 is merged")
        << QString() << QStringList() << true << QStringList{u"3*A1"_s, u"2*A1"_s}
        << QStringList{u"7|A1|Apple|5|12.50|62.5"_s} << u"62.5"_s << QString();
    QTest::newRow("2* a price label")
        << p55 << QStringList() << true << QStringList{u"2*2000077003490"_s}
        << QStringList{u"7|00077|Cheddar|2|3.49|6.98"_s} << u"6.98"_s << QString();
    QTest::newRow("2* a weight label")
        << w55 << QStringList() << true << QStringList{u"2*2800077007500"_s} << QStringList()
        << QString()
        << u"Cheddar is sold by the weight on its label: scan it without a quantity."_s;
    QTest::newRow("3* an unknown code")
        << QString() << QStringList() << true << QStringList{u"3*ZZ"_s} << QStringList()
        << QString() << u"Invalid item code"_s;
    QTest::newRow("3*A1 without multiplying: a code")
        << QString() << QStringList() << false << QStringList{u"3*A1"_s} << QStringList()
        << u"(code)"_s << QString();
    QTest::newRow("a quantity above the limit is asked about")
        << QString() << QStringList() << true << QStringList{u"1000*A1"_s} << QStringList()
        << QString() << u"Post 1000 x Apple?"_s;
    const QString badQuantity =
        u"Type the quantity, a whole number above 0, then * and the item: 3*4002."_s;
    for (const QString& bad :
         {u"0*A1"_s, u"*A1"_s, u"3*"_s, u"3**A1"_s, u"x*A1"_s, u"3*A1*2"_s, u"-3*A1"_s, u"03*A1"_s})
        QTest::addRow("bad quantity, %s", qPrintable(bad))
            << QString() << QStringList() << true << QStringList{bad} << QStringList() << QString()
            << badQuantity;
}

void TestSale::postScan()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, perKg);
    QFETCH(bool, multiply);
    QFETCH(QStringList, scans);
    QFETCH(QStringList, lines);
    QFETCH(QString, total);
    QFETCH(QString, refused);
    QVERIFY(m_store->addItem(u"00077"_s, u"Cheddar"_s, u"12.00"_s));
    QVERIFY(m_store->addItem(u"00042"_s, u"Ham"_s, u"12.25"_s));
    QVERIFY(m_store->addItem(u"00099"_s, u"Saffron"_s, u"900000000000000"_s));
    QVERIFY(m_store->addItem(u"00101"_s, u"Salt"_s, u"0.49"_s));
    Barcodes::Rules rules;
    const auto named = Barcodes::layoutNamed(layout);
    for (const int prefix : Barcodes::prefixes)
        rules.setLayout(prefix, named);
    rules.perKg = perKg;
    rules.multiply = multiply;

    QString running = u"0"_s;
    for (qsizetype i = 0; i < scans.size(); ++i) {
        const auto posted = sale::postScan(m_store->db(), rules, {u"7"_s, scans[i], running, 999});
        if (i + 1 == scans.size() && !refused.isEmpty()) {
            QVERIFY(!posted.ok());
            QCOMPARE(posted.refusal().message, refused);
            break;
        }
        QVERIFY2(posted.ok(), qPrintable(posted ? QString() : posted.refusal().message));
        if (!posted.value()) {
            QCOMPARE(total, u"(code)"_s);
            break;
        }
        running = *posted.value();
        if (i + 1 == scans.size())
            QCOMPARE(running, total);
    }
    QCOMPARE(storedLines(*m_store), lines);
    // Every line's quantity times its price is its total, to the cent.
    for (const QVariantList& line : m_store->rows(u"SELECT qty, price, total FROM tbltrans2"_s)) {
        const auto worth = Currency::fromDouble(conversions::numberOfValue(line[0]) *
                                                conversions::numberOfValue(line[1]));
        QCOMPARE(conversions::amountFormat(worth->toText()),
                 conversions::amountFormat(line[2].toString()));
    }
}

void TestSale::pay_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("change"); // empty: refused
    QTest::addColumn<QString>("message");

    const QString notPlain = u"The amount paid must be a plain amount such as 20.00 or 20: digits, "
                             u"with a point and one or two decimals if it has any."_s;
    QTest::newRow("more than the total") << u"20.00"_s << u"12.50"_s << u"7.50"_s << QString();
    QTest::newRow("exact") << u"12.50"_s << u"12.50"_s << u"0.00"_s << QString();
    QTest::newRow("whole amount") << u"20"_s << u"12.50"_s << u"7.50"_s << QString();
    QTest::newRow("one decimal") << u"20.5"_s << u"12.50"_s << u"8.00"_s << QString();
    // Worked out in doubles, these were 0.0499999999999998 and 0.00999999999999979.
    QTest::newRow("5.00 on 4.95") << u"5.00"_s << u"4.95"_s << u"0.05"_s << QString();
    QTest::newRow("10.00 on 9.99") << u"10.00"_s << u"9.99"_s << u"0.01"_s << QString();
    QTest::newRow("on the first sale's 0") << u"0"_s << u"0"_s << u"0.00"_s << QString();
    QTest::newRow("the largest amount")
        << u"922337203685477.58"_s << u"0.00"_s << u"922337203685477.58"_s << QString();
    QTest::newRow("empty") << QString() << u"12.50"_s << QString()
                           << u"Please entere a amount paid"_s;
    QTest::newRow("too little") << u"10.00"_s << u"12.50"_s << QString() << u"Insufficient funds"_s;
    QTest::newRow("decimal comma") << u"20,50"_s << u"2.20"_s << QString() << notPlain;
    QTest::newRow("number then letters") << u"20abc"_s << u"2.20"_s << QString() << notPlain;
    QTest::newRow("letters against a zero total") << u"abc"_s << u"0"_s << QString() << notPlain;
    QTest::newRow("letters against a total") << u"abc"_s << u"12.50"_s << QString() << notPlain;
    QTest::newRow("negative") << u"-5.00"_s << u"0"_s << QString() << notPlain;
    QTest::newRow("exponent") << u"1e3"_s << u"12.50"_s << QString() << notPlain;
    QTest::newRow("three decimals") << u"20.005"_s << u"12.50"_s << QString() << notPlain;
    QTest::newRow("blank before") << u" 20"_s << u"12.50"_s << QString() << notPlain;
    QTest::newRow("beyond a double") << u"1e400"_s << u"12.50"_s << QString() << notPlain;
    QTest::newRow("beyond the currency") << u"922337203685477.59"_s << u"12.50"_s << QString()
                                         << u"The amount paid is too large for the register."_s;
}

void TestSale::pay()
{
    QFETCH(QString, paid);
    QFETCH(QString, total);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans (transid) VALUES ('4')"_s));

    const auto result = sale::pay(m_store->db(), {u"4"_s, paid, total});
    const QVariantList record =
        m_store->rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans"_s).value(0);
    if (change.isEmpty()) {
        QVERIFY(!result.ok());
        QCOMPARE(result.refusal().message, message);
        QCOMPARE(record.size(), 3);
        for (const QVariant& field : record)
            QVERIFY(field.isNull());
        return;
    }
    QVERIFY(result.ok());
    QCOMPARE(result->change, change);
    QCOMPARE(record, (QVariantList{paid, result->change, total}));
}

void TestSale::deleteLine_data()
{
    QTest::addColumn<QString>("itemname");
    QTest::addColumn<bool>("byPlace");         // the pick knows the line the row showed
    QTest::addColumn<QString>("runningTotal"); // empty: "Please choose a item first"
    QTest::addColumn<QStringList>("left");

    // The line that goes is T1 with its 15, and 47.50 less 15 is 32.5.
    QTest::newRow("picked by its row")
        << u"Tea"_s << true << u"32.5"_s << QStringList{u"5|C3|Tea|1|2.50|2.5"_s};
    QTest::newRow("picked by name: the first line of it")
        << u"Tea"_s << false << u"32.5"_s << QStringList{u"5|C3|Tea|1|2.50|2.5"_s};
    QTest::newRow("nothing picked")
        << QString() << false << QString()
        << QStringList{u"5|T1|Tea|6|2.50|15"_s, u"5|C3|Tea|1|2.50|2.5"_s};
    // A picked header row hands over its cell text as the name. No line is called ITEM, so nothing
    // is deleted.
    QTest::newRow("a header row") << u"ITEM"_s << false << QString()
                                  << QStringList{u"5|T1|Tea|6|2.50|15"_s, u"5|C3|Tea|1|2.50|2.5"_s};
}

void TestSale::deleteLine()
{
    QFETCH(QString, itemname);
    QFETCH(bool, byPlace);
    QFETCH(QString, runningTotal);
    QFETCH(QStringList, left);
    // Both lines are named Tea but differ in code, quantity and total, so what is left shows which
    // one was deleted.
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 VALUES ('5', 'T1', 'Tea', '6', '2.50', 15),"
                          " ('5', 'C3', 'Tea', '1', '2.50', 2.5)"_s));
    // The lowest place in store order belongs to the line inserted first, T1.
    const qint64 first =
        m_store->value(u"SELECT min(%1) FROM tbltrans2"_s.arg(StoreFixture::storeOrder()))
            .toLongLong();

    const sale::Pick pick{itemname, byPlace ? std::optional<qint64>(first) : std::nullopt};
    // The running total is the caller's figure, not the sum of the stored lines, which is 17.5;
    // the result shows that the deleted amount is taken off the text passed in.
    const auto deleted = sale::deleteLine(m_store->db(), u"5"_s, pick, u"47.50"_s);
    if (runningTotal.isEmpty()) {
        QVERIFY(!deleted.ok());
        QCOMPARE(deleted.refusal().message, u"Please choose a item first"_s);
    } else {
        QVERIFY(deleted.ok());
        QCOMPARE(deleted->runningTotal, runningTotal);
        // Says whether the very line picked was deleted. It is false for a pick by name alone,
        // although a line was deleted then too.
        QCOMPARE(deleted->pickedLineDeleted, byPlace);
    }
    QCOMPARE(storedLines(*m_store), left);
}

void TestSale::changeLine_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("newTotal");
    QTest::addColumn<bool>("lineThere");
    QTest::addColumn<QString>("runningTotal"); // what the running total becomes; "-" unmoved
    QTest::addColumn<QString>("message");      // empty: saved

    const QString badQuantity = u"The new quantity must be a whole number greater than 0, such "
                                u"as 2."_s;
    const QString badTotal = u"The new total must be a plain amount such as 25.00 or 25: digits, "
                             u"with a point and one or two decimals if it has any."_s;
    QTest::newRow("total moves") << u"2"_s << u"25.00"_s << true << u"35"_s << QString();
    QTest::newRow("same total") << u"2"_s << u"12.50"_s << true << u"-"_s << QString();
    QTest::newRow("a total of 0") << u"2"_s << u"0.00"_s << true << u"10"_s << QString();
    QTest::newRow("a whole total") << u"2"_s << u"25"_s << true << u"35"_s << QString();
    QTest::newRow("line gone") << u"2"_s << u"25.00"_s << false << QString()
                               << u"The line is no longer in the sale."_s;
    QTest::newRow("quantity letters") << u"abc"_s << u"0.00"_s << true << QString() << badQuantity;
    QTest::newRow("quantity empty") << QString() << u"0.00"_s << true << QString() << badQuantity;
    QTest::newRow("quantity 0") << u"0"_s << u"0.00"_s << true << QString() << badQuantity;
    QTest::newRow("quantity 00") << u"00"_s << u"0.00"_s << true << QString() << badQuantity;
    QTest::newRow("quantity negative") << u"-1"_s << u"12.50"_s << true << QString() << badQuantity;
    QTest::newRow("quantity a fraction")
        << u"1.5"_s << u"18.75"_s << true << QString() << badQuantity;
    QTest::newRow("quantity with a blank")
        << u"2 "_s << u"25.00"_s << true << QString() << badQuantity;
    QTest::newRow("quantity after letters")
        << u"2abc"_s << u"25.00"_s << true << QString() << badQuantity;
    QTest::newRow("total negative") << u"2"_s << u"-10"_s << true << QString() << badTotal;
    QTest::newRow("total empty") << u"2"_s << QString() << true << QString() << badTotal;
    QTest::newRow("total letters") << u"2"_s << u"abc"_s << true << QString() << badTotal;
    QTest::newRow("total decimal comma") << u"2"_s << u"25,00"_s << true << QString() << badTotal;
    QTest::newRow("total three decimals") << u"2"_s << u"25.005"_s << true << QString() << badTotal;
    QTest::newRow("total beyond a double") << u"2"_s << u"1e300"_s << true << QString() << badTotal;
    QTest::newRow("total beyond the currency")
        << u"2"_s << u"922337203685477.59"_s << true << QString()
        << u"The new total is too large for the register."_s;
    QTest::newRow("quantity beyond the currency")
        << u"99999999999999999999999"_s << u"25.00"_s << true << QString()
        << u"The amount is too large for the register."_s;
}

void TestSale::changeLine()
{
    QFETCH(QString, qty);
    QFETCH(QString, newTotal);
    QFETCH(bool, lineThere);
    QFETCH(QString, runningTotal);
    QFETCH(QString, message);
    QVERIFY(
        m_store->exec(u"INSERT INTO tbltrans2 VALUES ('5', 'A1', 'Apple', '1', '12.50', 12.5)"_s));
    const auto line = sale::readPickedLine(m_store->db(), u"5"_s, {u"Apple"_s, std::nullopt});
    QVERIFY(line.ok());
    QCOMPARE(line->qty, u"1"_s);
    QCOMPARE(line->total, u"12.5"_s);
    if (!lineThere)
        QVERIFY(m_store->exec(u"DELETE FROM tbltrans2"_s));
    const QStringList before = storedLines(*m_store);

    const auto changed =
        sale::changeLine(m_store->db(), {u"5"_s, u"Apple"_s, line->place, qty, u"12.50"_s,
                                         u"12.50"_s, newTotal, u"22.50"_s});
    if (!message.isEmpty()) {
        QVERIFY(!changed.ok());
        QCOMPARE(changed.refusal().message, message);
        QCOMPARE(storedLines(*m_store), before);
        return;
    }
    QVERIFY(changed.ok());
    QCOMPARE(changed.value().value_or(u"-"_s), runningTotal);
    QCOMPARE(storedLines(*m_store), QStringList{u"5|A1|Apple|"_s + qty + u"|12.50|"_s + newTotal});
}

void TestSale::addItem_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message"); // empty: added

    QTest::newRow("new item") << u"C3"_s << u"Cheese"_s << u"3.45"_s << QString();
    QTest::newRow("code taken") << u"A1"_s << u"Avocado"_s << u"1.00"_s
                                << u"Itemcode already exists"_s;
    QTest::newRow("no code") << QString() << u"Cheese"_s << u"3.45"_s << u"Fill up all fields"_s;
    QTest::newRow("no name") << u"C3"_s << QString() << u"3.45"_s << u"Fill up all fields"_s;
    QTest::newRow("no price") << u"C3"_s << u"Cheese"_s << QString() << u"Fill up all fields"_s;
    const QString notPlain = u"The price must be a plain amount such as 12.50 or 12: digits, "
                             u"with a point and one or two decimals if it has any."_s;
    QTest::newRow("decimal comma") << u"C3"_s << u"Cheese"_s << u"3,45"_s << notPlain;
    QTest::newRow("three decimals") << u"C3"_s << u"Cheese"_s << u"3.455"_s << notPlain;
    QTest::newRow("negative") << u"C3"_s << u"Cheese"_s << u"-1"_s << notPlain;
    // A well-formed amount with two decimals, so it passes the check on its form and is refused
    // for its size alone.
    QTest::newRow("beyond the currency") << u"C3"_s << u"Cheese"_s << u"922337203685477.59"_s
                                         << u"The price is too large for the register."_s;
}

void TestSale::addItem()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, message);
    const auto added = sale::addItem(m_store->db(), code, name, price);
    const int items = m_store->value(u"SELECT count(*) FROM tblitem"_s).toInt();
    if (!message.isEmpty()) {
        QVERIFY(!added.ok());
        QCOMPARE(added.refusal().message, message);
        // Still the two items from init: a refused item adds nothing.
        QCOMPARE(items, 2);
        return;
    }
    QVERIFY(added.ok());
    QCOMPARE(items, 3);
    QCOMPARE(m_store->rows(u"SELECT itemname, price FROM tblitem WHERE itemcode = ?"_s, {code}),
             (QList<QVariantList>{{name, price}}));
}

void TestSale::receiptRows()
{
    const QDateTime now(QDate(2026, 12, 22), QTime(9, 5, 7));
    const QList<sale::ReceiptRow> header = sale::receiptHeader(now);
    QCOMPARE(header.size(), 8);
    QCOMPARE(header[0].cells[1], u"KEL System"_s);
    QCOMPARE(header[1].cells[1], u"Access and Orvik"_s);
    QCOMPARE(header[7].cells,
             (std::array<QString, 4>{u"QTY"_s, u"ITEM"_s, u"PRICE"_s, u"TOTAL"_s}));

    // A line without a quantity is left out; a missing name leaves its cell empty.
    QVERIFY(m_store->exec(
        u"INSERT INTO tbltrans2 VALUES ('5', 'A1', 'Apple', '5', '1.50', 7.5),"
        " ('5', 'B2', 'Bread', NULL, '2.20', 2.2),"
        " ('5', 'C3', NULL, 2, '1.00', 2), ('6', 'A1', 'Apple', '1', '1.50', 1.5)"_s));
    const QList<sale::ReceiptRow> lines = sale::receiptLines(m_store->db(), u"5"_s);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].cells, (std::array<QString, 4>{u"5"_s, u"Apple"_s, u"1.50"_s, u"7.5"_s}));
    QCOMPARE(lines[1].cells, (std::array<QString, 4>{u"2"_s, QString(), u"1.00"_s, u"2"_s}));
    QVERIFY(lines[0].line && lines[1].line && *lines[0].line < *lines[1].line);

    const QList<sale::ReceiptRow> footer = sale::receiptFooter(u"12.50"_s, u"20.00"_s, u"7.5"_s);
    QCOMPARE(footer.size(), 5);
    QCOMPARE(footer[1].cells[1], QString(43, u'-'));
    QCOMPARE(footer[4].cells[1], u"Change"_s);
    QCOMPARE(footer[4].cells[2], u"7.5"_s);

    // Paid by several tenders: a row each in place of Paid, the change after them.
    const QList<sale::ReceiptRow> split = sale::receiptFooter(
        u"27.40"_s, u"30.00"_s, {{u"Voucher"_s, u"10.00"_s}, {u"Cash"_s, u"20.00"_s}}, u"2.60"_s);
    QStringList texts;
    for (const sale::ReceiptRow& row : split.mid(2))
        texts << row.cells[1] + u' ' + row.cells[2];
    QCOMPARE(texts, (QStringList{u"Total 27.40"_s, u"Voucher 10.00"_s, u"Cash 20.00"_s,
                                 u"Change 2.60"_s}));
    QCOMPARE(sale::receiptFooter(u"12.50"_s, u"20.00"_s, {}, u"7.5"_s), footer);
}

// Runs on a QCoreApplication without a display, so nothing tested here may create a widget.
QTEST_GUILESS_MAIN(TestSale)
#include "test_sale.moc"
