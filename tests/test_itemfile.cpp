// The catalogue file: the plain amount rule that every price in it must follow.

#include "core/plainamount.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The tables of cases keep one case a line, which the formatter would break apart.
// clang-format off

class TestItemfile : public QObject
{
    Q_OBJECT

private slots:
    void plainAmount_data();
    void plainAmount();
};

void TestItemfile::plainAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("whole") << "12" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("two decimals") << "12.50" << true;
    QTest::newRow("one decimal") << "0.5" << true;
    QTest::newRow("four decimals") << "1.2345" << true;
    QTest::newRow("smallest") << "0.0001" << true;
    QTest::newRow("leading zeros") << "007.50" << true;
    QTest::newRow("leading zeros beyond the range's digits") << QString(40, u'0') + u"1.5"_s << true;
    QTest::newRow("largest the currency holds") << "922337203685477.5807" << true;
    QTest::newRow("a ten-thousandth more") << "922337203685477.5808" << false;
    QTest::newRow("whole beyond the range") << "922337203685478" << false;
    QTest::newRow("twenty digits") << "99999999999999999999" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("point alone") << "." << false;
    QTest::newRow("point first") << ".5" << false;
    QTest::newRow("point last") << "5." << false;
    QTest::newRow("five decimals") << "1.23456" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("minus") << "-1" << false;
    QTest::newRow("plus") << "+1" << false;
    QTest::newRow("minus zero") << "-0" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("leading blank") << " 1" << false;
    QTest::newRow("trailing blank") << "1 " << false;
    QTest::newRow("blank between thousands") << "1 000" << false;
    QTest::newRow("thousands comma") << "1,000" << false;
    QTest::newRow("decimal comma") << "1,5" << false;
    QTest::newRow("currency sign") << "$1" << false;
    QTest::newRow("hexadecimal") << "0x10" << false;
    QTest::newRow("infinity") << "inf" << false;
    QTest::newRow("Arabic-Indic digits") << u"\u0661\u0662"_s << false;
    QTest::newRow("full-width digit") << u"\uFF11"_s << false;
}

void TestItemfile::plainAmount()
{
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(isPlainAmount(text), plain);
}

// clang-format on

QTEST_GUILESS_MAIN(TestItemfile)
#include "test_itemfile.moc"
