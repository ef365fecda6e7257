#include "values/conversions.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using conversions::Currency;

// The tables of cases keep one case a line, which the formatter would break apart.
// clang-format off

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    void numberValue_data();
    void numberValue();
    void numberValueOutOfRange();
    void generalNumberText_data();
    void generalNumberText();
    void generalNumberTextReadsBack();
    void amountFormat_data();
    void amountFormat();
    void amountFormatIsStable_data();
    void amountFormatIsStable();
    void currencyFromText_data();
    void currencyFromText();
    void currencyFromDouble_data();
    void currencyFromDouble();
    void currencyArithmeticNeverWraps();
    void currencyText_data();
    void currencyText();
    void textOfValue_data();
    void textOfValue();
    void numberOfValue_data();
    void numberOfValue();
    void ignoresTheLocale();
};

// Blanks are skipped wherever they stand, and reading stops at the first character that cannot
// continue the number; what was read up to there counts. With no digits read the result is 0, not
// an error.
void TestConversions::numberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("whole") << "42" << 42.0;
    QTest::newRow("decimal") << "12.50" << 12.5;
    QTest::newRow("leading blanks") << "  7.5" << 7.5;
    // Blanks do not end the number, so three separate digits join into 123.
    QTest::newRow("blanks inside") << "1 2 3" << 123.0;
    QTest::newRow("trailing text") << "3abc" << 3.0;
    QTest::newRow("amount with text") << "20.00 cash" << 20.0;
    QTest::newRow("minus") << "-3" << -3.0;
    QTest::newRow("plus") << "+3" << 3.0;
    QTest::newRow("sign then blank") << "- 3" << -3.0;
    QTest::newRow("two signs") << "+-3" << 0.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("exponent sign") << "2.5E-2" << 0.025;
    // An "e" without digits after it does not belong to the number, and the 4 before it still
    // counts.
    QTest::newRow("exponent without digits") << "4e" << 4.0;
    QTest::newRow("exponent sign without digits") << "4e+" << 4.0;
    QTest::newRow("comma ends the number") << "1,5" << 1.0;
    QTest::newRow("minus zero") << "-0" << 0.0;
    QTest::newRow("tiny") << "1e-400" << 0.0;
    // Leading zeros must neither overflow nor use up a limit on digits: 400 of them before "12"
    // still give 12.
    QTest::newRow("many digits") << QString(400, u'0') + QStringLiteral("12") << 12.0;
    QTest::newRow("fifteen digits") << "123456789012345" << 123456789012345.0;
}

// QCOMPARE allows doubles a tiny relative difference, so a decimal such as 0.025 need not match to
// the last bit; against an expected 0 only zero passes.
void TestConversions::numberValue()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(conversions::numberValue(text), expected);
}

// A number too large for a double becomes infinity with its sign kept, and does not fall back to
// the 0 that stands for no number.
void TestConversions::numberValueOutOfRange()
{
    QVERIFY(std::isinf(conversions::numberValue(u"1e999")));
    QVERIFY(conversions::numberValue(u"-1e999") < 0);
    QVERIFY(std::isinf(conversions::numberValue(QString(10000, u'9'))));
    // The exponent itself is longer than a 64-bit integer can hold, so it must not wrap round into
    // a small or negative one.
    QCOMPARE(conversions::numberValue(u"1e99999999999999999999999"), HUGE_VAL);
}

// Texts carry at most fifteen significant digits without trailing zeros, and very large or very
// small values take an exponent.
void TestConversions::generalNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("minus zero") << -0.0 << "0";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("half") << 7.5 << "7.5";
    QTest::newRow("negative") << -3.25 << "-3.25";
    // The sum is 0.30000000000000004 as a double; cut to fifteen digits, the error disappears.
    QTest::newRow("binary sum") << 0.1 + 0.2 << "0.3";
    // Here the error of the subtraction lies within the fifteen digits and stays visible.
    // amountFormat_data() takes this same text and expects 0.01.
    QTest::newRow("change just under a cent") << 10.00 - 9.99 << "0.00999999999999979";
    QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("large") << 1e20 << "1e+20";
    QTest::newRow("small") << 0.00001 << "1e-05";
}

void TestConversions::generalNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(conversions::generalNumberText(value), expected);
}

// Compares texts and not doubles, because the last digits may be lost on the way: 0.1 + 0.2 is
// written "0.3", which reads back as a slightly different double but gives the same text again.
void TestConversions::generalNumberTextReadsBack()
{
    for (const double value : {7.5, -12.25, 1e20, 1e-5, 123456.789, 0.1 + 0.2}) {
        const QString text = conversions::generalNumberText(value);
        QCOMPARE(conversions::generalNumberText(conversions::numberValue(text)), text);
    }
}

