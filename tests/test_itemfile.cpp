// The catalogue file: the amount rule, reading what shops' spreadsheets and other tills write,
// the line numbers of refused lines, the file-level refusals, and the byte-stable export.

#include "values/itemfile.h"
#include "values/plainamount.h"

#include <QTest>

using namespace Qt::StringLiterals;
using itemfile::Encoding;
using itemfile::Item;
using itemfile::ReadResult;

Q_DECLARE_METATYPE(itemfile::ReadResult)
Q_DECLARE_METATYPE(itemfile::Encoding)
Q_DECLARE_METATYPE(QList<itemfile::Item>)

namespace {

// Bytes from a literal, NUL bytes included.
template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

const QByteArray header = "itemcode,itemname,price\r\n";
const QByteArray semicolonHeader = "itemcode;itemname;price\r\n";
const QByteArray exportHeader = "itemcode,itemname,price,sold\r\n";

// Each row read as "line code|name|price", each refusal as "line reason".
QStringList rowTexts(const itemfile::Contents& contents)
{
    QStringList texts;
    for (const itemfile::Row& row : contents.rows) {
        texts << u"%1 %2|%3|%4"_s.arg(QString::number(row.line), row.item.itemcode,
                                      row.item.itemname, row.item.price);
        if (row.item.sold)
            texts.last() += *row.item.sold ? u"|on sale"_s : u"|not on sale"_s;
    }
    return texts;
}

QStringList refusalTexts(const itemfile::Contents& contents)
{
    QStringList texts;
    for (const itemfile::RefusedLine& refusal : contents.refusedLines)
        texts << u"%1 %2"_s.arg(QString::number(refusal.line), refusal.reason);
    return texts;
}

QList<Item> itemsOf(const itemfile::Contents& contents)
{
    QList<Item> items;
    for (const itemfile::Row& row : contents.rows)
        items << row.item;
    return items;
}

// The refusal of a price that is no amount, its example in the file's decimal mark.
QString notAnAmount(const QString& price, QChar decimal = u'.')
{
    return u"the price \"%1\" is not an amount: write digits with at most two decimals, such as "
           "%2, with no minus sign"_s.arg(price, decimal == u',' ? u"12,50 or 1.234,50"_s
                                                                 : u"12.50 or 1,234.50"_s);
}

QString spreadsheetNumber(const QString& code)
{
    return u"the item code \"%1\" is a number as a spreadsheet shows it: the spreadsheet took the "
           "code for a number and lost its last digits; give the code column the text format and "
           "type the codes again, or start from an export in xlsx"_s.arg(code);
}

QString twoWays(const QString& price, const QString& mark, const QString& decimal)
{
    return u"the price \"%1\" could be read two ways: in this file the %2 may separate thousands; "
           "write the price without it, or with a decimal %3"_s.arg(price, mark, decimal);
}

const QString missingColumnsAdvice = u"The first line of the file must name the columns itemcode, "
                                     "itemname and price (or Code, Name and Price, as the items "
                                     "window shows them), separated by \",\" or \";\"."_s;

} // namespace

namespace itemfile {

// How QCOMPARE shows an item that differs.
char* toString(const Item& item)
{
    return QTest::toString(u"%1|%2|%3"_s.arg(item.itemcode, item.itemname, item.price));
}

} // namespace itemfile

// The tables of cases keep one case a line, which the formatter would break apart.
// clang-format off

class TestItemfile : public QObject
{
    Q_OBJECT

private slots:
    void plainAmount_data();
    void plainAmount();
    void read_data();
    void read();
    void price_data();
    void price();
    void encoding_data();
    void encoding();
    void separator_data();
    void separator();
    void fileRefused_data();
    void fileRefused();
    void write_data();
    void write();
    void exportReadsBackByteForByte();
    void foreignFileSettlesAfterOneImport();
    void refusedLinesImportAgain_data();
    void refusedLinesImportAgain();
};

void TestItemfile::plainAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("whole") << "12" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("two decimals") << "12.50" << true;
    QTest::newRow("one decimal") << "0.5" << true;
    QTest::newRow("three decimals: sold at another price") << "1.125" << false;
    QTest::newRow("smallest") << "0.01" << true;
    QTest::newRow("leading zeros") << "007.50" << true;
    QTest::newRow("leading zeros beyond the range's digits") << QString(40, u'0') + u"1.5"_s << true;
    QTest::newRow("largest the currency holds") << "922337203685477.58" << true;
    QTest::newRow("a cent more") << "922337203685477.59" << false;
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

