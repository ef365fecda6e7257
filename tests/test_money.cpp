// Money beyond a sale paid in cash, without a window: payments in parts by several tenders,
// refunds and their limits, voids and the drawer's cash in and out. Each refused step leaves the
// store as it was; nothing that was paid is ever changed.

#include "sale/money.h"
#include "sale/paidsale.h"
#include "sale/sale.h"
#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "support/storefixture.h"
#include "support/storetexts.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using sale::Refusal;

Q_DECLARE_METATYPE(Refusal::Reason)

namespace {

Tenders::Rules shopRules()
{
    Tenders::Rules rules;
    rules.tenders << Tenders::Tender{u"card"_s, u"Card"_s, false}
                  << Tenders::Tender{u"voucher"_s, u"Voucher"_s, true}
                  << Tenders::Tender{u"Cheque"_s, u"Cheque"_s, true};
    return rules;
}

// "tender|amount" a row, in the order saved.
QStringList tenderTexts(const QList<sale::TenderAmount>& tenders)
{
    QStringList texts;
    for (const sale::TenderAmount& tender : tenders)
        texts << tender.tender + u'|' + tender.amount;
    return texts;
}

// What the store holds, a text a row, to tell that a refused step wrote nothing and that a
// refund left its sale as it was.
QStringList everything(StoreFixture& store)
{
    return rowTexts(
        store,
        {u"SELECT transid, paid, \"Change\", totalamount FROM tbltrans ORDER BY %1"_s,
         u"SELECT transid, itemcode, itemname, qty, price, total FROM tbltrans2 ORDER BY %1"_s,
         u"SELECT transid, tender, amount FROM tbltender ORDER BY %1"_s,
         u"SELECT transid, original FROM tblrefund ORDER BY %1"_s,
         u"SELECT transid, line, qty FROM tblrefundline ORDER BY %1"_s,
         u"SELECT transid, reason FROM tblvoid ORDER BY %1"_s,
         u"SELECT kind, amount, reason FROM tbldrawer ORDER BY %1"_s});
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void splitPayment_data();
    void splitPayment();
    void splitPaymentCheckedAgainstTheTotalAtPayment();
    void drawerOpensFor_data();
    void drawerOpensFor();
    void refund_data();
    void refund();
    void refundsToTheCent();
    void refundRefused_data();
    void refundRefused();
    void refundWithoutReceipt_data();
    void refundWithoutReceipt();
    void paidSaleReadBack();
    void voidSale();
    void voidRefused_data();
    void voidRefused();
    void moveCash_data();
    void moveCash();
    void tenderRulesFromSettings();
    void dayOfEveryOperation();

private:
    // Opens a sale and posts each "code x qty"; gives its number and leaves its running total in
    // m_total.
    QString ringUp(const QStringList& lines);
    // The sale 39.70 (3 x Apple 12.50, 1 x Bread 2.20) paid by card 20.00 and cash 20.00, change
    // 0.30.
    QString paidByCardAndCash();
    // The place of the sale's line of the item.
    qint64 placeOf(const QString& transid, const QString& itemcode);

    std::unique_ptr<StoreFixture> m_store;
    QString m_total;
};

void TestMoney::init()
{
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    QVERIFY(m_store->open());
    QVERIFY(m_store->addItem(u"A1"_s, u"Apple"_s, u"12.50"_s));
    QVERIFY(m_store->addItem(u"B2"_s, u"Bread"_s, u"2.20"_s));
    QVERIFY(m_store->addItem(u"T4"_s, u"Tea"_s, u"2.40"_s));
}

void TestMoney::cleanup()
{
    m_store.reset();
}

QString TestMoney::ringUp(const QStringList& lines)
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

QString TestMoney::paidByCardAndCash()
{
    const QString transid = ringUp({u"A1 x 3"_s, u"B2 x 1"_s});
    const auto card = sale::takeTender(shopRules(), m_total, {}, u"card"_s, u"20.00"_s);
    if (!card)
        return {};
    const auto paid = sale::pay(m_store->db(), {transid, u"20.00"_s, m_total, card->tendered});
    return paid ? transid : QString();
}

qint64 TestMoney::placeOf(const QString& transid, const QString& itemcode)
{
    return m_store
        ->value(u"SELECT %1 FROM tbltrans2 WHERE transid = ? AND itemcode = ?"_s.arg(
                    StoreFixture::storeOrder()),
                {transid, itemcode})
        .toLongLong();
}

void TestMoney::splitPayment_data()
{
    QTest::addColumn<QStringList>("steps"); // tender:amount, an empty amount for all still due
    QTest::addColumn<QString>("cash");
    // The step that is refused (steps.size() for the payment itself), -1 for none.
    QTest::addColumn<int>("refusedAt");
    QTest::addColumn<Refusal::Reason>("reason");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("tenders");

    const auto none = Refusal::Reason::NotDone;
    // The sale is 27.40.
    QTest::newRow("cash alone, as always")
        << QStringList{} << u"30"_s << -1 << none << u"30"_s << u"2.60"_s << QStringList{};
    QTest::newRow("voucher, then cash with change")
        << QStringList{u"voucher:10.00"_s} << u"20.00"_s << -1 << none << u"30.00"_s << u"2.60"_s
        << QStringList{u"voucher|10.00"_s, u"cash|20.00"_s};
    QTest::newRow("card for all that is due, no cash")
        << QStringList{u"card:"_s} << QString() << -1 << none << u"27.40"_s << u"0.00"_s
        << QStringList{u"card|27.40"_s};
    QTest::newRow("card, then voucher for the rest")
        << QStringList{u"card:20"_s, u"voucher:"_s} << QString() << -1 << none << u"27.40"_s
        << u"0.00"_s << QStringList{u"card|20.00"_s, u"voucher|7.40"_s};
    QTest::newRow("a shop's own tender, then exact cash")
        << QStringList{u"Cheque:7.40"_s} << u"20"_s << -1 << none << u"27.40"_s << u"0.00"_s
        << QStringList{u"Cheque|7.40"_s, u"cash|20.00"_s};
    QTest::newRow("card above what is due")
        << QStringList{u"card:30.00"_s} << QString() << 0 << Refusal::Reason::AboveAmountDue
        << QString() << QString() << QStringList{};
    QTest::newRow("second tender above what is left")
        << QStringList{u"voucher:20"_s, u"card:10"_s} << QString() << 1
        << Refusal::Reason::AboveAmountDue << QString() << QString() << QStringList{};
    QTest::newRow("nothing due after the sale is covered")
        << QStringList{u"card:"_s, u"voucher:1"_s} << QString() << 1
        << Refusal::Reason::AboveAmountDue << QString() << QString() << QStringList{};
    QTest::newRow("a tender the shop does not take")
        << QStringList{u"bitcoin:5"_s} << QString() << 0 << Refusal::Reason::UnknownTender
        << QString() << QString() << QStringList{};
    QTest::newRow("cash is the paid box, not a tender key")
        << QStringList{u"cash:5"_s} << QString() << 0 << Refusal::Reason::UnknownTender << QString()
        << QString() << QStringList{};
    QTest::newRow("decimal comma")
        << QStringList{u"card:10,50"_s} << QString() << 0 << Refusal::Reason::BadAmount << QString()
        << QString() << QStringList{};
    QTest::newRow("zero") << QStringList{u"card:0"_s} << QString() << 0
                          << Refusal::Reason::BadAmount << QString() << QString() << QStringList{};
    QTest::newRow("part by card, no cash typed")
        << QStringList{u"card:10"_s} << QString() << 1 << Refusal::Reason::NoAmountPaid << QString()
        << QString() << QStringList{};
    QTest::newRow("part by card, too little cash")
        << QStringList{u"card:10"_s} << u"5"_s << 1 << Refusal::Reason::InsufficientFunds
        << QString() << QString() << QStringList{};
    QTest::newRow("part by card, cash no plain amount")
        << QStringList{u"card:10"_s} << u"20abc"_s << 1 << Refusal::Reason::BadAmount << QString()
        << QString() << QStringList{};
}

void TestMoney::splitPayment()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, cash);
    QFETCH(int, refusedAt);
    QFETCH(Refusal::Reason, reason);
    QFETCH(QString, paid);
    QFETCH(QString, change);
    QFETCH(QStringList, tenders);

    const QString transid = ringUp({u"A1 x 2"_s, u"T4 x 1"_s});
    QVERIFY(!transid.isEmpty());
    QCOMPARE(m_total, u"27.4"_s);
    const QStringList before = everything(*m_store);

    QList<sale::TenderAmount> tendered;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList parts = steps[i].split(u':');
        const auto step = sale::takeTender(shopRules(), m_total, tendered, parts[0], parts[1]);
        if (i == refusedAt) {
            QVERIFY(!step);
            QCOMPARE(step.refusal().reason, reason);
            QVERIFY(!step.refusal().message.isEmpty());
            QCOMPARE(everything(*m_store), before);
            return;
        }
        QVERIFY2(step, qPrintable(step ? QString() : step.refusal().message));
        tendered = step->tendered;
        QCOMPARE(step->due, *sale::amountDue(m_total, tendered));
        QCOMPARE(step->covered, step->due == u"0.00"_s);
    }

    const auto result = sale::pay(m_store->db(), {transid, cash, m_total, tendered});
    if (refusedAt == steps.size()) {
        QVERIFY(!result);
        QCOMPARE(result.refusal().reason, reason);
        QCOMPARE(everything(*m_store), before);
        return;
    }
    QVERIFY2(result, qPrintable(result ? QString() : result.refusal().message));
    QCOMPARE(result->paid, paid);
    QCOMPARE(result->change, change);
    QCOMPARE(tenderTexts(result->tenders), tenders);
    // tbltrans keeps all that was tendered and the change, as programs that read it expect.
    QCOMPARE(m_store->rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans"_s).value(0),
             (QVariantList{paid, change, u"27.4"_s}));
    QStringList stored;
    for (const QVariantList& row :
         m_store->rows(u"SELECT tender, amount FROM tbltender WHERE transid = ? ORDER BY %1"_s.arg(
                           StoreFixture::storeOrder()),
                       {transid}))
        stored << row[0].toString() + u'|' + row[1].toString();
    QCOMPARE(stored, tenders);
    // Read back, a sale paid in cash alone is cash for all that it was paid.
    const auto read = sale::tendersOfSale(m_store->db(), transid);
    QVERIFY(read);
    QCOMPARE(tenderTexts(*read),
             tenders.isEmpty() ? QStringList{u"cash|"_s + paid + u".00"_s} : tenders);
}