// A text that is not a number from end to end is handed back untouched, so "3abc" stays although
// numberValue() reads 3 from it. Anything else gets exactly two decimals.
void TestConversions::amountFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty stays") << "" << "";
    QTest::newRow("letters stay") << "abc" << "abc";
    QTest::newRow("number then text stays") << "3abc" << "3abc";
    QTest::newRow("blanks stay") << "  " << "  ";
    QTest::newRow("lone point stays") << "." << ".";
    QTest::newRow("lone sign stays") << "-" << "-";
    QTest::newRow("comma stays") << "1,5" << "1,5";
    QTest::newRow("two points stay") << "1.2.3" << "1.2.3";
    QTest::newRow("dangling exponent stays") << "1e" << "1e";
    // Readable as a number but beyond a double, so it is left alone as well.
    QTest::newRow("too large stays") << "1e999" << "1e999";
    QTest::newRow("zero") << "0" << "0.00";
    QTest::newRow("whole") << "20" << "20.00";
    QTest::newRow("one decimal") << "12.5" << "12.50";
    QTest::newRow("already formatted") << "12.50" << "12.50";
    QTest::newRow("negative") << "-3" << "-3.00";
    QTest::newRow("plus") << "+3" << "3.00";
    QTest::newRow("blanks around") << " 7.5 " << "7.50";
    QTest::newRow("point first") << ".5" << "0.50";
    QTest::newRow("point last") << "5." << "5.00";
    // The double nearest to 2.675 lies just below it, and rounding that would give 2.67; 2.68
    // calls for rounding the decimal digits as written.
    QTest::newRow("round half up") << "2.675" << "2.68";
    QTest::newRow("round down") << "2.674" << "2.67";
    QTest::newRow("round carries") << "9.999" << "10.00";
    // Halves go away from zero, so a negative amount mirrors the positive one.
    QTest::newRow("round negative") << "-2.675" << "-2.68";
    // When nothing is left after rounding, the minus sign goes too.
    QTest::newRow("negative rounds to zero") << "-0.001" << "0.00";
    QTest::newRow("tiny") << "0.004" << "0.00";
    QTest::newRow("half a cent") << "0.005" << "0.01";
    QTest::newRow("exponent") << "1.5e3" << "1500.00";
    QTest::newRow("negative exponent") << "125e-2" << "1.25";
    QTest::newRow("leading zeros") << "007" << "7.00";
    QTest::newRow("general text of change") << "0.00999999999999979" << "0.01";
    // Thirty digits are more than a double can hold exactly, yet each must come back.
    QTest::newRow("long whole") << "123456789012345678901234567890"
                                << "123456789012345678901234567890.00";
}

void TestConversions::amountFormat()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(conversions::amountFormat(text), expected);
}

void TestConversions::amountFormatIsStable_data()
{
    // Shares the table, so a row added for amountFormat() is tested for stability too. The
    // "expected" column is not used there.
    amountFormat_data();
}

// The register formats its running total on every change; a formatted text must come back
// unchanged, or the formatting would never come to rest.
void TestConversions::amountFormatIsStable()
{
    QFETCH(QString, text);
    // For "12.5" this is "12.50", which the second pass must leave as it is; for "3abc" both
    // passes change nothing.
    const QString once = conversions::amountFormat(text);
    QCOMPARE(conversions::amountFormat(once), once);
}

// Units are ten-thousandths, so 12.50 makes 125000. In rows that fail, the units are only a filler
// and are not compared.
void TestConversions::currencyFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("units");
    QTest::newRow("empty fails") << "" << false << qint64(0);
    QTest::newRow("letters fail") << "abc" << false << qint64(0);
    QTest::newRow("trailing text fails") << "3abc" << false << qint64(0);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("amount") << "12.50" << true << qint64(125000);
    QTest::newRow("negative") << "-0.0001" << true << qint64(-1);
    // This is 10000.5 units, and the half rounds up to 10001.
    QTest::newRow("rounded to four decimals") << "1.00005" << true << qint64(10001);
    QTest::newRow("largest") << "922337203685477.5807" << true << qint64(9223372036854775807);
    // One unit more than a signed 64-bit integer can hold, so there is no amount at all and not
    // one cut down to the largest.
    QTest::newRow("past the largest") << "922337203685477.5808" << false << qint64(0);
    QTest::newRow("far past") << "1e20" << false << qint64(0);
    // The range is the same on both sides of zero: the lowest amount is the negative of the
    // largest, one unit above the lowest 64-bit integer.
    QTest::newRow("smallest") << "-922337203685477.5807" << true << -qint64(9223372036854775807);
}

void TestConversions::currencyFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, units);
    const auto amount = Currency::fromText(text);
    QCOMPARE(amount.has_value(), ok);
    // A failed conversion holds no amount, so the units may be read only when success is expected.
    if (ok)
        QCOMPARE(amount->units(), units);
}

void TestConversions::currencyFromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("units");
    QTest::newRow("posted amount") << 2 * 1.50 << true << qint64(30000);
    // In binary the product falls just short of 3.45; it must round to 34500 units and not lose
    // one.
    QTest::newRow("binary noise") << 3 * 1.15 << true << qint64(34500);
    // 0.6 of a unit, which rounds up to one.
    QTest::newRow("rounds") << 0.00006 << true << qint64(1);
    QTest::newRow("negative") << -7.5 << true << qint64(-75000);
    QTest::newRow("infinity") << HUGE_VAL << false << qint64(0);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
    // 1e15 would need 1e19 units, more than the 9.22e18 or so that fit.
    QTest::newRow("too large") << 1e15 << false << qint64(0);
    QTest::newRow("too small") << -1e15 << false << qint64(0);
}