void TestItemfile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("refusals");

    QTest::newRow("comma separated") << header + "A1,Milk,1.50\r\nB2,Bread,2\r\n"
        << QStringList{u"2 A1|Milk|1.50"_s, u"3 B2|Bread|2"_s} << QStringList{};
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + header + "A1,Caf\xC3\xA9,1.50\r\n"
        << QStringList{u"2 A1|Café|1.50"_s} << QStringList{};
    QTest::newRow("semicolons with decimal commas")
        << semicolonHeader + "A1;Milk, whole;1,50\r\nB2;Bread;2,5\r\nC3;Jam;0,12\r\n"
        << QStringList{u"2 A1|Milk, whole|1.50"_s, u"3 B2|Bread|2.5"_s, u"4 C3|Jam|0.12"_s}
        << QStringList{};
    QTest::newRow("semicolons with decimal points")
        << semicolonHeader + "A1;Milk;1.25\r\nB2;Salt;0.25\r\n"
        << QStringList{u"2 A1|Milk|1.25"_s, u"3 B2|Salt|0.25"_s} << QStringList{};
    QTest::newRow("semicolons, a point that may separate thousands")
        << semicolonHeader + "A1;TV;1.500\r\nB2;Car;12.345\r\nC3;Van;1.500,00\r\nD4;Pen;1,50\r\n"
        << QStringList{u"4 C3|Van|1500.00"_s, u"5 D4|Pen|1.50"_s}
        << QStringList{u"2 "_s + twoWays(u"1.500"_s, u"point"_s, u"comma"_s),
                       u"3 "_s + twoWays(u"12.345"_s, u"point"_s, u"comma"_s)};
    QTest::newRow("semicolons, the refusal in the file's decimal mark")
        << semicolonHeader + "A1;Milk;x\r\nB2;Tea;1,234\r\n"
        << QStringList{}
        << QStringList{u"2 "_s + notAnAmount(u"x"_s, u','), u"3 "_s + notAnAmount(u"1,234"_s, u',')};
    QTest::newRow("currency signs and grouping")
        << semicolonHeader + "A1;Milk;3,49 \xE2\x82\xAC\r\nB2;TV;1.234,50\r\nC3;Van;\xE2\x82\xAC 12.345.678,9\r\nD4;Tea;$2\r\nE5;Jam;\xC2\xA3" "0,99\r\n"
        << QStringList{u"2 A1|Milk|3.49"_s, u"3 B2|TV|1234.50"_s, u"4 C3|Van|12345678.9"_s,
                       u"5 D4|Tea|2"_s, u"6 E5|Jam|0.99"_s}
        << QStringList{};
    QTest::newRow("items window's column names, with On sale")
        << QByteArray("Code;Name;Price;On sale\r\nA1;Milk;1,50;yes\r\nB2;Tea;2;no\r\nC3;Jam;3;\r\nD4;Oil;4;maybe\r\nE5;Salt;1;NO\r\n")
        << QStringList{u"2 A1|Milk|1.50|on sale"_s, u"3 B2|Tea|2|not on sale"_s, u"4 C3|Jam|3"_s,
                       u"6 E5|Salt|1|not on sale"_s}
        << QStringList{u"5 the column On sale holds \"maybe\": write yes or no, or leave it empty"_s};
    QTest::newRow("export's column names, with sold")
        << QByteArray("itemcode,itemname,price,sold\r\nA1,Milk,1.50,yes\r\nB2,Tea,2,no\r\n")
        << QStringList{u"2 A1|Milk|1.50|on sale"_s, u"3 B2|Tea|2|not on sale"_s} << QStringList{};
    QTest::newRow("codes a spreadsheet made numbers")
        << semicolonHeader + "4,00638E+12;Milk;1\r\n4.00638E+12;Tea;2\r\n1E+15;Jam;3\r\n5e-05;Oil;4\r\n12E3;Salt;5\r\n4006381333931;Bread;6\r\n"
        << QStringList{u"6 12E3|Salt|5"_s, u"7 4006381333931|Bread|6"_s}
        << QStringList{u"2 "_s + spreadsheetNumber(u"4,00638E+12"_s), u"3 "_s + spreadsheetNumber(u"4.00638E+12"_s),
                       u"4 "_s + spreadsheetNumber(u"1E+15"_s), u"5 "_s + spreadsheetNumber(u"5e-05"_s)};
    QTest::newRow("cells marked against formulas read back")
        << header + "'+4930123,'=HYPERLINK(\"http://x\"),1\r\nA1,'@SUM(A1),2\r\nA2,'-,3\r\nA3,\"'\tTab\",4\r\nA4,''=not a formula,5\r\n'A5,'plain,6\r\nA6,Milk,'-1\r\nA7,Tea,'7\r\n"
        << QStringList{u"2 +4930123|=HYPERLINK(\"http://x\")|1"_s, u"3 A1|@SUM(A1)|2"_s,
                       u"4 A2|-|3"_s, u"5 A3|\tTab|4"_s, u"6 A4|'=not a formula|5"_s,
                       u"7 'A5|'plain|6"_s}
        << QStringList{u"8 "_s + notAnAmount(u"-1"_s), u"9 "_s + notAnAmount(u"'7"_s)};
    QTest::newRow("commas, quoted decimal comma")
        << header + "A1,Milk,\"1,50\"\r\nB2,TV,\"1,500\"\r\nC3,Pen,\"0,12\"\r\nD4,Ink,1.5\r\n"
        << QStringList{u"2 A1|Milk|1.50"_s, u"4 C3|Pen|0.12"_s, u"5 D4|Ink|1.5"_s}
        << QStringList{u"3 "_s + twoWays(u"1,500"_s, u"comma"_s, u"point"_s)};
    QTest::newRow("commas, unquoted decimal comma") << header + "A1,Milk,1,50\r\n"
        << QStringList{}
        << QStringList{u"2 the line has 4 fields, the header line 3; a price with a decimal comma must be in quotes"_s};
    QTest::newRow("fields beyond the header") << semicolonHeader + "A1;Milk;1,50;\r\nB2;Bread;2;x\r\n"
        << QStringList{u"2 A1|Milk|1.50"_s} << QStringList{u"3 the line has 4 fields, the header line 3"_s};
    QTest::newRow("Windows-1252")
        << semicolonHeader + "A1;Caf\xE9 cr\xE8me;1,50\r\nE1;\x80 voucher;5\r\nB2;Baker\x92s \x84" "best\x93;2\r\n"
        << QStringList{u"2 A1|Café crème|1.50"_s, u"3 E1|€ voucher|5"_s, u"4 B2|Baker’s „best“|2"_s}
        << QStringList{};
    QTest::newRow("Latin-1 letters") << header + "A1,Fran\xE7" "ais \xE0 la cr\xE8me,1\r\n"
        << QStringList{u"2 A1|Français à la crème|1"_s} << QStringList{};
    QTest::newRow("quoted CR LF") << header + "A1,\"Milk\r\nwhole\",1.50\r\nB2,Bread,x\r\nC3,Jam,3\r\n"
        << QStringList{u"2 A1|Milk\r\nwhole|1.50"_s, u"5 C3|Jam|3"_s}
        << QStringList{u"4 "_s + notAnAmount(u"x"_s)};
    QTest::newRow("quoted LFs") << QByteArray("itemcode,itemname,price\nA1,\"one\n\ntwo\",1\nB2,,2\n")
        << QStringList{u"2 A1|one\n\ntwo|1"_s} << QStringList{u"5 no item name"_s};
    QTest::newRow("quoted CR") << QByteArray("itemcode,itemname,price\rA1,\"one\rtwo\",1\rB2,Bread,2\r")
        << QStringList{u"2 A1|one\rtwo|1"_s, u"4 B2|Bread|2"_s} << QStringList{};
    QTest::newRow("CR line ends") << QByteArray("itemcode,itemname,price\rA1,Milk,1.50\r\rB2,,2\r")
        << QStringList{u"2 A1|Milk|1.50"_s} << QStringList{u"4 no item name"_s};
    QTest::newRow("mixed line ends, none at the end")
        << QByteArray("itemcode,itemname,price\nA1,Milk,1\r\nB2,Bread,2\rC3,Jam,3")
        << QStringList{u"2 A1|Milk|1"_s, u"3 B2|Bread|2"_s, u"4 C3|Jam|3"_s} << QStringList{};
    QTest::newRow("quotes and separators in fields")
        << header + "\"A,1\",\"Say \"\"cheese\"\", please\",1.50\r\nP1,12\" pizza; large,8\r\n \"B2\" , Bread and butter , 2 \r\n"
        << QStringList{u"2 A,1|Say \"cheese\", please|1.50"_s, u"3 P1|12\" pizza; large|8"_s,
                       u"4 B2|Bread and butter|2"_s}
        << QStringList{};
    QTest::newRow("blanks inside quotes kept") << header + "\" A3 \",\"  Tea  \",1\r\n"
        << QStringList{u"2  A3 |  Tea  |1"_s} << QStringList{};
    QTest::newRow("text after a closing quote") << header + "\"A1\"x,Milk,1\r\nB2,Bread,2\r\n"
        << QStringList{u"3 B2|Bread|2"_s} << QStringList{u"2 text follows the closing quote of a field"_s};
    QTest::newRow("quote never closed") << header + "A1,Milk,1\r\nB2,\"Bread,2\r\nC3,Jam,3\r\n"
        << QStringList{u"2 A1|Milk|1"_s}
        << QStringList{u"3 a quoted field that starts on this line is never closed"_s};
    QTest::newRow("code twice")
        << header + "A1,Milk,1\r\nB2,Bread,2\r\nA1,Milk again,1.10\r\nC3,,3\r\nC3,Jam,3\r\nA1,Milk once more,1\r\na1,milk,1\r\n"
        << QStringList{u"2 A1|Milk|1"_s, u"3 B2|Bread|2"_s, u"8 a1|milk|1"_s}
        << QStringList{u"4 the item code \"A1\" is on line 2 already"_s, u"5 no item name"_s,
                       u"6 the item code \"C3\" is on line 5 already"_s,
                       u"7 the item code \"A1\" is on line 2 already"_s};
    QTest::newRow("no code, no name") << header + ",Milk,1\r\nA1,,1\r\nB2, ,2\r\n\"\",Jam,3\r\n"
        << QStringList{}
        << QStringList{u"2 no item code"_s, u"3 no item name"_s, u"4 no item name"_s, u"5 no item code"_s};
    QTest::newRow("bad prices") << header + "A1,Milk,\r\nB2,Bread,-1\r\nC3,Jam,1e3\r\nD4,Tea,1.23456\r\nE5,Salt,\"1 000\"\r\nF6,Oil,\"1,5,0\"\r\n"
        << QStringList{}
        << QStringList{u"2 no price"_s, u"3 "_s + notAnAmount(u"-1"_s), u"4 "_s + notAnAmount(u"1e3"_s),
                       u"5 "_s + notAnAmount(u"1.23456"_s), u"6 "_s + notAnAmount(u"1 000"_s),
                       u"7 "_s + notAnAmount(u"1,5,0"_s)};
    QTest::newRow("columns in another order, another column")
        << QByteArray("Price ; ItemName;ITEMCODE;note\r\n1,50;Milk;A1;fresh\r\n2;Bread;B2\r\n")
        << QStringList{u"2 A1|Milk|1.50"_s, u"3 B2|Bread|2"_s} << QStringList{};
    QTest::newRow("short line") << header + "A1,Milk\r\n"
        << QStringList{} << QStringList{u"2 no price"_s};
    QTest::newRow("header only") << header << QStringList{} << QStringList{};
    QTest::newRow("header only, no line end") << QByteArray("itemcode,itemname,price")
        << QStringList{} << QStringList{};
    QTest::newRow("blank lines skipped")
        << QByteArray("\r\n  \r\nitemcode;itemname;price\r\n\r\n;;\r\nA1;Milk;1\r\n ; ; \r\n\"\";\"\";\"\"\r\n\r\nB2;Bread;2\r\n\r\n")
        << QStringList{u"6 A1|Milk|1"_s, u"10 B2|Bread|2"_s} << QStringList{};
}