void TestMoney::splitPaymentCheckedAgainstTheTotalAtPayment()
{
    // A line deleted after the card took all that was due: the card would now pay more than the
    // sale, which only cash could give back.
    const QString transid = ringUp({u"A1 x 2"_s, u"T4 x 1"_s});
    const auto card = sale::takeTender(shopRules(), m_total, {}, u"card"_s, QString());
    QVERIFY(card && card->covered);
    const QStringList before = everything(*m_store);
    const auto paid = sale::pay(m_store->db(), {transid, QString(), u"25"_s, card->tendered});
    QVERIFY(!paid);
    QCOMPARE(paid.refusal().reason, Refusal::Reason::AboveAmountDue);
    QVERIFY(paid.refusal().message.contains(u"27.40"_s));
    QCOMPARE(everything(*m_store), before);
}

void TestMoney::drawerOpensFor_data()
{
    QTest::addColumn<QStringList>("tenders");
    QTest::addColumn<bool>("opens");
    QTest::newRow("cash alone (no tender rows)") << QStringList{} << true;
    QTest::newRow("card alone") << QStringList{u"card|27.40"_s} << false;
    QTest::newRow("card and cash") << QStringList{u"card|20.00"_s, u"cash|10.00"_s} << true;
    QTest::newRow("voucher") << QStringList{u"voucher|27.40"_s} << true;
    QTest::newRow("a shop's tender that opens it") << QStringList{u"Cheque|5.00"_s} << true;
    QTest::newRow("card back on a refund") << QStringList{u"card|-12.50"_s} << false;
    QTest::newRow("cash back on a refund") << QStringList{u"cash|-5.00"_s} << true;
}

