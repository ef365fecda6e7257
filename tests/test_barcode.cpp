// The in-store barcodes of items sold by measure: which prefixes the shop's kel.ini gives a layout,
// the check digits that must hold, and the item code and value each barcode carries.

#include "values/barcode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Barcodes::Measure;
using Barcodes::Reading;

Q_DECLARE_METATYPE(Reading::Kind)
Q_DECLARE_METATYPE(Measure)

namespace {

// The rules of a kel.ini that holds these lines.
Barcodes::Rules rulesOf(const QString& lines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"kel.ini"_s);
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly))
        return {};
    ini.write(lines.toUtf8());
    ini.close();
    return Barcodes::read(path);
}

} // namespace

// The tables of cases keep one case a line, which the formatter would break apart.
// clang-format off

class TestBarcode : public QObject
{
    Q_OBJECT

private slots:
    void checkDigit_data();
    void checkDigit();
    void valueCheckDigit_data();
    void valueCheckDigit();
    void recognise_data();
    void recognise();
    void layoutNamed_data();
    void layoutNamed();
    void rulesFromSettings();
};

void TestBarcode::checkDigit_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("check");
    QTest::newRow("an EAN-13 of the trade") << u"400638133393"_s << 1;
    QTest::newRow("price label") << u"201234501234"_s << 9;
    QTest::newRow("all zeros") << u"000000000000"_s << 0;
    QTest::newRow("UPC-A as EAN-13") << u"021234592875"_s << 2;
}

void TestBarcode::checkDigit()
{
    QFETCH(QString, digits);
    QFETCH(int, check);
    QCOMPARE(Barcodes::checkDigit(digits), check);
}

void TestBarcode::valueCheckDigit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("check"); // -1: no price check digit for that length
    // The worked examples of GS1's price check digit, four and five digits.
    QTest::newRow("four digits, 2875") << u"2875"_s << 9;
    QTest::newRow("five digits, 14685") << u"14685"_s << 6;
    QTest::newRow("four digits, 1234") << u"1234"_s << 9;
    QTest::newRow("four digits, 9999") << u"9999"_s << 6;
    QTest::newRow("five digits, 12345") << u"12345"_s << 8;
    QTest::newRow("five digits, 99999") << u"99999"_s << 6;
    QTest::newRow("five zeros") << u"00000"_s << 0;
    QTest::newRow("three digits") << u"123"_s << -1;
    QTest::newRow("six digits") << u"123456"_s << -1;
}

void TestBarcode::valueCheckDigit()
{
    QFETCH(QString, value);
    QFETCH(int, check);
    QCOMPARE(Barcodes::valueCheckDigit(value), check);
}