void TestItemfile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, refusals);
    const itemfile::Contents contents = itemfile::read(file);
    QCOMPARE(contents.result, ReadResult::Read);
    QCOMPARE(contents.problem, QString());
    QCOMPARE(rowTexts(contents), rows);
    QCOMPARE(refusalTexts(contents), refusals);
}

// A price in each of the two kinds of file: as it is kept, or empty where it is refused.
void TestItemfile::price_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow(", point") << QByteArray(",") << "1.50" << "1.50";
    QTest::newRow(", comma") << QByteArray(",") << "1,50" << "1.50";
    QTest::newRow(", comma, three decimals") << QByteArray(",") << "1,125" << "";
    QTest::newRow(", comma before three digits") << QByteArray(",") << "1,500" << "";
    QTest::newRow(", comma before three digits after 0") << QByteArray(",") << "0,500" << "";
    QTest::newRow(", comma before three digits after four") << QByteArray(",") << "1234,500" << "";
    QTest::newRow(", point before three digits") << QByteArray(",") << "1.500" << "";
    QTest::newRow(", both marks") << QByteArray(",") << "1,234.50" << "1234.50";
    QTest::newRow(", both marks, the file's decimal mark first") << QByteArray(",") << "1.234,50" << "";
    QTest::newRow(", dollar before") << QByteArray(",") << "$1,234.50" << "1234.50";
    QTest::newRow(", pound after") << QByteArray(",") << u"2.50\u00A3"_s << u"2.50"_s;
    QTest::newRow("; comma") << QByteArray(";") << "1,50" << "1.50";
    QTest::newRow("; comma before three digits") << QByteArray(";") << "1,500" << "";
    QTest::newRow("; point") << QByteArray(";") << "1.50" << "1.50";
    QTest::newRow("; point before three digits") << QByteArray(";") << "1.500" << "";
    QTest::newRow("; point before three digits after 0") << QByteArray(";") << "0.125" << "";
    QTest::newRow("; both marks") << QByteArray(";") << "1.234,50" << "1234.50";
    QTest::newRow("; grouping twice") << QByteArray(";") << "1.234.567,00" << "1234567.00";
    QTest::newRow("; grouping twice, no decimals") << QByteArray(";") << "1.234.567" << "1234567";
    QTest::newRow("; grouping in the wrong place") << QByteArray(";") << "12.34,50" << "";
    QTest::newRow("; grouping, three decimals") << QByteArray(";") << "1.234,567" << "";
    QTest::newRow("; grouping after 0") << QByteArray(";") << "0.234,50" << "";
    QTest::newRow("; both marks, the file's decimal mark first") << QByteArray(";") << "1,234.50" << "";
    QTest::newRow("; euro after, a blank between") << QByteArray(";") << u"3,49 \u20AC"_s << u"3.49"_s;
    QTest::newRow("; euro after, a no-break space between") << QByteArray(";") << u"3,49\u00A0\u20AC"_s << u"3.49"_s;
    QTest::newRow("; euro before") << QByteArray(";") << u"\u20AC3,49"_s << u"3.49"_s;
    QTest::newRow("; euro alone") << QByteArray(";") << u"\u20AC"_s << u""_s;
    QTest::newRow("; euro twice") << QByteArray(";") << u"\u20AC3,49\u20AC"_s << u""_s;
    QTest::newRow("; euro with a minus") << QByteArray(";") << u"-3,49 \u20AC"_s << u""_s;
    QTest::newRow("; euro, a thousands point") << QByteArray(";") << u"1.500 \u20AC"_s << u""_s;
    QTest::newRow("; comma alone") << QByteArray(";") << "," << "";
    QTest::newRow("; comma first") << QByteArray(";") << ",5" << "";
    QTest::newRow("; five decimals") << QByteArray(";") << "1,23456" << "";
    QTest::newRow("; minus") << QByteArray(";") << "-1,50" << "";
    QTest::newRow("; blank inside quotes") << QByteArray(";") << " 1,50" << "";
}