void TestMoney::drawerOpensFor()
{
    QFETCH(QStringList, tenders);
    QFETCH(bool, opens);
    QList<sale::TenderAmount> amounts;
    for (const QString& tender : tenders)
        amounts.append({tender.section(u'|', 0, 0), tender.section(u'|', 1)});
    QCOMPARE(sale::opensDrawer(shopRules(), amounts), opens);
}

void TestMoney::refund_data()
{
    QTest::addColumn<QStringList>("earlier"); // refunds made first: code:qty, one refund each
    QTest::addColumn<QStringList>("picks");   // code:qty
    QTest::addColumn<bool>("inCash");
    QTest::addColumn<Refusal::Reason>("reason");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("tenders");

    const auto none = Refusal::Reason::NotDone;
    // The sale: 3 x Apple 12.50, 1 x Bread 2.20 = 39.70, paid by card 20.00 and cash 20.00.
    QTest::newRow("an apple back to the card")
        << QStringList{} << QStringList{u"A1:1"_s} << false << none << u"-12.50"_s
        << QStringList{u"card|-12.50"_s};
    QTest::newRow("two apples: the card up to what it paid, the rest in cash")
        << QStringList{} << QStringList{u"A1:2"_s} << false << none << u"-25.00"_s
        << QStringList{u"card|-20.00"_s, u"cash|-5.00"_s};
    QTest::newRow("after an earlier refund to the card, the rest in cash")
        << QStringList{u"A1:1"_s} << QStringList{u"A1:1"_s} << false << none << u"-12.50"_s
        << QStringList{u"card|-7.50"_s, u"cash|-5.00"_s};
    QTest::newRow("all in cash by the shop's rule")
        << QStringList{} << QStringList{u"A1:1"_s} << true << none << u"-12.50"_s
        << QStringList{u"cash|-12.50"_s};
    QTest::newRow("two lines at once")
        << QStringList{} << QStringList{u"A1:1"_s, u"B2:1"_s} << false << none << u"-14.70"_s
        << QStringList{u"card|-14.70"_s};
    QTest::newRow("the last of what was sold")
        << QStringList{u"A1:2"_s} << QStringList{u"A1:1"_s} << false << none << u"-12.50"_s
        << QStringList{u"cash|-12.50"_s};
    QTest::newRow("more than was sold")
        << QStringList{} << QStringList{u"A1:4"_s} << false << Refusal::Reason::AboveRefundable
        << QString() << QStringList{};
    QTest::newRow("more than earlier refunds left")
        << QStringList{u"A1:2"_s} << QStringList{u"A1:2"_s} << false
        << Refusal::Reason::AboveRefundable << QString() << QStringList{};
    QTest::newRow("one line picked twice, above what was sold")
        << QStringList{} << QStringList{u"A1:2"_s, u"A1:2"_s} << false
        << Refusal::Reason::AboveRefundable << QString() << QStringList{};
    QTest::newRow("a fraction") << QStringList{} << QStringList{u"A1:1.5"_s} << false
                                << Refusal::Reason::BadQuantity << QString() << QStringList{};
    QTest::newRow("below zero") << QStringList{} << QStringList{u"A1:-1"_s} << false
                                << Refusal::Reason::BadQuantity << QString() << QStringList{};
    QTest::newRow("nothing picked")
        << QStringList{} << QStringList{u"A1:0"_s} << false << Refusal::Reason::NothingToRefund
        << QString() << QStringList{};
}