void TestBarcode::recognise_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Reading::Kind>("kind");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QString>("itemcode");
    QTest::addColumn<Measure>("measure");
    QTest::addColumn<qint64>("value");

    const auto item = Reading::Kind::ItemCode;
    const auto misread = Reading::Kind::Misread;
    const auto read = Reading::Kind::Read;
    const auto price = Measure::Price;
    const auto weight = Measure::Weight;
    const QString p55 = u"[barcodes]\nlayout=price-5-5\n"_s;
    const QString w55 = u"[barcodes]\nlayout=weight-5-5\n"_s;

    // A shop that sets nothing: every code is an item code, as it always was.
    QTest::newRow("no [barcodes]: a label is an item code") << QString() << u"2012345012349"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("layout=none") << u"[barcodes]\nlayout=none\n"_s << u"2012345012349"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("none: a wrong check digit is a code too") << QString() << u"2012345012348"_s << item << 0 << QString() << price << qint64(0);

    // Each in-store prefix, weights of 750 g.
    QTest::newRow("prefix 02, as EAN-13") << w55 << u"0212345007501"_s << read << 2 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 02, as UPC-A") << w55 << u"212345007501"_s << read << 2 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 20") << w55 << u"2012345007505"_s << read << 20 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 21") << w55 << u"2112345007502"_s << read << 21 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 22") << w55 << u"2212345007509"_s << read << 22 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 23") << w55 << u"2312345007506"_s << read << 23 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 24") << w55 << u"2412345007503"_s << read << 24 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 25") << w55 << u"2512345007500"_s << read << 25 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 26") << w55 << u"2612345007507"_s << read << 26 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 27") << w55 << u"2712345007504"_s << read << 27 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 28") << w55 << u"2812345007501"_s << read << 28 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 29") << w55 << u"2912345007508"_s << read << 29 << u"12345"_s << weight << qint64(750);
    QTest::newRow("prefix 30: no in-store number") << w55 << u"3012345007502"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("twelve digits not starting 2") << w55 << u"012345007501"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("eleven digits") << w55 << u"21234500750"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("fourteen digits") << w55 << u"20123450075050"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("a letter in it") << w55 << u"20123450075O5"_s << item << 0 << QString() << price << qint64(0);

    // The barcode's own check digit.
    QTest::newRow("price, 12.34") << p55 << u"2012345012349"_s << read << 20 << u"12345"_s << price << qint64(1234);
    QTest::newRow("price, check digit wrong") << p55 << u"2012345012348"_s << misread << 20 << QString() << price << qint64(0);
    QTest::newRow("price, two digits swapped") << p55 << u"2012345021349"_s << misread << 20 << QString() << price << qint64(0);
    QTest::newRow("UPC-A, check digit wrong") << w55 << u"212345007502"_s << misread << 2 << QString() << price << qint64(0);

    // The value's limits: its digits, all zeros and all nines.
    QTest::newRow("price 999.99, the most five digits hold") << p55 << u"2000042999995"_s << read << 20 << u"00042"_s << price << qint64(99999);
    QTest::newRow("price 0.00") << p55 << u"2000042000004"_s << read << 20 << u"00042"_s << price << qint64(0);
    QTest::newRow("price 9999.99 in six digits") << u"[barcodes]\nlayout=price-4-6\n"_s << u"2700429999999"_s << read << 27 << u"0042"_s << price << qint64(999999);
    QTest::newRow("weight 750 g in six digits") << u"[barcodes]\nlayout=weight-4-6\n"_s << u"2600420007504"_s << read << 26 << u"0042"_s << weight << qint64(750);
    QTest::newRow("weight 9.999 kg, four digits and check") << u"[barcodes]\nlayout=weight-5-4-check\n"_s << u"2100042699991"_s << read << 21 << u"00042"_s << weight << qint64(9999);

    // The price check digit, where the layout has one.
    QTest::newRow("price check, four digits") << u"[barcodes]\nlayout=price-5-4-check\n"_s << u"0212345928752"_s << read << 2 << u"12345"_s << price << qint64(2875);
    QTest::newRow("price check, four digits, UPC-A") << u"[barcodes]\nlayout=price-5-4-check\n"_s << u"212345928752"_s << read << 2 << u"12345"_s << price << qint64(2875);
    QTest::newRow("price check, four digits, wrong") << u"[barcodes]\nlayout=price-5-4-check\n"_s << u"0212345828755"_s << misread << 2 << QString() << price << qint64(0);
    QTest::newRow("price check, five digits") << u"[barcodes]\nlayout=price-4-5-check\n"_s << u"2343216146857"_s << read << 23 << u"4321"_s << price << qint64(14685);
    QTest::newRow("price check, five digits, wrong") << u"[barcodes]\nlayout=price-4-5-check\n"_s << u"2343215146858"_s << misread << 23 << QString() << price << qint64(0);
    // Without a price check digit in the layout, the same digit is part of the code.
    QTest::newRow("no price check: that digit is the code's") << u"[barcodes]\nlayout=price-5-5\n"_s << u"0212345828755"_s << read << 2 << u"12345"_s << price << qint64(82875);

    // A prefix of its own over the layout of all.
    QTest::newRow("prefix of its own: weight") << p55 + u"prefix25=weight-5-5\n"_s << u"2500042007503"_s << read << 25 << u"00042"_s << weight << qint64(750);
    QTest::newRow("prefix of its own: the others keep layout=") << p55 + u"prefix25=weight-5-5\n"_s << u"2012345012349"_s << read << 20 << u"12345"_s << price << qint64(1234);
    QTest::newRow("prefix of its own: none") << p55 + u"prefix20=none\n"_s << u"2012345012349"_s << item << 0 << QString() << price << qint64(0);
    QTest::newRow("one prefix alone") << u"[barcodes]\nprefix28=weight-5-5\n"_s << u"2812345007501"_s << read << 28 << u"12345"_s << weight << qint64(750);
    QTest::newRow("one prefix alone: the others are codes") << u"[barcodes]\nprefix28=weight-5-5\n"_s << u"2012345007505"_s << item << 0 << QString() << price << qint64(0);
}