void TestItemfile::price()
{
    QFETCH(QByteArray, separator);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QString quotedPrice = typed;
    quotedPrice.replace(u'"', u"\"\""_s);
    const QByteArray file = "itemcode" + separator + "itemname" + separator + "price\r\nA1" +
                            separator + "Milk" + separator + '"' + quotedPrice.toUtf8() + "\"\r\n";
    const itemfile::Contents contents = itemfile::read(file);
    QCOMPARE(contents.result, ReadResult::Read);
    if (kept.isEmpty()) {
        QCOMPARE(contents.rows.size(), 0);
        QCOMPARE(contents.refusedLines.size(), 1);
        QCOMPARE(contents.refusedLines[0].line, 2);
        QVERIFY2(contents.refusedLines[0].reason.contains(u"the price \"%1\""_s.arg(typed)),
                 qPrintable(contents.refusedLines[0].reason));
    } else {
        QCOMPARE(refusalTexts(contents), QStringList{});
        QCOMPARE(rowTexts(contents), QStringList{u"2 A1|Milk|"_s + kept});
    }
}

void TestItemfile::encoding_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("read");
    QTest::newRow("ASCII") << QByteArray() << QByteArray("Milk") << Encoding::Utf8 << "Milk";
    QTest::newRow("UTF-8") << QByteArray() << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\x9E") << Encoding::Utf8 << u"Café € 🍞"_s;
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") << QByteArray("Caf\xC3\xA9") << Encoding::Utf8WithBom << u"Café"_s;
    QTest::newRow("Windows-1252") << QByteArray() << QByteArray("Caf\xE9 \x80") << Encoding::Windows1252 << u"Café €"_s;
    QTest::newRow("every Windows-1252 sign in 0x80-0x9F") << QByteArray()
        << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F")
        << Encoding::Windows1252 << u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"_s;
    QByteArray upperHalf;
    for (int byte = 0xA0; byte <= 0xFF; ++byte)
        upperHalf += char(byte);
    QTest::newRow("Latin-1 upper half") << QByteArray() << upperHalf << Encoding::Windows1252 << QString::fromLatin1(upperHalf);
    QTest::newRow("lead byte without its continuation") << QByteArray() << QByteArray("Caf\xC3") << Encoding::Windows1252 << u"CafÃ"_s;
    QTest::newRow("overlong form") << QByteArray() << QByteArray("\xC0\xAF") << Encoding::Windows1252 << u"À¯"_s;
    QTest::newRow("encoded surrogate") << QByteArray() << QByteArray("\xED\xA0\x80") << Encoding::Windows1252 << u"í\u00A0€"_s;
    QTest::newRow("lead byte beyond the last code point") << QByteArray() << QByteArray("\xF5\x80\x80\x80") << Encoding::Windows1252 << u"õ€€€"_s;
}