void TestMoney::refund()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, picks);
    QFETCH(bool, inCash);
    QFETCH(Refusal::Reason, reason);
    QFETCH(QString, total);
    QFETCH(QStringList, tenders);

    const QString original = paidByCardAndCash();
    QVERIFY(!original.isEmpty());
    Tenders::Rules rules = shopRules();
    rules.refundsInCash = inCash;
    const auto requestOf = [&](const QStringList& lines) {
        sale::RefundRequest request{original, {}};
        for (const QString& line : lines)
            request.lines.append(
                {placeOf(original, line.section(u':', 0, 0)), line.section(u':', 1)});
        return request;
    };
    for (const QString& first : earlier)
        QVERIFY(sale::refund(m_store->db(), rules, requestOf({first})));
    const QStringList before = everything(*m_store);
    const QVariantList saleBefore =
        m_store
            ->rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s,
                   {original})
            .value(0);

    const auto refunded = sale::refund(m_store->db(), rules, requestOf(picks));
    if (reason != Refusal::Reason::NotDone) {
        QVERIFY(!refunded);
        QCOMPARE(refunded.refusal().reason, reason);
        QVERIFY(!refunded.refusal().message.isEmpty());
        QCOMPARE(everything(*m_store), before);
        return;
    }
    QVERIFY2(refunded, qPrintable(refunded ? QString() : refunded.refusal().message));
    QCOMPARE(refunded->total, total);
    QCOMPARE(tenderTexts(refunded->tenders), tenders);
    QCOMPARE(refunded->original, original);
    QVERIFY(refunded->transid != original);

    // The refund is a record of its own; the sale it took back from is as it was paid.
    QCOMPARE(m_store
                 ->rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s,
                        {original})
                 .value(0),
             saleBefore);
    QCOMPARE(m_store
                 ->rows(u"SELECT paid, \"Change\", totalamount FROM tbltrans WHERE transid = ?"_s,
                        {refunded->transid})
                 .value(0),
             (QVariantList{total, u"0.00"_s, total}));
    QCOMPARE(
        m_store->value(u"SELECT original FROM tblrefund WHERE transid = ?"_s, {refunded->transid}),
        QVariant(original));
    QCOMPARE(
        m_store->value(u"SELECT count(*) FROM tbltrans2 WHERE transid = ?"_s, {original}).toInt(),
        2);
    // Its lines carry negative quantities and totals, summing to its total.
    const auto lines = sale::readSale(m_store->db(), refunded->transid);
    QVERIFY(lines);
    QCOMPARE(lines->lines.size(), refunded->lines.size());
    for (qsizetype i = 0; i < lines->lines.size(); ++i)
        QCOMPARE(lines->lines[i].cells, refunded->lines[i].cells);
    QVERIFY(lines->total);
    QCOMPARE(conversions::amountFormat(lines->total->toText()), total);
    for (const sale::ReceiptRow& row : lines->lines)
        QVERIFY2(row.cells[0].startsWith(u'-') && row.cells[3].startsWith(u'-'),
                 qPrintable(row.cells[0] + u" "_s + row.cells[3]));

    // What may still be refunded counts every refund.
    const auto after = sale::refundableSale(m_store->db(), original);
    QVERIFY(after);
    qint64 refundedApples = 0;
    for (const QString& line : earlier + picks) {
        if (line.startsWith(u"A1"_s))
            refundedApples += line.section(u':', 1).toLongLong();
    }
    QCOMPARE(after->lines.value(0).itemcode, u"A1"_s);
    QCOMPARE(after->lines.value(0).refunded, refundedApples);
    QCOMPARE(after->lines.value(0).refundable(), 3 - refundedApples);
    // The paper's copy of it says what it is.
    const auto paper = sale::paidSale(m_store->db(), refunded->transid);
    QVERIFY(paper && paper->has_value());
    QVERIFY((*paper)->refund);
    QCOMPARE((*paper)->refundOf, original);
    QCOMPARE(tenderTexts((*paper)->tenders), tenders);
}