void TestConversions::currencyFromDouble()
{
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(qint64, units);
    const auto amount = Currency::fromDouble(value);
    QCOMPARE(amount.has_value(), ok);
    if (ok)
        QCOMPARE(amount->units(), units);
}

// A sum or difference outside the range gives an empty result and never wraps to the other sign. A
// cent is 100 units, so adding it to the largest amount or taking it from the smallest goes too
// far, while the step back inwards works.
void TestConversions::currencyArithmeticNeverWraps()
{
    const auto largest = Currency::fromUnits(Currency::maxUnits);
    const auto cent = Currency::fromText(u"0.01");
    QVERIFY(largest && cent);
    QVERIFY(!largest->plus(*cent));
    QVERIFY(largest->minus(*cent));
    const auto smallest = Currency::fromUnits(-Currency::maxUnits);
    QVERIFY(smallest);
    QVERIFY(!smallest->minus(*cent));
    // The lowest 64-bit integer has no positive counterpart and is refused, so every amount that
    // exists can be negated.
    QVERIFY(!Currency::fromUnits(std::numeric_limits<qint64>::min()));

    // Counted in units, 1000 + 2000 is exactly 3000, with none of the error that 0.1 + 0.2 has in
    // doubles.
    const auto sum = Currency::fromText(u"0.1")->plus(*Currency::fromText(u"0.2"));
    QVERIFY(sum);
    QCOMPARE(sum->toText(), QStringLiteral("0.3"));
}

void TestConversions::currencyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("whole") << "7" << "7";
    QTest::newRow("half") << "12.50" << "12.5";
    // Small amounts are written out in full, unlike generalNumberText(), which turns to an
    // exponent for 0.00001.
    QTest::newRow("four decimals") << "0.0001" << "0.0001";
    QTest::newRow("negative") << "-3.25" << "-3.25";
    // All nineteen digits have to survive, which a detour through a double would not allow.
    QTest::newRow("largest") << "922337203685477.5807" << "922337203685477.5807";
}

void TestConversions::currencyText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The result is used without asking whether there is one, so each row needs a text that
    // fromText() accepts.
    QCOMPARE(Currency::fromText(text)->toText(), expected);
}

// A null is no text at all, whether the variant is empty or a text type without a value; an empty
// text is a value and comes back as one.
void TestConversions::textOfValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant() << false << "";
    QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << false << "";
    QTest::newRow("text") << QVariant(QStringLiteral("1.50")) << true << "1.50";
    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << true << "";
    QTest::newRow("integer") << QVariant(qint64(5)) << true << "5";
    QTest::newRow("double") << QVariant(7.5) << true << "7.5";
    // A whole double loses its point and reads the same as the integer 5.
    QTest::newRow("whole double") << QVariant(5.0) << true << "5";
}

void TestConversions::textOfValue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const auto text = conversions::textOfValue(value);
    QCOMPARE(text.has_value(), ok);
    if (ok)
        QCOMPARE(*text, expected);
}

// Here a null counts as 0 and cannot be told from a stored zero; textOfValue() keeps the two
// apart. Texts follow the loose reading, so "2 boxes" gives 2.
void TestConversions::numberOfValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("null") << QVariant() << 0.0;
    QTest::newRow("text") << QVariant(QStringLiteral("12.50")) << 12.5;
    QTest::newRow("text with words") << QVariant(QStringLiteral("2 boxes")) << 2.0;
    QTest::newRow("integer") << QVariant(qint64(3)) << 3.0;
    QTest::newRow("double") << QVariant(7.5) << 7.5;
}

void TestConversions::numberOfValue()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    QCOMPARE(conversions::numberOfValue(value), expected);
}

// The suite runs once more under a decimal-comma locale; whatever the locale, amounts are
// written and read with a point.
void TestConversions::ignoresTheLocale()
{
    // A QLocale made without arguments is a copy of the current default, kept because setDefault()
    // acts on the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(conversions::numberValue(u"1.5"), 1.5);
    QCOMPARE(conversions::generalNumberText(1.5), QStringLiteral("1.5"));
    QCOMPARE(conversions::amountFormat(QStringLiteral("1234.5")), QStringLiteral("1234.50"));
    QCOMPARE(Currency::fromText(u"2.25")->toText(), QStringLiteral("2.25"));
    // A comma is no decimal sign even where the locale uses it as one, so the text stays as it is
    // and does not become 1.50.
    QCOMPARE(conversions::amountFormat(QStringLiteral("1,5")), QStringLiteral("1,5"));
    QLocale::setDefault(previous);
}

// clang-format on

QTEST_GUILESS_MAIN(TestConversions)
#include "test_conversions.moc"