void TestItemfile::encoding()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, name);
    QFETCH(Encoding, encoding);
    QFETCH(QString, read);
    const itemfile::Contents contents = itemfile::read(start + header + "A1,\"" + name + "\",1\r\n");
    QCOMPARE(contents.problem, QString());
    QCOMPARE(contents.encoding, encoding);
    QCOMPARE(rowTexts(contents), QStringList{u"2 A1|%1|1"_s.arg(read)});
}

void TestItemfile::separator_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("commas") << QByteArray("itemcode,itemname,price\r\n") << QChar(u',');
    QTest::newRow("semicolons") << QByteArray("itemcode;itemname;price\r\n") << QChar(u';');
    QTest::newRow("semicolon inside quotes") << QByteArray("\"item;code\",itemname,price\r\n") << QChar(u',');
    QTest::newRow("commas inside quotes") << QByteArray("\"a,b,c\";itemname\r\n") << QChar(u';');
    QTest::newRow("more semicolons than commas") << QByteArray("itemcode;itemname;price,tax\r\n") << QChar(u';');
    QTest::newRow("blank lines before the header") << QByteArray("\r\n  \nitemcode;itemname;price") << QChar(u';');
    QTest::newRow("semicolons only after the header line") << QByteArray("itemcode\r\nA1;B;C\r\n") << QChar(u',');
}