void TestMoney::refundsToTheCent()
{
    // Three for 10.00: each third is worth 3.33 or 3.34, and the three give back 10.00 exactly,
    // whichever order they come back in.
    const QString original = ringUp({u"A1 x 3"_s});
    QVERIFY(m_store->exec(u"UPDATE tbltrans2 SET total = '10.00' WHERE transid = ?"_s, {original}));
    QVERIFY(sale::pay(m_store->db(), {original, u"10"_s, u"10.00"_s}));
    const qint64 line = placeOf(original, u"A1"_s);
    QStringList totals;
    for (const QString& qty : {u"1"_s, u"1"_s, u"1"_s}) {
        const auto refunded =
            sale::refund(m_store->db(), Tenders::Rules{}, {original, {{line, qty}}});
        QVERIFY2(refunded, qPrintable(refunded ? QString() : refunded.refusal().message));
        totals << refunded->total;
    }
    QCOMPARE(totals, (QStringList{u"-3.33"_s, u"-3.34"_s, u"-3.33"_s}));

    const QString second = ringUp({u"A1 x 3"_s});
    QVERIFY(m_store->exec(u"UPDATE tbltrans2 SET total = '10.00' WHERE transid = ?"_s, {second}));
    QVERIFY(sale::pay(m_store->db(), {second, u"10"_s, u"10.00"_s}));
    const qint64 secondLine = placeOf(second, u"A1"_s);
    const auto two =
        sale::refund(m_store->db(), Tenders::Rules{}, {second, {{secondLine, u"2"_s}}});
    const auto one =
        sale::refund(m_store->db(), Tenders::Rules{}, {second, {{secondLine, u"1"_s}}});
    QVERIFY(two && one);
    QCOMPARE(two->total, u"-6.67"_s);
    QCOMPARE(one->total, u"-3.33"_s);
    // Cash alone paid it, and cash gives it back.
    QCOMPARE(tenderTexts(one->tenders), QStringList{u"cash|-3.33"_s});
}

void TestMoney::refundRefused_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<Refusal::Reason>("reason");
    QTest::newRow("no number") << u"none"_s << Refusal::Reason::NoSuchSale;
    QTest::newRow("a number no sale has") << u"unknown"_s << Refusal::Reason::NoSuchSale;
    QTest::newRow("a refund itself") << u"refund"_s << Refusal::Reason::NotRefundable;
    QTest::newRow("a sale still open") << u"open"_s << Refusal::Reason::NotRefundable;
    QTest::newRow("a voided sale") << u"voided"_s << Refusal::Reason::NotRefundable;
}

void TestMoney::refundRefused()
{
    QFETCH(QString, which);
    QFETCH(Refusal::Reason, reason);
    const QString paid = paidByCardAndCash();
    QVERIFY(!paid.isEmpty());
    const auto first =
        sale::refund(m_store->db(), shopRules(), {paid, {{placeOf(paid, u"A1"_s), u"1"_s}}});
    QVERIFY(first);
    const QString open = ringUp({u"B2 x 1"_s});
    const QString voided = ringUp({u"B2 x 2"_s});
    QVERIFY(sale::voidSale(m_store->db(), voided, u"wrong basket"_s));
    const QString number = which == u"none"_s      ? u" "_s
                           : which == u"unknown"_s ? u"999"_s
                           : which == u"refund"_s  ? first->transid
                           : which == u"open"_s    ? open
                                                   : voided;
    const QStringList before = everything(*m_store);

    const auto sale = sale::refundableSale(m_store->db(), number);
    QVERIFY(!sale);
    QCOMPARE(sale.refusal().reason, reason);
    QVERIFY(!sale.refusal().message.isEmpty());
    // The refund itself refuses the same, with the store unchanged.
    const auto refunded = sale::refund(m_store->db(), shopRules(), {number, {{1, u"1"_s}}});
    QVERIFY(!refunded);
    QCOMPARE(refunded.refusal().reason, reason);
    QCOMPARE(refunded.refusal().message, sale.refusal().message);
    QCOMPARE(everything(*m_store), before);
}