void TestBarcode::recognise()
{
    QFETCH(QString, ini);
    QFETCH(QString, code);
    QFETCH(Reading::Kind, kind);
    QFETCH(int, prefix);
    QFETCH(QString, itemcode);
    QFETCH(Measure, measure);
    QFETCH(qint64, value);
    const Barcodes::Rules rules = rulesOf(ini);
    QCOMPARE(rules.problems, QStringList());
    const Reading reading = Barcodes::recognise(rules, code);
    QCOMPARE(reading.kind, kind);
    if (kind == Reading::Kind::ItemCode)
        return;
    QCOMPARE(reading.prefix, prefix);
    if (kind == Reading::Kind::Misread)
        return;
    QCOMPARE(reading.itemcode, itemcode);
    QCOMPARE(reading.layout.measure, measure);
    QCOMPARE(reading.value, value);
    // What was read is the barcode that was scanned.
    QCOMPARE(Barcodes::encode(reading), code);
}

void TestBarcode::layoutNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("layout"); // its name as written back; empty for none
    QTest::newRow("none") << u"none"_s << true << QString();
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("price-5-5") << u"price-5-5"_s << true << u"price-5-5"_s;
    QTest::newRow("upper case, blanks") << u" PRICE-5-4-Check "_s << true << u"price-5-4-check"_s;
    QTest::newRow("price-4-5-check") << u"price-4-5-check"_s << true << u"price-4-5-check"_s;
    QTest::newRow("weight-4-6") << u"weight-4-6"_s << true << u"weight-4-6"_s;
    QTest::newRow("digits short of ten") << u"price-5-4"_s << false << QString();
    QTest::newRow("digits beyond ten") << u"price-5-5-check"_s << false << QString();
    QTest::newRow("check of six digits") << u"price-3-6-check"_s << false << QString();
    QTest::newRow("no code") << u"price-0-9-check"_s << false << QString();
    QTest::newRow("no value") << u"weight-9-0-check"_s << false << QString();
    QTest::newRow("another measure") << u"grams-5-5"_s << false << QString();
    QTest::newRow("half a name") << u"price-5"_s << false << QString();
    QTest::newRow("a word after") << u"price-5-4-yes"_s << false << QString();
}

void TestBarcode::layoutNamed()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QString, layout);
    bool isKnown = !known;
    const auto named = Barcodes::layoutNamed(name, &isKnown);
    QCOMPARE(isKnown, known);
    QCOMPARE(named ? Barcodes::nameOf(*named) : QString(), layout);
}

void TestBarcode::rulesFromSettings()
{
    const Barcodes::Rules rules =
        rulesOf(u"[barcodes]\nlayout=weight-5-5\nprefix02=price-5-4-check\nprefix20=grams\n"
                "per_kg=00042, 00077 ,\n[register]\nmultiply=yes\n"_s);
    QCOMPARE(Barcodes::nameOf(*rules.layoutOf(2)), u"price-5-4-check"_s);
    QCOMPARE(Barcodes::nameOf(*rules.layoutOf(29)), u"weight-5-5"_s);
    // A layout that is none is told, and that prefix is left at none: its codes stay codes.
    QVERIFY(!rules.layoutOf(20));
    QCOMPARE(rules.problems.size(), 1);
    QVERIFY(rules.problems[0].contains(u"prefix20=grams"_s));
    QCOMPARE(rules.perKg, (QStringList{u"00042"_s, u"00077"_s}));
    QVERIFY(rules.soldByWeight(u"00077"_s));
    QVERIFY(!rules.soldByWeight(u"00078"_s));
    QVERIFY(rules.multiply);

    // Without a file: no prefix, nothing by weight marked (so none refused), no multiplying.
    const Barcodes::Rules none = Barcodes::read(u"/nonexistent/kel.ini"_s);
    for (const int prefix : Barcodes::prefixes)
        QVERIFY(!none.layoutOf(prefix));
    QVERIFY(none.soldByWeight(u"00078"_s));
    QVERIFY(!none.multiply);
    QVERIFY(none.problems.isEmpty());

    const Barcodes::Rules maybe = rulesOf(u"[register]\nmultiply=maybe\n"_s);
    QVERIFY(!maybe.multiply);
    QCOMPARE(maybe.problems, QStringList{u"[register] multiply=maybe: yes or no."_s});
}

// clang-format on

QTEST_GUILESS_MAIN(TestBarcode)
#include "test_barcode.moc"