void TestItemfile::separator()
{
    QFETCH(QByteArray, file);
    QFETCH(QChar, separator);
    QCOMPARE(itemfile::read(file).separator, separator);
}

void TestItemfile::fileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ReadResult>("result");
    QTest::addColumn<QString>("problem");

    QTest::newRow("empty") << QByteArray() << ReadResult::Empty << "The file is empty.";
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << ReadResult::Empty << "The file is empty.";
    QTest::newRow("blank lines only") << QByteArray("\r\n \r\n\n") << ReadResult::Empty << "The file is empty.";
    QTest::newRow("column missing") << QByteArray("itemcode,itemname\r\nA1,Milk\r\n") << ReadResult::BadHeader
        << u"The header line (line 1) has no column price. "_s + missingColumnsAdvice;
    QTest::newRow("two columns missing") << QByteArray("item;title;price\r\n") << ReadResult::BadHeader
        << u"The header line (line 1) has no column itemcode and itemname. "_s + missingColumnsAdvice;
    QTest::newRow("no header line") << QByteArray("\r\nA1,Milk,1.50\r\n") << ReadResult::BadHeader
        << u"The header line (line 2) has no column itemcode, itemname and price. "_s + missingColumnsAdvice;
    QTest::newRow("tab separated") << QByteArray("itemcode\titemname\tprice\r\n") << ReadResult::BadHeader
        << u"The header line (line 1) has no column itemcode, itemname and price. "_s + missingColumnsAdvice;
    QTest::newRow("column twice") << QByteArray("itemcode,itemname,price, Price \r\n") << ReadResult::BadHeader
        << "The header line (line 1) names the column price twice; it must name each of the columns itemcode, itemname and price once.";
    QTest::newRow("column twice by its two names") << QByteArray("itemcode;Code;itemname;price\r\n") << ReadResult::BadHeader
        << "The header line (line 1) names the column itemcode twice; it must name each of the columns itemcode, itemname and price once.";
    QTest::newRow("header quote never closed") << QByteArray("itemcode,\"itemname,price\r\nA1,Milk,1\r\n") << ReadResult::BadHeader
        << "The header line (line 1) cannot be read: a quoted field that starts on this line is never closed.";
    QTest::newRow("store file") << bytes("SQLite format 3\0\x10\0\x02\x02") << ReadResult::NotText
        << "The file is not text: line 1 holds the control character 0x00.";
    QTest::newRow("image") << bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR") << ReadResult::NotText
        << "The file is not text: line 2 holds the control character 0x1A.";
    QTest::newRow("UTF-16") << bytes("\xFF\xFEi\0t\0e\0m\0") << ReadResult::NotText
        << "The file is UTF-16 text. Save it as CSV in UTF-8 and import that file.";
    QTest::newRow("UTF-16 big-endian") << bytes("\xFE\xFF\0i\0t") << ReadResult::NotText
        << "The file is UTF-16 text. Save it as CSV in UTF-8 and import that file.";
    QTest::newRow("mark of UTF-8, then Windows-1252") << "\xEF\xBB\xBF" + header + "A1,Caf\xE9,1\r\n" << ReadResult::NotText
        << "The file starts with the mark of UTF-8 text but is not valid UTF-8.";
    QTest::newRow("byte that is no character") << header + "A1,Caf\xE9,1\r\nB2,\"M\r\n\x81lk\",2\r\n" << ReadResult::NotText
        << "The file is neither UTF-8 nor Windows-1252 text: line 4 holds the byte 0x81.";
    QTest::newRow("UTF-8 with one byte that is not")
        << header + "A1,Caf\xC3\xA9,1\r\nB2,Cr\xC3\xA8me,2\r\nC3,\"Th\xE9\r\nvert\",3\r\n" << ReadResult::NotText
        << "The file is neither UTF-8 nor Windows-1252 text: it holds UTF-8 text (line 2), but line 4 holds the byte 0xE9, which is not UTF-8. Save the file as UTF-8 again, or correct that line.";
    QTest::newRow("a byte that is not UTF-8 before the UTF-8")
        << header + "A1,Caf\xE9,1\r\nB2,\xE2\x82\xAC voucher,2\r\n" << ReadResult::NotText
        << "The file is neither UTF-8 nor Windows-1252 text: it holds UTF-8 text (line 3), but line 2 holds the byte 0xE9, which is not UTF-8. Save the file as UTF-8 again, or correct that line.";
    QTest::newRow("control character") << QByteArray("itemcode,itemname,price\nA1,Mi\x01lk,1\n") << ReadResult::NotText
        << "The file is not text: line 2 holds the control character 0x01.";
}