void TestMoney::refundWithoutReceipt_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("items"); // code:qty
    QTest::addColumn<QString>("tender");
    QTest::addColumn<Refusal::Reason>("reason");
    QTest::addColumn<QString>("total");
    const auto none = Refusal::Reason::NotDone;
    QTest::newRow("not allowed") << false << QStringList{u"A1:1"_s} << u"cash"_s
                                 << Refusal::Reason::NotRefundable << QString();
    QTest::newRow("at the price now, in cash")
        << true << QStringList{u"A1:2"_s, u"B2:1"_s} << u"cash"_s << none << u"-27.20"_s;
    QTest::newRow("to the card") << true << QStringList{u"T4:1"_s} << u"card"_s << none
                                 << u"-2.40"_s;
    QTest::newRow("an unknown code") << true << QStringList{u"ZZ:1"_s} << u"cash"_s
                                     << Refusal::Reason::InvalidItemCode << QString();
    QTest::newRow("a tender the shop does not take")
        << true << QStringList{u"A1:1"_s} << u"bitcoin"_s << Refusal::Reason::UnknownTender
        << QString();
    QTest::newRow("no quantity") << true << QStringList{u"A1:"_s} << u"cash"_s
                                 << Refusal::Reason::BadQuantity << QString();
}

void TestMoney::refundWithoutReceipt()
{
    QFETCH(bool, allowed);
    QFETCH(QStringList, items);
    QFETCH(QString, tender);
    QFETCH(Refusal::Reason, reason);
    QFETCH(QString, total);
    Tenders::Rules rules = shopRules();
    rules.refundWithoutReceipt = allowed;
    QList<sale::ItemReturn> returns;
    for (const QString& item : items)
        returns.append({item.section(u':', 0, 0), item.section(u':', 1)});
    const QStringList before = everything(*m_store);

    const auto refunded = sale::refundWithoutReceipt(m_store->db(), rules, returns, tender);
    if (reason != Refusal::Reason::NotDone) {
        QVERIFY(!refunded);
        QCOMPARE(refunded.refusal().reason, reason);
        QCOMPARE(everything(*m_store), before);
        return;
    }
    QVERIFY2(refunded, qPrintable(refunded ? QString() : refunded.refusal().message));
    QCOMPARE(refunded->total, total);
    QCOMPARE(tenderTexts(refunded->tenders), QStringList{tender + u'|' + total});
    QVERIFY(
        m_store->value(u"SELECT original FROM tblrefund WHERE transid = ?"_s, {refunded->transid})
            .isNull());
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tblrefundline"_s).toInt(), 0);
    QCOMPARE(
        m_store->value(u"SELECT count(*) FROM tbltrans2 WHERE transid = ?"_s, {refunded->transid})
            .toInt(),
        items.size());
}

void TestMoney::paidSaleReadBack()
{
    const QString transid = paidByCardAndCash();
    const auto paid = sale::paidSale(m_store->db(), transid);
    QVERIFY(paid && paid->has_value());
    QCOMPARE(tenderTexts((*paid)->tenders), (QStringList{u"card|20.00"_s, u"cash|20.00"_s}));
    QVERIFY(!(*paid)->refund);
    // The sale a refund takes back from shows what its tenders kept: the cash less the change.
    const auto refundable = sale::refundableSale(m_store->db(), transid);
    QVERIFY(refundable);
    QCOMPARE(tenderTexts(refundable->tenders), (QStringList{u"card|20.00"_s, u"cash|19.70"_s}));
    QCOMPARE(refundable->total, u"39.70"_s);
    QCOMPARE(refundable->lines.size(), 2);
    QCOMPARE(refundable->lines[1].itemname, u"Bread"_s);
    QCOMPARE(refundable->lines[1].sold, 1);
}

void TestMoney::voidSale()
{
    const QString transid = ringUp({u"A1 x 1"_s, u"B2 x 2"_s});
    const auto voided = sale::voidSale(m_store->db(), transid, u"  wrong basket "_s);
    QVERIFY2(voided, qPrintable(voided ? QString() : voided.refusal().message));
    QCOMPARE(voided->transid, transid);
    QCOMPARE(voided->total, u"16.90"_s);
    QVERIFY(voided->at.isValid());
    QCOMPARE(m_store->rows(u"SELECT transid, reason FROM tblvoid"_s),
             (QList<QVariantList>{{transid, u"wrong basket"_s}}));
    // The sale keeps its lines, and neither they nor its record can change any more, whichever
    // program tries.
    QCOMPARE(
        m_store->value(u"SELECT count(*) FROM tbltrans2 WHERE transid = ?"_s, {transid}).toInt(),
        2);
    const QStringList before = everything(*m_store);
    const auto posted = sale::post(
        m_store->db(), {transid, u"A1"_s, u"A1"_s, u"Apple"_s, u"1"_s, u"12.50"_s, u"16.9"_s});
    QVERIFY(!posted);
    const auto paid = sale::pay(m_store->db(), {transid, u"20"_s, u"16.9"_s});
    QVERIFY(!paid);
    QCOMPARE(everything(*m_store), before);
    // A till that left it open does not open it again.
    const auto left = sale::saleLeftOpen(m_store->db(), transid);
    QVERIFY(left);
    QVERIFY(!left->has_value());
}

void TestMoney::voidRefused_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<Refusal::Reason>("refusal");
    QTest::newRow("no reason") << u"open"_s << u"  "_s << Refusal::Reason::NoReasonGiven;
    QTest::newRow("no such sale") << u"unknown"_s << u"x"_s << Refusal::Reason::NoSuchSale;
    QTest::newRow("a paid sale") << u"paid"_s << u"x"_s << Refusal::Reason::NotVoidable;
    QTest::newRow("a refund") << u"refund"_s << u"x"_s << Refusal::Reason::NotVoidable;
    QTest::newRow("voided already") << u"voided"_s << u"x"_s << Refusal::Reason::NotVoidable;
}

void TestMoney::voidRefused()
{
    QFETCH(QString, which);
    QFETCH(QString, reason);
    QFETCH(Refusal::Reason, refusal);
    const QString paid = paidByCardAndCash();
    const auto refund =
        sale::refund(m_store->db(), shopRules(), {paid, {{placeOf(paid, u"B2"_s), u"1"_s}}});
    QVERIFY(refund);
    const QString voided = ringUp({u"B2 x 1"_s});
    QVERIFY(sale::voidSale(m_store->db(), voided, u"first"_s));
    const QString open = ringUp({u"B2 x 3"_s});
    const QString number = which == u"open"_s      ? open
                           : which == u"unknown"_s ? u"999"_s
                           : which == u"paid"_s    ? paid
                           : which == u"refund"_s  ? refund->transid
                                                   : voided;
    const QStringList before = everything(*m_store);
    const auto result = sale::voidSale(m_store->db(), number, reason);
    QVERIFY(!result);
    QCOMPARE(result.refusal().reason, refusal);
    QVERIFY(!result.refusal().message.isEmpty());
    QCOMPARE(everything(*m_store), before);
}

void TestMoney::moveCash_data()
{
    QTest::addColumn<sale::DrawerMoveKind>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<Refusal::Reason>("refusal");
    QTest::addColumn<QString>("stored"); // kind|amount|reason
    using Kind = sale::DrawerMoveKind;
    const auto none = Refusal::Reason::NotDone;
    QTest::newRow("no sale") << Kind::NoSale << u"5"_s << QString() << none << u"nosale|NULL|"_s;
    QTest::newRow("paid in") << Kind::PaidIn << u"50"_s << u"float top-up"_s << none
                             << u"paidin|50.00|float top-up"_s;
    QTest::newRow("paid out") << Kind::PaidOut << u"4.5"_s << u" window cleaner "_s << none
                              << u"paidout|4.50|window cleaner"_s;
    QTest::newRow("no amount") << Kind::PaidIn << QString() << u"x"_s
                               << Refusal::Reason::NoAmountPaid << QString();
    QTest::newRow("no plain amount")
        << Kind::PaidOut << u"4,50"_s << u"x"_s << Refusal::Reason::BadAmount << QString();
    QTest::newRow("below zero") << Kind::PaidOut << u"-4"_s << u"x"_s << Refusal::Reason::BadAmount
                                << QString();
    QTest::newRow("zero") << Kind::PaidIn << u"0.00"_s << u"x"_s << Refusal::Reason::BadAmount
                          << QString();
    QTest::newRow("no reason") << Kind::PaidOut << u"4"_s << u" "_s
                               << Refusal::Reason::NoReasonGiven << QString();
}

void TestMoney::moveCash()
{
    QFETCH(sale::DrawerMoveKind, kind);
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(Refusal::Reason, refusal);
    QFETCH(QString, stored);
    const QStringList before = everything(*m_store);
    const auto moved = sale::moveCash(m_store->db(), {kind, amount, reason});
    if (refusal != Refusal::Reason::NotDone) {
        QVERIFY(!moved);
        QCOMPARE(moved.refusal().reason, refusal);
        QVERIFY(!moved.refusal().message.isEmpty());
        QCOMPARE(everything(*m_store), before);
        return;
    }
    QVERIFY2(moved, qPrintable(moved ? QString() : moved.refusal().message));
    QVERIFY(moved->at.isValid());
    QVERIFY(moved->session > 0);
    const QVariantList row =
        m_store->rows(u"SELECT kind, amount, reason, session FROM tbldrawer"_s).value(0);
    QCOMPARE(QStringList({row[0].toString(), row[1].isNull() ? u"NULL"_s : row[1].toString(),
                          row[2].toString()})
                 .join(u'|'),
             stored);
    // Cash moved before the day's first sale opens the day, as the sale would.
    QCOMPARE(row[3].toLongLong(), moved->session);
    QCOMPARE(m_store->value(u"SELECT count(*) FROM tblsession WHERE closed IS NULL"_s).toInt(), 1);
}