void TestItemfile::fileRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(ReadResult, result);
    QFETCH(QString, problem);
    const itemfile::Contents contents = itemfile::read(file);
    QCOMPARE(contents.result, result);
    QCOMPARE(contents.problem, problem);
    QCOMPARE(contents.rows.size(), 0);
    QCOMPARE(contents.refusedLines.size(), 0);
}

void TestItemfile::write_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no items") << QList<Item>{} << exportHeader;
    QTest::newRow("plain") << QList<Item>{{u"A1"_s, u"Milk"_s, u"1.50"_s, true}, {u"B2"_s, u"Bread"_s, u"2"_s, false}}
        << exportHeader + "A1,Milk,1.50,yes\r\nB2,Bread,2,no\r\n";
    QTest::newRow("sold not known") << QList<Item>{{u"A1"_s, u"Milk"_s, u"1.50"_s, {}}}
        << exportHeader + "A1,Milk,1.50,\r\n";
    QTest::newRow("cells a spreadsheet would run as formulas")
        << QList<Item>{{u"+4930123"_s, u"=HYPERLINK(\"http://x\",\"y\")"_s, u"1"_s, true},
                       {u"A1"_s, u"=cmd|'/c calc'!A0"_s, u"2"_s, true},
                       {u"A2"_s, u"@SUM(A1:A9)"_s, u"-1"_s, true},
                       {u"-7"_s, u"\tTab first"_s, u"3"_s, true},
                       {u"A3"_s, u"\rCR first"_s, u"4"_s, true},
                       {u"A4"_s, u"'=marked already"_s, u"5"_s, true},
                       {u"A5"_s, u"''+twice"_s, u"6"_s, true},
                       {u"'A6"_s, u"'plain, an apostrophe kept as it is"_s, u"7"_s, true},
                       {u"A7"_s, u"a = b + c - d @ e"_s, u"8"_s, true}}
        << exportHeader + "'+4930123,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",1,yes\r\n"
                          "A1,'=cmd|'/c calc'!A0,2,yes\r\nA2,'@SUM(A1:A9),'-1,yes\r\n"
                          "'-7,'\tTab first,3,yes\r\nA3,\"'\rCR first\",4,yes\r\n"
                          "A4,''=marked already,5,yes\r\nA5,'''+twice,6,yes\r\n"
                          "'A6,\"'plain, an apostrophe kept as it is\",7,yes\r\n"
                          "A7,a = b + c - d @ e,8,yes\r\n";
    QTest::newRow("quoted where needed")
        << QList<Item>{{u"A,1"_s, u"Say \"cheese\""_s, u"1.5"_s, {}},
                       {u" B2"_s, u"Bread "_s, u"2"_s, {}},
                       {u"C3"_s, u"two\nlines"_s, u"3"_s, {}},
                       {u"D4"_s, u"cr\rhere"_s, u"4"_s, {}},
                       {u"E5"_s, u"semi;colon, mid space, 12\" pizza"_s, u"5"_s, {}},
                       {u"F6"_s, u"mid space\t"_s, u"6"_s, {}},
                       {u"G7"_s, u"Café €"_s, u"7"_s, {}}}
        << exportHeader + "\"A,1\",\"Say \"\"cheese\"\"\",1.5,\r\n\" B2\",\"Bread \",2,\r\n"
                          "C3,\"two\nlines\",3,\r\nD4,\"cr\rhere\",4,\r\n"
                          "E5,\"semi;colon, mid space, 12\"\" pizza\",5,\r\nF6,mid space\t,6,\r\n"
                          "G7,Caf\xC3\xA9 \xE2\x82\xAC,7,\r\n";
}

void TestItemfile::write()
{
    QFETCH(QList<Item>, items);
    QFETCH(QByteArray, file);
    QCOMPARE(itemfile::write(items), file);
}

// clang-format on