void TestMoney::tenderRulesFromSettings()
{
    const QString path = m_store->folder() + u"/tenders.ini"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[tenders]\ncard=yes\nvoucher=no\nother=Cheque:drawer, Meal ticket, card\n"
               "[refunds]\nto=cash\nwithout_receipt=maybe\n");
    file.close();
    const Tenders::Rules rules = Tenders::read(path);
    QStringList tenders;
    for (const Tenders::Tender& tender : rules.tenders)
        tenders << tender.id + u'|' + tender.name + (tender.opensDrawer ? u"|drawer"_s : QString());
    QCOMPARE(tenders, (QStringList{u"cash|Cash|drawer"_s, u"card|Card"_s, u"Cheque|Cheque|drawer"_s,
                                   u"Meal ticket|Meal ticket"_s}));
    QVERIFY(rules.refundsInCash);
    QVERIFY(!rules.refundWithoutReceipt);
    // A tender named twice and a switch that is neither yes nor no are told, never guessed at.
    QCOMPARE(rules.problems.size(), 2);
    QVERIFY(rules.problems[0].contains(u"card"_s));
    QVERIFY(rules.problems[1].contains(u"without_receipt=maybe"_s));
    // Without a file, cash alone, as the register always took.
    const Tenders::Rules none = Tenders::read(m_store->folder() + u"/none.ini"_s);
    QCOMPARE(none.tenders, QList<Tenders::Tender>{Tenders::cash()});
    QVERIFY(none.problems.isEmpty());
}

void TestMoney::dayOfEveryOperation()
{
    // A day rung up through the operations themselves: what they save is what the day's figures
    // read.
    const Tenders::Rules rules = shopRules();
    const QString cash = ringUp({u"A1 x 1"_s});
    QVERIFY(sale::pay(m_store->db(), {cash, u"20"_s, m_total}));
    const QString card = ringUp({u"T4 x 1"_s});
    const auto byCard = sale::takeTender(rules, m_total, {}, u"card"_s, QString());
    QVERIFY(byCard && byCard->covered);
    QVERIFY(sale::pay(m_store->db(), {card, QString(), m_total, byCard->tendered}));
    const QString split = ringUp({u"A1 x 2"_s, u"T4 x 1"_s});
    const auto voucher = sale::takeTender(rules, m_total, {}, u"voucher"_s, u"10"_s);
    QVERIFY(voucher);
    QVERIFY(sale::pay(m_store->db(), {split, u"20"_s, m_total, voucher->tendered}));
    const auto refunded =
        sale::refund(m_store->db(), rules, {split, {{placeOf(split, u"A1"_s), u"1"_s}}});
    QVERIFY(refunded);
    QCOMPARE(tenderTexts(refunded->tenders), (QStringList{u"voucher|-10.00"_s, u"cash|-2.50"_s}));
    const QString voided = ringUp({u"B2 x 1"_s});
    QVERIFY(sale::voidSale(m_store->db(), voided, u"wrong basket"_s));
    const QString open = ringUp({u"B2 x 2"_s});
    QVERIFY(!open.isEmpty());
    QVERIFY(sale::moveCash(m_store->db(), {sale::DrawerMoveKind::NoSale, {}, {}}));
    QVERIFY(sale::moveCash(m_store->db(), {sale::DrawerMoveKind::PaidIn, u"50"_s, u"float"_s}));
    QVERIFY(sale::moveCash(m_store->db(), {sale::DrawerMoveKind::PaidOut, u"4.50"_s, u"milk"_s}));

    const auto day = sale::takingsOfSession(m_store->db());
    QVERIFY2(day, qPrintable(day ? QString() : day.refusal().message));
    const auto amount = [](conversions::Currency value) { return sale::reportAmount(value); };
    QCOMPARE(day->paidSales, 3);
    // 12.50 + 2.40 + 27.40; by tender cash 12.50 + 17.40 (net of the change), card, voucher.
    QCOMPARE(amount(day->takings), u"42.30"_s);
    QStringList tenders;
    for (const sale::TenderTakings& tender : day->tenders)
        tenders << tender.tender + u'|' + amount(tender.amount);
    QCOMPARE(tenders, (QStringList{u"cash|29.90"_s, u"card|2.40"_s, u"voucher|10.00"_s}));
    QCOMPARE(day->refundCount, 1);
    QCOMPARE(amount(day->refundValue), u"12.50"_s);
    QCOMPARE(amount(day->cashRefunded), u"2.50"_s);
    QCOMPARE(amount(day->netTakings), u"29.80"_s);
    QCOMPARE(day->noSales, 1);
    QCOMPARE(amount(day->paidIn), u"50.00"_s);
    QCOMPARE(amount(day->paidOut), u"4.50"_s);
    QCOMPARE(day->voids.size(), 1);
    QCOMPARE(day->voids.first().transid, voided);
    QCOMPARE(amount(day->voidValue), u"2.20"_s);
    QCOMPARE(day->openSales.size(), 1);
    QCOMPARE(day->openSales.first().transid, open);
    // The float (0) + 40.00 cash taken - 10.10 change - 2.50 cash refunded + 50.00 - 4.50.
    QCOMPARE(amount(day->expectedInDrawer), u"72.90"_s);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