// An export read back gives the same items, and exporting them again gives the same bytes.
void TestItemfile::exportReadsBackByteForByte()
{
    const QList<Item> items = {
        {u"A1"_s, u"Milk"_s, u"1.50"_s, {}},
        {u"007"_s, u"Leading zeros"_s, u"0.01"_s, {}},
        {u"7"_s, u"Not the same code as 007"_s, u"922337203685477.58"_s, {}},
        {u"a1"_s, u"Not the same code as A1"_s, u"0"_s, {}},
        {u"A,1"_s, u"Comma, \"quotes\" and ; semicolon"_s, u"2"_s, {}},
        {u" B2 "_s, u"  blanks around  "_s, u"3.5"_s, {}},
        {u"C3"_s, u"CR LF\r\nLF\nCR\rend"_s, u"4"_s, {}},
        {u"D4"_s, u"\""_s, u"5"_s, {}},
        {u"E5"_s, u"tab at the end\t"_s, u"6"_s, {}},
        {u"F6"_s, u"Crème brûlée € 🍞 日本"_s, u"7.25"_s, {}},
        {u"G7"_s, u"After the breaks"_s, u"8"_s, {}},
        {u"=1+1"_s, u"=HYPERLINK(\"http://x\")"_s, u"9"_s, true},
        {u"+49"_s, u"@SUM(A1)"_s, u"10"_s, false},
        {u"H8"_s, u"'=already marked"_s, u"11"_s, true},
        {u"H9"_s, u"\t-tab then minus"_s, u"12"_s, {}},
        {u"'I1"_s, u"'apostrophe, nothing after it to mark"_s, u"13"_s, {}},
    };
    const QByteArray exported = itemfile::write(items);
    const itemfile::Contents contents = itemfile::read(exported);
    QCOMPARE(contents.result, ReadResult::Read);
    QCOMPARE(contents.encoding, Encoding::Utf8);
    QCOMPARE(contents.separator, QChar(u','));
    QCOMPARE(refusalTexts(contents), QStringList{});
    QCOMPARE(itemsOf(contents), items);
    // The three line breaks in C3's name put G7, and the items after it, three lines further down.
    QCOMPARE(contents.rows[10].item.itemcode, u"G7"_s);
    QCOMPARE(contents.rows[10].line, 2 + 10 + 3);
    QCOMPARE(itemfile::write(itemsOf(contents)), exported);
}

// A file from another program (semicolons, Windows-1252, decimal commas, quotes it did not need,
// LF line ends, columns in its own order) becomes the export's form in one import: exported,
// read back and exported again, it stays byte for byte what the first export wrote.
void TestItemfile::foreignFileSettlesAfterOneImport()
{
    const QByteArray foreign = "Price;ItemName;ItemCode;Stock\n"
                               "1,50;\"Caf\xE9 cr\xE8me\";\"A1\";12\n"
                               "2;\"Voucher; \"\"gift\"\" \x80\";E1;\n"
                               "0,12;\"two\r\nlines\";B2;3\n";
    const itemfile::Contents imported = itemfile::read(foreign);
    QCOMPARE(imported.encoding, Encoding::Windows1252);
    QCOMPARE(refusalTexts(imported), QStringList{});
    QCOMPARE(itemsOf(imported), (QList<Item>{{u"A1"_s, u"Café crème"_s, u"1.50"_s, {}},
                                             {u"E1"_s, u"Voucher; \"gift\" €"_s, u"2"_s, {}},
                                             {u"B2"_s, u"two\r\nlines"_s, u"0.12"_s, {}}}));

    const QByteArray exported = itemfile::write(itemsOf(imported));
    const itemfile::Contents again = itemfile::read(exported);
    QCOMPARE(refusalTexts(again), QStringList{});
    QCOMPARE(itemsOf(again), itemsOf(imported));
    QCOMPARE(itemfile::write(itemsOf(again)), exported);
}

// The file of refused lines is a file to correct and import again: its header line names the
// columns as the file did, whatever marks writing it needed, and each refused line is refused
// again for the same reason, its fields as they were.
void TestItemfile::refusedLinesImportAgain_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("semicolons") << QByteArray("itemcode;itemname;price\r\nA1;;1,50\r\n");
    QTest::newRow("a tab before a column's name")
        << QByteArray("itemcode,\titemname,price\r\nA1,,1.50\r\n");
    // Written back, the spare column's name is bare and holds more commas than the line holds
    // semicolons.
    QTest::newRow("a spare column of commas in a file of semicolons")
        << QByteArray("itemcode;itemname;price;\"x,,,,,\"\r\nA1;;1,50;\r\n");
}

void TestItemfile::refusedLinesImportAgain()
{
    QFETCH(QByteArray, file);
    const itemfile::Contents contents = itemfile::read(file);
    QCOMPARE(contents.result, ReadResult::Read);
    QCOMPARE(refusalTexts(contents), QStringList{u"2 no item name"_s});

    const QByteArray refused =
        itemfile::writeRefused(contents.header, contents.refusedLines, contents.separator);
    const itemfile::Contents again = itemfile::read(refused);
    QCOMPARE(again.problem, QString());
    QCOMPARE(again.result, ReadResult::Read);
    QCOMPARE(again.separator, contents.separator);
    QCOMPARE(refusalTexts(again), QStringList{u"2 no item name"_s});
    QCOMPARE(again.refusedLines.first().fields.mid(1), contents.refusedLines.first().fields);
}

QTEST_GUILESS_MAIN(TestItemfile)
#include "test_itemfile.moc"
