// The store layer: the named selections over awkward texts, record sets that keep each value in
// the form it was written, saves and deletes that reach only their own record, the numbering of
// a new sale, and opening only a file that is a store the register can use.

#include "sale/numbering.h"
#include "sale/sale.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/selections.h"
#include "store/sql.h"
#include "store/walcheckpoint.h"
#include "store/writetransaction.h"
#include "support/storefiles.h"
#include "support/storefixture.h"
#include "values/conversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
namespace column = schema::column;

namespace {

// True when a stored value is exactly this text: a text, not a number or a missing value, equal
// character for character.
bool holds(const QVariant& value, const QString& text)
{
    // The type is checked first because toString() alone would blur the forms: the number 42 also
    // reads as "42", and a QVariant() reads as an empty text.
    return value.typeId() == QMetaType::QString && value.toString() == text;
}

// The marker column of every record a selection chose, in the order the record set gives them.
QList<qlonglong> walk(QSqlDatabase store, const Selection& selection, QStringView marker)
{
    RecordSet records(store);
    if (const QSqlError error = records.open(selection); error.isValid()) {
        qWarning("the selection could not be opened: %s", qPrintable(error.text()));
        // Markers are counted from 0 or are row numbers from 1, so -1 cannot be one of them. A
        // selection that fails to open is thus told apart from one that finds nothing.
        return {-1};
    }
    QList<qlonglong> markers;
    for (; !records.eof(); records.moveNext())
        markers << records.field(marker).toLongLong();
    return markers;
}

// A second connection to the same file, as another program on the shop's machine would have.
class OtherConnection
{
public:
    // A failure to open is only a warning here; the statements that follow then return -1, and the
    // caller's comparison fails.
    explicit OtherConnection(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (!db.open())
            qWarning("the other connection could not open the store");
    }
    // No handle is kept as a member, and the ones in the constructor and in exec() are gone when
    // those return, so the connection is free to be removed.
    ~OtherConnection() { QSqlDatabase::removeDatabase(name); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    // The number of records the statement changed, or -1 when it failed.
    int exec(const QString& sql, const QVariantList& values = {})
    {
        // The false asks for the connection as it is, without trying to open it again.
        QSqlQuery query(QSqlDatabase::database(name, false));
        if (!query.prepare(sql))
            return -1;
        for (const QVariant& value : values)
            query.addBindValue(value);
        // A statement that runs but matches nothing gives 0, which differs from the -1 of a
        // failure.
        return query.exec() ? query.numRowsAffected() : -1;
    }

private:
    const QString name = u"kel-test-other"_s;
};

// The indexes a store made by the first versions lacks, and the store upgrade adds.
QList<schema::Index> indexesAddedLater()
{
    QList<schema::Index> added;
    for (const schema::Index& index : schema::indexes()) {
        // Indexes with since 0 belong to the first stores. The later ones are those
        // nextTransactionNumber() drops and creates again to play an older store and an upgraded
        // one.
        if (index.since > 0)
            added << index;
    }
    return added;
}

// The tests pick tables by their place: 0 is tblitem, 1 tbltrans, 2 tbltrans2. The columns have no
// type, so SQLite converts nothing and a text stays a text. No index is created, and
// openGoodStore() expects such a store to open all the same.
const QStringList fullSchema = {
    u"CREATE TABLE tblitem (itemcode, itemname, price)"_s,
    u"CREATE TABLE tbltrans (transid, paid, \"Change\", totalamount)"_s,
    u"CREATE TABLE tbltrans2 (transid, itemcode, itemname, qty, price, total)"_s,
};

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionsMatchExactText_data();
    void selectionsMatchExactText();
    void codeSelectionsSearchTheIndex_data();
    void codeSelectionsSearchTheIndex();
    void valuesKeepTheirForm_data();
    void valuesKeepTheirForm();
    void walkingSeveralMatches();
    void updateChangesOnlyTheCurrentRecord();
    void updateAddsNewRecordLast();
    void deleteRemovesOnlyTheCurrentRecord();
    void recordGoneMeanwhile();
    void unknownColumnWritesNothing_data();
    void unknownColumnWritesNothing();
    void nothingToSaveOrDelete();
    void statementsAgainAfterReopening();

    void nextTransactionNumber_data();
    void nextTransactionNumber();
    void numberingWhenTheStoreCannotTell_data();
    void numberingWhenTheStoreCannotTell();
    void numberingContinuesAfterRestart();
    void numberingReadsTheLastEntryOfItsIndexes();

    void pathFromConnectionText_data();
    void pathFromConnectionText();
    void locationFromText_data();
    void locationFromText();
    void locationOfOpenStore();
    void checkpointRestartsALongLog();
    void writeTransactionEnds_data();
    void writeTransactionEnds();
    void openRefusesWhatIsNoStore_data();
    void openRefusesWhatIsNoStore();
    void openGoodStore_data();
    void openGoodStore();
    void openProbesEveryTree_data();
    void openProbesEveryTree();
    void openRefusesADriverWithoutEngine();

private:
    // Held by pointer so that init() can build a new store, and cleanup() destroy it, around every
    // test and every data row.
    std::unique_ptr<StoreFixture> m_store;
};

void TestStore::init()
{
    // Since each data row starts with an empty store, the tests may count on rowids that begin at
    // 1.
    m_store = std::make_unique<StoreFixture>();
    QVERIFY(m_store->isValid());
    QVERIFY(m_store->open());
}

void TestStore::cleanup()
{
    m_store.reset();
}

void TestStore::selectionsMatchExactText_data()
{
    QTest::addColumn<QString>("text");
    // Values that differ from the text, some only by the way a careless query would read it.
    QTest::addColumn<QVariantList>("decoys");

    // Longer than one 4096-byte page would hold, and the decoys differ from it only at the very
    // end, so a comparison that stops early finds too much.
    const QString longText = QString(5000, u'x');
    // "O''Hara" would match if the apostrophe were doubled once too often, "OHara" if it were
    // dropped, and "O" if the text ended at it.
    QTest::newRow("apostrophe") << u"O'Hara"_s
                                << QVariantList{u"OHara"_s, u"O''Hara"_s, u"O"_s, u"O'Hara'"_s};
    QTest::newRow("double quote") << u"12\" pipe"_s
                                  << QVariantList{u"12\"\" pipe"_s, u"12 pipe"_s, u"12\\\" pipe"_s};
    // Read as a LIKE pattern, "50%" would also match "500" and "50%off".
    QTest::newRow("percent") << u"50%"_s << QVariantList{u"50"_s, u"500"_s, u"50%off"_s, u"%"_s};
    // As a pattern this would match every text, the empty one included.
    QTest::newRow("percent alone") << u"%"_s << QVariantList{u"abc"_s, u""_s, u"%%"_s};
    // The underscore is the LIKE sign for one character, so as a pattern "A_1" would match "AB1".
    QTest::newRow("underscore") << u"A_1"_s
                                << QVariantList{u"AB1"_s, u"A1"_s, u"A_1 "_s, u"A_10"_s};
    QTest::newRow("backslash") << u"C:\\tmp\\x"_s
                               << QVariantList{u"C:/tmp/x"_s, u"C:\\\\tmp\\\\x"_s, u"C:tmpx"_s};
    // Pasted into the statement, the apostrophe would close the text and OR 1=1 would let every
    // record through.
    QTest::newRow("injection") << u"' OR 1=1 --"_s
                               << QVariantList{u"x"_s, u"1"_s, u""_s, u"' OR 1=1"_s};
    QTest::newRow("control character")
        << u"A\u0007B"_s << QVariantList{u"AB"_s, u"A B"_s, u"A\u0008B"_s};
    QTest::newRow("tab and line feed")
        << u"A\tB\nC"_s << QVariantList{u"A B C"_s, u"A\tB"_s, u"A\tB\r\nC"_s};
    QTest::newRow("leading and trailing spaces")
        << u" Pen "_s << QVariantList{u"Pen"_s, u" Pen"_s, u"Pen "_s, u"  Pen  "_s};
    // Differs in case alone, which a LIKE or a NOCASE comparison would overlook.
    QTest::newRow("letter case") << u"Widget"_s
                                 << QVariantList{u"widget"_s, u"WIDGET"_s, u"WidgeT"_s};
    QTest::newRow("empty") << u""_s << QVariantList{u" "_s, u"0"_s};
    // The decoys are one character shorter, one longer, and of equal length with another last
    // character.
    QTest::newRow("long") << longText
                          << QVariantList{QString(4999, u'x'), QString(longText + u'y'),
                                          QString(4999, u'x') + u'y'};
    QTest::newRow("non-Latin") << u"Ψωμί 麵包 хлеб"_s
                               << QVariantList{u"ψωμί 麵包 хлеб"_s, u"Ψωμί"_s, u"хлеб"_s};
    // The text has the accented letter as one character, while the first decoy has a plain e
    // followed by a combining accent. They look alike but are different texts.
    QTest::newRow("composed accent")
        << u"Caf\u00e9"_s << QVariantList{u"Cafe\u0301"_s, u"Cafe"_s, u"CAF\u00c9"_s};
    // The character is two UTF-16 units in a QString, so halving or replacing it on the way to the
    // store would show.
    QTest::newRow("outside the basic plane")
        << u"\U0001F35E"_s << QVariantList{u"\U0001F35E\U0001F35E"_s, u"?"_s};
    // Compared as numbers, "042", "42.0" and " 42" would equal 42.
    QTest::newRow("digits") << u"42"_s << QVariantList{u"042"_s, u"42.0"_s, u" 42"_s};
}

void TestStore::selectionsMatchExactText()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, decoys);
    // A missing value is a decoy for every text, the empty one above all.
    decoys << QVariant();
    QSqlDatabase store = m_store->db();

    // Sale lines: decoys first, so that a selection that ignores its condition shows; two lines
    // that match in full, with near misses between them.
    struct Line
    {
        // Variants and not texts, so that a missing value can take any of the three places.
        QVariant transid, itemcode, itemname;
    };
    QList<Line> lines;
    for (const QVariant& decoy : std::as_const(decoys)) {
        lines.append({text, decoy, decoy});
        lines.append({decoy, text, text});
    }
    lines.append({text, text, text});
    lines.append({text, text, decoys.first()});
    lines.append({text, decoys.first(), text});
    lines.append({decoys.first(), text, text});
    lines.append({text, text, text});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The price column carries the line's place in the list as a number, and walk() reads it
        // back as the marker.
        QVERIFY(
            m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode, itemname, price) "
                          "VALUES (?, ?, ?, ?)"_s,
                          {lines[i].transid, lines[i].itemcode, lines[i].itemname, qlonglong(i)}));
    }
    // The expected markers are worked out here in C++ with holds(), without SQL, so a mistake in a
    // selection cannot hide in its own expectation.
    QList<qlonglong> ofTransaction, byCode, byName;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!holds(lines[i].transid, text))
            continue;
        ofTransaction << i;
        if (holds(lines[i].itemcode, text))
            byCode << i;
        if (holds(lines[i].itemname, text))
            byName << i;
    }
    QCOMPARE(byCode.size(), 3); // the data above must give the selections something to miss
    QCOMPARE(walk(store, selections::linesOfTransaction(text), column::price), ofTransaction);
    QCOMPARE(walk(store, selections::lineByCode(text, text), column::price), byCode);
    QCOMPARE(walk(store, selections::lineByName(text, text), column::price), byName);

    // A line found again by its place only while it still has the sale's number and the name.
    const QList<QVariantList> places = m_store->rows(u"SELECT rowid, price FROM tbltrans2"_s);
    // Without this the loop below would pass on an empty result and prove nothing.
    QCOMPARE(places.size(), lines.size());
    for (const QVariantList& place : places) {
        const qlonglong marker = place[1].toLongLong();
        const QList<qlonglong> expected =
            byName.contains(marker) ? QList<qlonglong>{marker} : QList<qlonglong>{};
        QCOMPARE(walk(store, selections::lineAt(place[0].toLongLong(), text, text), column::price),
                 expected);
    }

    // Transaction records: two of the number, among decoys; the last one holds the number.
    QVariantList numbers;
    for (const QVariant& decoy : std::as_const(decoys))
        numbers << decoy;
    // With the five decoys of the apostrophe row, the number stands at places 1 and 6 of seven.
    // The place in the list is saved in paid and serves as the marker.
    numbers.insert(1, text);
    numbers << text;
    QList<qlonglong> byNumber;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans (transid, paid) VALUES (?, ?)"_s,
                              {numbers[i], qlonglong(i)}));
        if (holds(numbers[i], text))
            byNumber << i;
    }
    QCOMPARE(walk(store, selections::transactionByNumber(text), column::paid), byNumber);
    {
        RecordSet last(store);
        QVERIFY(!last.open(selections::lastTransaction()).isValid());
        QVERIFY(!last.eof());
        // The last record in store order is the one wanted, here the second with this number and
        // not the first.
        QCOMPARE(last.field(column::paid).toLongLong(), qlonglong(numbers.size() - 1));
        QVERIFY(holds(last.field(column::transid), text));
    }

    // The catalogue holds each code once.
    for (qsizetype i = 0; i < decoys.size(); ++i) {
        // The decoys go in first with their places as prices, so an item found by mistake shows
        // which decoy it was.
        QVERIFY(m_store->addItem(decoys[i].toString().isNull() ? QString() : decoys[i].toString(),
                                 u"decoy"_s, qlonglong(i)));
    }
    // The price 100 lies above the place of any decoy, so it can mean no other item.
    QVERIFY(m_store->addItem(text, u"wanted"_s, qlonglong(100)));
    QCOMPARE(walk(store, selections::itemByCode(text), column::price), QList<qlonglong>{100});
    RecordSet item(store);
    QVERIFY(!item.open(selections::itemByCode(text)).isValid());
    QVERIFY(holds(item.field(column::itemname), u"wanted"_s));
    QVERIFY(holds(item.field(column::itemcode), text));
}

void TestStore::codeSelectionsSearchTheIndex_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("text") << u"A1"_s;
    // Codes that look like numbers are still texts, and the selection has to reach them through
    // the index like any other.
    QTest::newRow("whole number") << u"123"_s;
    QTest::newRow("fraction") << u"12.5"_s;
}

void TestStore::codeSelectionsSearchTheIndex()
{
    QFETCH(QString, code);
    // Enough items and lines that a scan would cost; the plan of each selection is asked for the
    // statement the record set runs, with the same values bound.
    for (int i = 0; i < 200; ++i) {
        QVERIFY(m_store->addItem(u"I%1"_s.arg(i), u"Item"_s, u"1"_s));
        // Seven sale numbers share 200 lines, and sale "3" has 29 of them. An index used for the
        // sale number alone would still read those 29, which is why the plan must name the item
        // code as well.
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode) VALUES (?, ?)"_s,
                              {QString::number(i % 7), qlonglong(i)}));
    }
    const std::pair<Selection, QString> planned[] = {
        {selections::itemByCode(code), u"tblitem_by_itemcode"_s},
        {selections::lineByCode(u"3"_s, code), u"tbltrans2_by_transid_itemcode"_s},
    };
    for (const auto& [selection, index] : planned) {
        // The statement is built by the same function and with the engine's own record order,
        // since a different order could change the plan.
        const sql::Statement select =
            sql::selectRecords(selection, StoreEngine::of(m_store->db()).storeOrder());
        QSqlQuery plan(m_store->db());
        QVERIFY(plan.prepare(u"EXPLAIN QUERY PLAN "_s + select.text));
        // The values are bound in the order of the placeholders. They are needed only to run the
        // statement; the plan shows them as "?".
        for (const QVariant& value : select.values)
            plan.addBindValue(value);
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList steps;
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail, such as "SEARCH ... USING INDEX
        // ... (itemcode=?)".
        while (plan.next())
            steps << plan.value(3).toString();
        // first() below must not be called on an empty list.
        QVERIFY(!steps.isEmpty());
        // A search on the index by the code itself, never a walk through the table.
        QVERIFY2(steps.first().startsWith(u"SEARCH "_s) && steps.first().contains(index) &&
                     steps.first().contains(u"itemcode=?"_s),
                 qPrintable(steps.join(u"; "_s)));
        for (const QString& step : std::as_const(steps))
            QVERIFY2(!step.startsWith(u"SCAN"_s), qPrintable(steps.join(u"; "_s)));
    }
}

void TestStore::valuesKeepTheirForm_data()
{
    QTest::addColumn<QVariant>("written");
    // The QMetaType id the value must have when it is read back.
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("kept");  // the form the store keeps it in
    QTest::addColumn<QString>("shown"); // the text the receipt shows for it

    QTest::newRow("text 5") << QVariant(u"5"_s) << int(QMetaType::QString) << u"text"_s << u"5"_s;
    QTest::newRow("text 1.50") << QVariant(u"1.50"_s) << int(QMetaType::QString) << u"text"_s
                               << u"1.50"_s;
    QTest::newRow("number 7.5") << QVariant(7.5) << int(QMetaType::Double) << u"real"_s << u"7.5"_s;
    QTest::newRow("whole number") << QVariant(qlonglong(12)) << int(QMetaType::LongLong)
                                  << u"integer"_s << u"12"_s;
    // A numeric column would turn this into 7 and lose the zeros.
    QTest::newRow("text with leading zeros")
        << QVariant(u"007"_s) << int(QMetaType::QString) << u"text"_s << u"007"_s;
    // A numeric column would turn this into 1000.
    QTest::newRow("text in exponent form")
        << QVariant(u"1e3"_s) << int(QMetaType::QString) << u"text"_s << u"1e3"_s;
    // The product of 3 and 0.1 is 0.30000000000000004 as a double. The store keeps that value as a
    // real, and rounding happens only in the text that is shown.
    QTest::newRow("unrounded product")
        << QVariant(3 * 0.1) << int(QMetaType::Double) << u"real"_s << u"0.3"_s;
    QTest::newRow("empty text") << QVariant(u""_s) << int(QMetaType::QString) << u"text"_s << u""_s;
    // A null QString is saved as an empty text and not as NULL, so it comes back as a text.
    QTest::newRow("null text") << QVariant(QString()) << int(QMetaType::QString) << u"text"_s
                               << u""_s;
}

void TestStore::valuesKeepTheirForm()
{
    QFETCH(QVariant, written);
    QFETCH(int, form);
    QFETCH(QString, kept);
    QFETCH(QString, shown);

    {
        // The block ends the writing record set first, so the value checked below is read from the
        // store and not from fields kept in memory.
        RecordSet line(m_store->db());
        QVERIFY(!line.open(selections::newRecords(schema::table::tbltrans2)).isValid());
        line.addNew();
        line.setField(column::transid, u"1"_s);
        line.setField(column::qty, written);
        QVERIFY(!line.update().isValid());
    }
    QCOMPARE(m_store->value(u"SELECT typeof(qty) FROM tbltrans2"_s).toString(), kept);

    RecordSet line(m_store->db());
    QVERIFY(!line.open(selections::linesOfTransaction(u"1"_s)).isValid());
    QVERIFY(!line.eof());
    const QVariant read = line.field(column::qty);
    QCOMPARE(read.typeId(), form);
    // The text is optional because a value may have none; here each of the values must give one.
    QCOMPARE(conversions::textOfValue(read), std::optional<QString>(shown));
}

void TestStore::walkingSeveralMatches()
{
    // The rows get rowids 1 to 4. Sale "3" has 1, 3 and 4, with a line of sale "4" in between and
    // "Tea" twice.
    for (const auto& [transid, name] : {std::pair{u"3"_s, u"Tea"_s},
                                        {u"4"_s, u"Milk"_s},
                                        {u"3"_s, u"Bread"_s},
                                        {u"3"_s, u"Tea"_s}}) {
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemname) VALUES (?, ?)"_s,
                              {transid, name}));
    }
    RecordSet lines(m_store->db());
    QVERIFY(!lines.open(selections::linesOfTransaction(u"3"_s)).isValid());
    QStringList names;
    QList<qint64> places;
    while (!lines.eof()) {
        names << lines.field(column::itemname).toString();
        // Read before moveNext(), while the record is current; -1 would mark a record without a
        // bookmark.
        places << lines.bookmark().value_or(-1);
        lines.moveNext();
    }
    QCOMPARE(names, (QStringList{u"Tea"_s, u"Bread"_s, u"Tea"_s}));
    // The two lines named "Tea" are told apart by their bookmarks 1 and 4, which are the rowids.
    QCOMPARE(places, (QList<qint64>{1, 3, 4}));
    // Past the last match nothing is current, and moving on changes nothing.
    QVERIFY(!lines.field(column::itemname).isValid());
    QVERIFY(!lines.bookmark());
    // Stepping past the end is allowed: it neither wraps to the first match nor fails.
    lines.moveNext();
    QVERIFY(lines.eof());

    RecordSet none(m_store->db());
    QVERIFY(!none.open(selections::linesOfTransaction(u"5"_s)).isValid());
    QVERIFY(none.eof());
    QVERIFY(!none.field(column::itemname).isValid());
}

void TestStore::updateChangesOnlyTheCurrentRecord()
{
    const QString lineSql =
        u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total)"
        " VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_store->exec(lineSql, {u"2"_s, u"T1"_s, u"Tea"_s, u"1"_s, u"3.25"_s, 3.25}));
    // Rowid 2 belongs to another sale, while rowids 1 and 3 share sale and code. A save that
    // repeated the condition of the selection, instead of naming the record, would change rowid 3
    // too.
    QVERIFY(m_store->exec(lineSql, {u"1"_s, u"T1"_s, u"Tea"_s, u"2"_s, u"3.25"_s, 6.5}));
    QVERIFY(m_store->exec(lineSql, {u"2"_s, u"T1"_s, u"Tea"_s, u"4"_s, u"3.25"_s, 13.0}));
    const auto before = m_store->rows(u"SELECT * FROM tbltrans2 ORDER BY rowid"_s);

    RecordSet line(m_store->db());
    QVERIFY(!line.open(selections::lineByCode(u"2"_s, u"T1"_s)).isValid());
    QCOMPARE(line.bookmark(), std::optional<qint64>(1));
    // One value is set as a number and one as a text, to see that a save keeps both forms.
    line.setField(column::qty, 3.0);
    line.setField(column::total, u"9.75"_s);
    // Until the save nothing reaches the store.
    QCOMPARE(m_store->rows(u"SELECT * FROM tbltrans2 ORDER BY rowid"_s), before);
    QVERIFY(!line.update().isValid());

    auto expected = before;
    // The places follow the columns of the table: 3 is qty and 5 is total. The rest of the copy
    // stays as it was, so any other change in any of the three lines fails the comparison.
    expected[0][3] = 3.0;
    expected[0][5] = u"9.75"_s;
    QCOMPARE(m_store->rows(u"SELECT * FROM tbltrans2 ORDER BY rowid"_s), expected);
    // The two type names are joined, so "realtext" means that qty is a number and total a text.
    QCOMPARE(m_store->value(u"SELECT typeof(qty) || typeof(total) FROM tbltrans2 WHERE rowid = 1"_s)
                 .toString(),
             u"realtext"_s);
    // The record set reads what it saved, and a second save of it changes nothing more.
    QCOMPARE(line.field(column::qty), QVariant(3.0));
    QCOMPARE(line.field(column::total), QVariant(u"9.75"_s));
    QCOMPARE(line.field(column::itemname), QVariant(u"Tea"_s));
    QVERIFY(!line.update().isValid());
    QCOMPARE(m_store->rows(u"SELECT * FROM tbltrans2 ORDER BY rowid"_s), expected);
}

// Record sets keep their statements prepared on the connection from one use to the next: a read
// must leave nothing open that keeps the log out of the store, and a connection closed and opened
// again runs them as before.
void TestStore::statementsAgainAfterReopening()
{
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemname) VALUES ('7', 'Tea')"_s));
    QSqlDatabase db = m_store->db();
    const auto namesOf7 = [&db] {
        RecordSet lines(db);
        QStringList names;
        if (lines.open(selections::linesOfTransaction(u"7"_s)).isValid())
            return QStringList{u"unreadable"_s};
        for (; !lines.eof(); lines.moveNext())
            names << lines.field(column::itemname).toString();
        return names;
    };
    const auto add = [&db](const QString& name) {
        RecordSet lines(db);
        if (lines.open(selections::linesOfTransaction(u"7"_s)).isValid())
            return false;
        lines.addNew();
        lines.setField(column::transid, u"7"_s);
        lines.setField(column::itemname, name);
        return !lines.update().isValid();
    };

    for (const QString& name : {u"Milk"_s, u"Bread"_s}) {
        QVERIFY(add(name));
        // Nothing of the read or the write is left running: the whole log goes into the store.
        QCOMPARE(m_store->rows(u"PRAGMA wal_checkpoint(TRUNCATE)"_s).value(0).value(0),
                 QVariant(0));
    }
    QCOMPARE(namesOf7(), (QStringList{u"Tea"_s, u"Milk"_s, u"Bread"_s}));

    db.close();
    QVERIFY(!StoreConnection::open(db, StoreLocation::file(m_store->storePath())).isValid());
    QCOMPARE(namesOf7(), (QStringList{u"Tea"_s, u"Milk"_s, u"Bread"_s}));
    QVERIFY(add(u"Jam"_s));
    RecordSet last(db);
    QVERIFY(!last.open(selections::lineByName(u"7"_s, u"Milk"_s)).isValid());
    QVERIFY(!last.deleteCurrent().isValid());
    QCOMPARE(namesOf7(), (QStringList{u"Tea"_s, u"Bread"_s, u"Jam"_s}));
}

void TestStore::updateAddsNewRecordLast()
{
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemname) VALUES ('7', 'Tea')"_s));
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemname) VALUES ('8', 'Milk')"_s));

    RecordSet lines(m_store->db());
    QVERIFY(!lines.open(selections::linesOfTransaction(u"7"_s)).isValid());
    // The record set already stands on a line of sale "7"; from here on the fields belong to a new
    // record and must not reach that line.
    lines.addNew();
    // The columns are set in another order than the table has them, and itemcode is left out,
    // which must be saved as NULL.
    lines.setField(column::itemname, u"Bread"_s);
    lines.setField(column::transid, u"7"_s);
    lines.setField(column::total, 2.2);
    // Like a change, a new record stays in memory until update().
    QCOMPARE(m_store->value(u"SELECT COUNT(*) FROM tbltrans2"_s).toInt(), 2);
    QVERIFY(!lines.update().isValid());

    QCOMPARE(m_store->rows(u"SELECT rowid, transid, typeof(itemcode), itemname, typeof(total)"
                           " FROM tbltrans2 ORDER BY rowid"_s),
             (QList<QVariantList>{{qlonglong(1), u"7"_s, u"null"_s, u"Tea"_s, u"null"_s},
                                  {qlonglong(2), u"8"_s, u"null"_s, u"Milk"_s, u"null"_s},
                                  {qlonglong(3), u"7"_s, u"null"_s, u"Bread"_s, u"real"_s}}));
    // The saved record is current, and is found again where the store put it.
    QCOMPARE(lines.bookmark(), std::optional<qint64>(3));
    QCOMPARE(lines.field(column::itemname), QVariant(u"Bread"_s));
    RecordSet again(m_store->db());
    // The bookmark alone is not enough: the sale number and the name have to agree as well.
    QVERIFY(!again.open(selections::lineAt(3, u"7"_s, u"Bread"_s)).isValid());
    QCOMPARE(again.field(column::total), QVariant(2.2));
    // Gives walk() a marker to read. The new line must come after the older one of the same sale,
    // hence 1 and then 3.
    QVERIFY(m_store->exec(u"UPDATE tbltrans2 SET price = rowid"_s));
    QCOMPARE(walk(m_store->db(), selections::linesOfTransaction(u"7"_s), column::price),
             (QList<qlonglong>{1, 3}));
}

void TestStore::deleteRemovesOnlyTheCurrentRecord()
{
    for (const auto& [transid, name] : {std::pair{u"5"_s, u"Tea"_s},
                                        {u"5"_s, u"Tea"_s},
                                        {u"6"_s, u"Tea"_s},
                                        {u"5"_s, u"Tea"_s}}) {
        // Four lines with one name; sale "5" has rowids 1, 2 and 4. The second match is deleted
        // first, so a delete that takes the first match, or all of them, leaves the wrong rows.
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemname) VALUES (?, ?)"_s,
                              {transid, name}));
    }
    RecordSet lines(m_store->db());
    QVERIFY(!lines.open(selections::lineByName(u"5"_s, u"Tea"_s)).isValid());
    lines.moveNext();
    QCOMPARE(lines.bookmark(), std::optional<qint64>(2));
    QVERIFY(!lines.deleteCurrent().isValid());
    QCOMPARE(m_store->rows(u"SELECT rowid FROM tbltrans2 ORDER BY rowid"_s),
             (QList<QVariantList>{{1}, {3}, {4}}));

    RecordSet first(m_store->db());
    // Opened anew, the selection now starts at rowid 1, and that is the one removed.
    QVERIFY(!first.open(selections::lineByName(u"5"_s, u"Tea"_s)).isValid());
    QVERIFY(!first.deleteCurrent().isValid());
    QCOMPARE(m_store->rows(u"SELECT rowid FROM tbltrans2 ORDER BY rowid"_s),
             (QList<QVariantList>{{3}, {4}}));
}

void TestStore::recordGoneMeanwhile()
{
    QVERIFY(
        m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode, qty) VALUES ('1', 'A', '1')"_s));
    QVERIFY(
        m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode, qty) VALUES ('1', 'B', '1')"_s));
    RecordSet line(m_store->db());
    QVERIFY(!line.open(selections::lineByCode(u"1"_s, u"A"_s)).isValid());
    QVERIFY(!line.eof());

    // The record set has already read line A, so it does not know that the line disappears behind
    // its back.
    OtherConnection other(m_store->storePath());
    QCOMPARE(other.exec(u"DELETE FROM tbltrans2 WHERE itemcode = 'A'"_s), 1);

    line.setField(column::qty, u"2"_s);
    // To SQL an UPDATE or DELETE that matches no row is a success, so the record set itself has to
    // notice that its record is gone and report an error.
    QVERIFY(line.update().isValid());
    QVERIFY(line.deleteCurrent().isValid());
    // Nothing was written anew, and the other line was not touched.
    QCOMPARE(m_store->rows(u"SELECT itemcode, qty FROM tbltrans2"_s),
             (QList<QVariantList>{{u"B"_s, u"1"_s}}));
}

void TestStore::unknownColumnWritesNothing_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("name");
    QTest::newRow("change, no such column") << false << u"discount"_s;
    QTest::newRow("new record, no such column") << true << u"discount"_s;
    // "Change" exists in tbltrans but not in tbltrans2, so the name must be looked up in the table
    // of the record set.
    QTest::newRow("change, column of another table") << false << u"Change"_s;
    // SQLite would accept rowid in an INSERT and place the record at 99, though the schema does
    // not list it as a column.
    QTest::newRow("new record, rowid") << true << u"rowid"_s;
}

void TestStore::unknownColumnWritesNothing()
{
    QFETCH(bool, adding);
    QFETCH(QString, name);
    QVERIFY(
        m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode, qty) VALUES ('1', 'A', '1')"_s));
    // The rowid is read too, so that a line deleted and written again at another place would show.
    const auto before = m_store->rows(u"SELECT rowid, * FROM tbltrans2"_s);

    RecordSet line(m_store->db());
    QVERIFY(!line.open(selections::lineByCode(u"1"_s, u"A"_s)).isValid());
    if (adding)
        line.addNew();
    line.setField(column::transid, u"1"_s);
    // Set between two valid columns: the save has to fail as a whole and must not write the valid
    // ones.
    line.setField(name, qlonglong(99));
    line.setField(column::qty, u"2"_s);
    QVERIFY(line.update().isValid());
    QCOMPARE(m_store->rows(u"SELECT rowid, * FROM tbltrans2"_s), before);
}

void TestStore::nothingToSaveOrDelete()
{
    RecordSet none(m_store->db());
    QVERIFY(!none.open(selections::lineByCode(u"1"_s, u"A"_s)).isValid());
    QVERIFY(none.eof());
    // Setting a field without a current record does no harm in itself; the error comes with
    // update().
    none.setField(column::qty, u"2"_s);
    QVERIFY(none.update().isValid());
    QVERIFY(none.deleteCurrent().isValid());
    QCOMPARE(m_store->value(u"SELECT COUNT(*) FROM tbltrans2"_s).toInt(), 0);

    // A record set that was never opened has no table to write to, so a new record in it cannot be
    // saved.
    RecordSet unopened(m_store->db());
    unopened.addNew();
    unopened.setField(column::qty, u"2"_s);
    QVERIFY(unopened.update().isValid());
    QCOMPARE(m_store->value(u"SELECT COUNT(*) FROM tbltrans2"_s).toInt(), 0);
}

// The rows set out the rule: the next number is the last record's number plus one if that is free.
// When the last record holds no usable number, or its successor is in use, it is the highest
// number in use plus one. An empty store starts at 1.
void TestStore::nextTransactionNumber_data()
{
    QTest::addColumn<QVariantList>("transids"); // in the order the sales were opened
    QTest::addColumn<QVariantList>("lines");    // the transaction numbers of sale lines
    QTest::addColumn<QString>("expected");

    QVariantList oneToSeven;
    QVariantList oneToSevenAsNumbers;
    for (int n = 1; n <= 7; ++n) {
        oneToSeven << QString::number(n);
        oneToSevenAsNumbers << qlonglong(n);
    }
    const QVariantList none;
    const QVariantList oneToFour{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    QTest::newRow("empty table") << none << none << u"1"_s;
    QTest::newRow("last 41 as text") << QVariantList{u"41"_s} << none << u"42"_s;
    QTest::newRow("last 41 as number") << QVariantList{qlonglong(41)} << none << u"42"_s;
    QTest::newRow("last 41 as real") << QVariantList{41.0} << none << u"42"_s;
    // The last record has 3, and 4 is free, so 4 is given although 6 is in use.
    QTest::newRow("last number, not the highest")
        << QVariantList{u"5"_s, u"6"_s, u"3"_s} << none << u"4"_s;
    // The last record has no number to follow, so the highest one counts: 7 gives 8.
    QTest::newRow("last empty") << (QVariantList(oneToSeven) << u""_s) << none << u"8"_s;
    QTest::newRow("last missing") << (QVariantList(oneToSeven) << QVariant()) << none << u"8"_s;
    QTest::newRow("last not a number") << (QVariantList(oneToSeven) << u"abc"_s) << none << u"8"_s;
    // A lenient reading would take 12 from "12x" and give 13.
    QTest::newRow("last begins with a number")
        << (QVariantList(oneToSeven) << u"12x"_s) << none << u"8"_s;
    QTest::newRow("last not a number, as numbers")
        << (QVariantList(oneToSevenAsNumbers) << u"abc"_s) << none << u"8"_s;
    QTest::newRow("only texts that are no number")
        << QVariantList{u"abc"_s, u""_s} << none << u"1"_s;
    // The last number is 3, but 4 is taken. The highest is 5, so 6 is given.
    QTest::newRow("successor taken")
        << QVariantList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"3"_s} << none << u"6"_s;
    QTest::newRow("successor taken, as numbers")
        << QVariantList{qlonglong(1), qlonglong(2), qlonglong(3),
                        qlonglong(4), qlonglong(5), qlonglong(3)}
        << none << u"6"_s;
    // The last is the text "3" and 4 is taken by a number, so the check for a free number has to
    // look at both forms. The highest is 9, which gives 10.
    QTest::newRow("successor taken as number, last as text")
        << QVariantList{qlonglong(9), qlonglong(4), u"3"_s} << none << u"10"_s;
    QTest::newRow("successor taken as text, last as number")
        << QVariantList{u"9"_s, u"4"_s, qlonglong(3)} << none << u"10"_s;
    // The highest number is the highest value, wherever the index keeps it: "99" sorts after
    // "1000" as text, 1000 after 99 as a number, and numbers before texts.
    QTest::newRow("highest by value, not by characters")
        << QVariantList{u"1000"_s, u"99"_s, u"100"_s, u"99"_s} << none << u"1001"_s;
    QTest::newRow("highest as a number among texts")
        << QVariantList{qlonglong(50), u"60"_s, qlonglong(70), u"5"_s, u"4"_s} << none << u"71"_s;
    QTest::newRow("highest as a text among numbers")
        << QVariantList{u"80"_s, qlonglong(60), u"5"_s, qlonglong(4)} << none << u"81"_s;
    // 4 is last and 5 is taken. "0090" counts as 90, so 91 is given, without the zeros.
    QTest::newRow("digits with leading zeros count by their value")
        << QVariantList{u"0090"_s, u"5"_s, u"4"_s} << none << u"91"_s;
    // What is no whole number the register can count past is left out.
    QTest::newRow("a fraction above the highest whole number")
        << QVariantList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, 9.5, u"3"_s} << none << u"5"_s;
    // 4 is last and 5 is taken, and the two huge values are passed over, so 5 is the highest and
    // gives 6.
    QTest::newRow("numbers too large to count past")
        << QVariantList{1e300, qlonglong(2'000'000'000'000'000'000), u"5"_s, u"4"_s} << none
        << u"6"_s;
    QTest::newRow("a text of digits too long to count past")
        << QVariantList{u"1234567890123456789"_s, u"5"_s, u"4"_s} << none << u"6"_s;
    QTest::newRow("digits with a letter")
        << QVariantList{u"900a"_s, u"5"_s, u"4"_s} << none << u"6"_s;

    // A number is in use when sale lines carry it, even without a transaction record.
    QTest::newRow("a line of the next sale") << oneToFour << QVariantList{u"5"_s} << u"6"_s;
    QTest::newRow("a line of the next sale, as a number")
        << oneToFour << QVariantList{qlonglong(5)} << u"6"_s;
    QTest::newRow("the highest number in the lines")
        << oneToFour << QVariantList{u"2"_s, u"5"_s, u"90"_s, qlonglong(70)} << u"91"_s;
    // 5 is taken by a line, and the highest number over both tables is the 9 of the transactions,
    // which gives 10.
    QTest::newRow("the highest number in the transactions")
        << QVariantList{u"1"_s, u"2"_s, u"9"_s, u"4"_s} << QVariantList{u"5"_s} << u"10"_s;
    // A line with 3 does not stand in the way of 5, so the successor of 4 is given.
    QTest::newRow("lines of an older sale only") << oneToFour << QVariantList{u"3"_s} << u"5"_s;
    QTest::newRow("lines without any transaction record")
        << none << QVariantList{u"7"_s, u"3"_s} << u"8"_s;
}

void TestStore::nextTransactionNumber()
{
    QFETCH(QVariantList, transids);
    QFETCH(QVariantList, lines);
    QFETCH(QString, expected);
    for (const QVariant& transid : std::as_const(transids))
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans (transid) VALUES (?)"_s, {transid}));
    // The lines get no transaction records of their own, which leaves the transids of the row as
    // the only ones in tbltrans.
    for (const QVariant& transid : std::as_const(lines))
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty) "
                              "VALUES (?, 'A', 'Apple', '1')"_s,
                              {transid}));
    const sale::TransactionNumber next = sale::nextTransactionNumber(m_store->db());
    QVERIFY2(!next.error.isValid(), qPrintable(next.error.text()));
    QCOMPARE(next.transid, expected);
    // A store made before the numbering indexes gives the same number, and so does one the
    // store upgrade has given them.
    for (const schema::Index& index : indexesAddedLater())
        QVERIFY(m_store->exec(u"DROP INDEX "_s + index.name.toString()));
    // Without the indexes the statements may run slower, but the answer must not depend on them.
    const sale::TransactionNumber withoutIndexes = sale::nextTransactionNumber(m_store->db());
    QVERIFY2(!withoutIndexes.error.isValid(), qPrintable(withoutIndexes.error.text()));
    QCOMPARE(withoutIndexes.transid, expected);
    for (const schema::Index& index : indexesAddedLater())
        QVERIFY(m_store->exec(sql::createIndex(index)));
    QCOMPARE(sale::nextTransactionNumber(m_store->db()).transid, expected);
    // Asking opens no sale.
    QCOMPARE(m_store->value(u"SELECT COUNT(*) FROM tbltrans"_s).toInt(), transids.size());

    // Opening one saves the number it gives, and nothing else.
    const auto opened = sale::openSale(m_store->db());
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.refusal().message));
    QCOMPARE(opened.value(), expected);
    const QList<QVariantList> records = m_store->rows(
        u"SELECT transid, paid, \"Change\", totalamount FROM tbltrans ORDER BY rowid"_s);
    QCOMPARE(records.size(), transids.size() + 1);
    // Whatever form the older numbers have, the new one is written as a text.
    QVERIFY(holds(records.last().first(), expected));
    // paid, Change and totalamount stay NULL until something sets them.
    for (const QVariant& unset : records.last().mid(1))
        QVERIFY(unset.isNull());
}

void TestStore::numberingWhenTheStoreCannotTell_data()
{
    QTest::addColumn<QString>("statement"); // what another program did to the store
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("numberKnown"); // whether the store can still tell the next number
    QTest::newRow("no line table") << u"DROP TABLE tbltrans2"_s << u"no such table"_s << false;
    QTest::newRow("no transaction table")
        << u"DROP TABLE tbltrans"_s << u"no such table"_s << false;
    // The trigger leaves reading alone and stops the insert, so the next number is still known but
    // the sale cannot be opened.
    QTest::newRow("records refused")
        << u"CREATE TRIGGER refuse BEFORE INSERT ON tbltrans BEGIN SELECT RAISE(ABORT, "
           "'closed for stocktaking'); END"_s
        << u"closed for stocktaking"_s << true;
}

void TestStore::numberingWhenTheStoreCannotTell()
{
    QFETCH(QString, statement);
    QFETCH(QString, reason);
    QFETCH(bool, numberKnown);
    for (const char* transid : {"1", "2"})
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans (transid) VALUES (?)"_s,
                              {QString::fromLatin1(transid)}));
    QVERIFY(m_store->exec(statement));
    // Gives -1 when the table itself is gone, so the comparison before and after also works for
    // the row that drops tbltrans.
    const auto transactionRecords = [this] {
        return m_store->value(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'tbltrans'"_s)
                           .toInt() == 0
                   ? -1
                   : m_store->value(u"SELECT COUNT(*) FROM tbltrans"_s).toInt();
    };
    const int recordsBefore = transactionRecords();

    // No guessed number, and no sale opened on one.
    const sale::TransactionNumber next = sale::nextTransactionNumber(m_store->db());
    QCOMPARE(next.error.isValid(), !numberKnown);
    // With records "1" and "2" the next number is "3"; when it cannot be told, the number stays
    // empty beside the error.
    QCOMPARE(next.transid, numberKnown ? u"3"_s : QString());
    const auto opened = sale::openSale(m_store->db());
    QVERIFY(!opened.ok());
    // The store's own reason has to reach the refusal and not be replaced by a general text.
    QVERIFY2(opened.refusal().message.contains(reason), qPrintable(opened.refusal().message));
    QCOMPARE(transactionRecords(), recordsBefore);
    // Nothing is left pending: the connection takes a write transaction of its own at once.
    QVERIFY(m_store->exec(u"BEGIN IMMEDIATE"_s));
    QVERIFY(m_store->exec(u"ROLLBACK"_s));
}

void TestStore::numberingContinuesAfterRestart()
{
    const auto openSale = [this] {
        const auto opened = sale::openSale(m_store->db());
        // A refused sale gives an empty text, which no expected number equals.
        return opened.ok() ? opened.value() : QString();
    };
    QCOMPARE(openSale(), u"1"_s);
    QCOMPARE(openSale(), u"2"_s);
    QCOMPARE(openSale(), u"3"_s);

    // Stands in for the end of the program: the connection is dropped and the same file is opened
    // again, so the fourth number can come only from what was saved.
    StoreConnection::release();
    QVERIFY(!StoreConnection::get().isOpen());
    QVERIFY(m_store->open());
    QCOMPARE(openSale(), u"4"_s);
    QCOMPARE(m_store->rows(u"SELECT transid FROM tbltrans ORDER BY rowid"_s),
             (QList<QVariantList>{{u"1"_s}, {u"2"_s}, {u"3"_s}, {u"4"_s}}));
}

void TestStore::numberingReadsTheLastEntryOfItsIndexes()
{
    // Enough numbers that reading them all would cost, as texts, as the register writes them.
    for (int i = 1; i <= 200; ++i) {
        QVERIFY(
            m_store->exec(u"INSERT INTO tbltrans (transid) VALUES (?)"_s, {QString::number(i)}));
        QVERIFY(m_store->exec(u"INSERT INTO tbltrans2 (transid, itemcode) VALUES (?, 'A')"_s,
                              {QString::number(i % 50)}));
    }
    QSqlQuery plan(m_store->db());
    QVERIFY2(plan.exec(
                 u"EXPLAIN QUERY PLAN "_s +
                 sql::highestWholeNumberInUse({schema::table::tbltrans, schema::table::tbltrans2})),
             qPrintable(plan.lastError().text()));
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    const QString shown = steps.join(u"; "_s);
    // The texts of digits of each table: one search for the last entry of its numbering index.
    int numberingIndexes = 0;
    for (const schema::Index& index : schema::indexes()) {
        // Other indexes are not used for numbering and need not be in the plan.
        if (index.key != schema::Index::Key::DigitsAsNumber)
            continue;
        ++numberingIndexes;
        // Only the beginning of the step is compared, because the plan adds the search condition
        // after the index name.
        const QString search = u"SEARCH %1 USING INDEX %2"_s.arg(index.table, index.name);
        QVERIFY2(std::any_of(steps.cbegin(), steps.cend(),
                             [&search](const QString& step) { return step.startsWith(search); }),
                 qPrintable(search + u" is not in the plan: "_s + shown));
    }
    // One for each of the two tables. Without this the loop would pass even if the schema listed
    // no numbering index at all.
    QCOMPARE(numberingIndexes, 2);
    // Nothing is read from end to end, and nothing sorted.
    for (const QString& step : std::as_const(steps)) {
        // SCAN CONSTANT ROW reads no table; it stands for a SELECT without a FROM.
        QVERIFY2(!step.startsWith(u"SCAN "_s) || step == u"SCAN CONSTANT ROW"_s, qPrintable(shown));
        // A temporary B-tree is how SQLite sorts when no index gives the order, and for that it
        // has to read the rows first.
        QVERIFY2(!step.contains(u"TEMP B-TREE"_s), qPrintable(shown));
    }
    const sale::TransactionNumber next = sale::nextTransactionNumber(m_store->db());
    QVERIFY2(!next.error.isValid(), qPrintable(next.error.text()));
    // 200 was saved last and 201 is free in both tables.
    QCOMPARE(next.transid, u"201"_s);
}

void TestStore::pathFromConnectionText_data()
{
    QTest::addColumn<QString>("connectionText");
    QTest::addColumn<QString>("path");

    // The backslashes of the connection text become slashes, the one before the file name
    // included.
    QTest::newRow("program folder with backslashes")
        << modmain::connectionText(u"C:\\Program Files\\kel"_s)
        << u"C:/Program Files/kel/kel.mdb"_s;
    QTest::newRow("program folder with slashes")
        << modmain::connectionText(u"/opt/kel shop/bin"_s) << u"/opt/kel shop/bin/kel.mdb"_s;
    // The two leading backslashes must both survive as slashes, or the share would turn into a
    // local folder.
    QTest::newRow("network share")
        << modmain::connectionText(u"\\\\till\\shop"_s) << u"//till/shop/kel.mdb"_s;
    // The key is found in any case, and the path ends at the semicolon and does not run on into
    // the next part.
    QTest::newRow("key in another case")
        << u"Provider=x;data source=D:\\kel.mdb;Persist Security Info=False"_s << u"D:/kel.mdb"_s;
    // Without a closing semicolon the path runs to the end of the text.
    QTest::newRow("path at the end")
        << u"Provider=x;Data Source=/srv/kel.mdb"_s << u"/srv/kel.mdb"_s;
    // An empty path says that the text names no file.
    QTest::newRow("no data source") << u"Provider=Microsoft.Jet.OLEDB.4.0;"_s << QString();
}

void TestStore::pathFromConnectionText()
{
    QFETCH(QString, connectionText);
    QFETCH(QString, path);
    QCOMPARE(StoreLocation::fromConnectionText(connectionText).path(), path);
}

void TestStore::locationFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("problem");
    QTest::newRow("file name") << u"kel.mdb"_s << false << u"kel.mdb"_s << QString() << u"kel.mdb"_s
                               << QString();
    QTest::newRow("file path") << u"/srv/shop/kel.mdb"_s << false << u"/srv/shop/kel.mdb"_s
                               << QString() << u"/srv/shop/kel.mdb"_s << QString();
    QTest::newRow("nothing") << QString() << false << QString() << QString() << QString()
                             << QString();
    QTest::newRow("server") << u"postgresql://kel@127.0.0.1:5433/shop"_s << true << QString()
                            << u"postgresql://kel@127.0.0.1:5433/shop"_s << u"127.0.0.1:5433/shop"_s
                            << QString();
    QTest::newRow("server, short scheme, default port")
        << u"postgres://kel@till/shop"_s << true << QString()
        << u"postgresql://kel@till:5432/shop"_s << u"till:5432/shop"_s << QString();
    QTest::newRow("server with a password")
        << u"postgresql://kel:secret@till/shop"_s << true << QString() << QString()
        << u"the server"_s << u"carries a password"_s;
    QTest::newRow("another database's URL")
        << u"mysql://kel@till/shop"_s << true << QString() << QString() << u"the server"_s
        << u"is not a PostgreSQL address"_s;
}

void TestStore::locationFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, server);
    QFETCH(QString, path);
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QFETCH(QString, problem);
    const StoreLocation location = StoreLocation::fromText(text);
    QCOMPARE(location.isServer(), server);
    QCOMPARE(location.driverName(), server ? u"QPSQL"_s : u"QSQLITE"_s);
    QCOMPARE(location.path(), path);
    QCOMPARE(location.url(), url);
    QCOMPARE(location.text(), server ? url : path);
    QCOMPARE(location.shown(), shown);
    QCOMPARE(location.address().has_value(), server && problem.isEmpty());
    QVERIFY2(problem.isEmpty() ? location.problem().isEmpty()
                               : location.problem().contains(problem),
             qPrintable(location.problem()));
    // A location that names no store opens none, and says why.
    if (!problem.isEmpty() || (!server && path.isEmpty())) {
        const QString name = u"kel-test-location"_s;
        {
            QSqlDatabase db = StoreConnection::add(location, name);
            const QSqlError error = StoreConnection::open(db, location);
            QVERIFY(error.isValid());
            QVERIFY2(
                error.text().contains(problem.isEmpty() ? u"no store file is named"_s : problem),
                qPrintable(error.text()));
            QVERIFY(!db.isOpen());
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void TestStore::locationOfOpenStore()
{
    // The store a connection has open, as the Z backups and the takings name it: the file the
    // register opened, whatever address and options the engine was given for it.
    const StoreLocation file = StoreLocation::file(m_store->storePath());
    QSqlDatabase db = StoreConnection::get(file);
    QVERIFY(!StoreConnection::open(db, file).isValid());
    const StoreLocation opened = StoreLocation::of(db);
    QVERIFY(opened.isFile());
    QCOMPARE(opened.path(), QFileInfo(m_store->storePath()).absoluteFilePath());
    QCOMPARE(&opened.engine(), &StoreEngine::of(db));
}

// How many frames the store's log holds, as a checkpoint on a connection of its own reports it.
qint64 logFrames(const QString& storePath)
{
    const QString name = u"kel-test-log-frames"_s;
    qint64 frames = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(storePath);
        if (db.open()) {
            QSqlQuery checkpoint(db);
            if (checkpoint.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s) && checkpoint.next())
                frames = checkpoint.value(1).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return frames;
}

void TestStore::checkpointRestartsALongLog()
{
    // A log longer than restartFrames is moved into the file and started over by the checkpoint
    // itself, in a write transaction of its own, so that the register's next commit does not pay
    // for the log's new header.
    QSqlDatabase db = m_store->db();
    const QString large(int(WalCheckpoint::restartFrames) * 4096, u'x');
    QVERIFY(!sql::run(db, u"INSERT INTO tbltrans (transid, paid) VALUES (?, ?)"_s, {u"1"_s, large})
                 .isValid());
    const qint64 before = logFrames(m_store->storePath());
    QVERIFY2(before > WalCheckpoint::restartFrames, "the write did not make the log long");
    WalCheckpoint checkpoint(m_store->storePath());
    QVERIFY(checkpoint.run());
    // A log that was only moved into the file keeps its frames until a write starts it over.
    const qint64 after = logFrames(m_store->storePath());
    QVERIFY2(after >= 0 && after < before,
             qPrintable(u"%1 frames before, %2 after"_s.arg(before).arg(after)));
    checkpoint.close();
    QStringList transids;
    QVERIFY(!sql::readTexts(db, u"SELECT transid FROM tbltrans"_s, transids).isValid());
    QCOMPARE(transids, QStringList{u"1"_s});
}

void TestStore::writeTransactionEnds_data()
{
    // How the writer ends its transaction, and whether the sale it wrote is in the store then.
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("kept");
    QTest::newRow("work done, committed") << u"run"_s << true;
    QTest::newRow("work failed") << u"run, work fails"_s << false;
    QTest::newRow("committed by hand") << u"commit"_s << true;
    QTest::newRow("abandoned") << u"abandon"_s << false;
    QTest::newRow("left without a commit") << u"leave"_s << false;
}

void TestStore::writeTransactionEnds()
{
    QFETCH(QString, end);
    QFETCH(bool, kept);
    QSqlDatabase db = m_store->db();
    const auto write = [&db] {
        return sql::run(db, u"INSERT INTO tbltrans (transid) VALUES (?)"_s, {u"7"_s});
    };
    if (end.startsWith(u"run"_s)) {
        const bool fails = end.endsWith(u"fails"_s);
        const QSqlError error = WriteTransaction::run(db, [&] {
            if (const QSqlError written = write(); written.isValid() || !fails)
                return written;
            return QSqlError(u"refused"_s, {}, QSqlError::TransactionError);
        });
        QCOMPARE(error.isValid(), fails);
    } else {
        WriteTransaction transaction(db);
        QVERIFY(!transaction.begin().isValid());
        QVERIFY(!write().isValid());
        if (end == u"commit"_s)
            QVERIFY(!transaction.commit().isValid());
        else if (end == u"abandon"_s)
            transaction.abandon({});
    }
    // However it ended, the transaction is over: the next one begins, and sees the store as the
    // end left it.
    QStringList transids;
    QVERIFY(!WriteTransaction::run(db, [&] {
                 return sql::readTexts(db, u"SELECT transid FROM tbltrans"_s, transids);
             }).isValid());
    QCOMPARE(transids, kept ? QStringList{u"7"_s} : QStringList());
}

void TestStore::openRefusesWhatIsNoStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no file") << u"none"_s;
    QTest::newRow("zero-byte file") << u"empty"_s;
    QTest::newRow("junk bytes") << u"junk"_s;
    QTest::newRow("database missing a table") << u"no tbltrans2"_s;
    QTest::newRow("table missing a column") << u"no Change"_s;
    QTest::newRow("a folder of that name") << u"folder"_s;
}

void TestStore::openRefusesWhatIsNoStore()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.mdb"_s);
    if (kind == u"empty") {
        QVERIFY(writeFile(path, {}));
    } else if (kind == u"junk") {
        QVERIFY(
            writeFile(path, QByteArray("This is not a store.\n\x01\x02\xff", 24).repeated(200)));
    } else if (kind == u"no tbltrans2") {
        QVERIFY(makeDatabase(path, fullSchema.mid(0, 2)));
    } else if (kind == u"no Change") {
        QVERIFY(makeDatabase(path, {fullSchema[0],
                                    u"CREATE TABLE tbltrans (transid, paid, "
                                    "totalamount)"_s,
                                    fullSchema[2]}));
    } else if (kind == u"folder") {
        QVERIFY(QDir(folder.path()).mkdir(u"kel.mdb"_s));
    }
    const QByteArray before = contents(path);
    const QStringList filesBefore =
        QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    QSqlDatabase db = StoreConnection::get();
    db.close();
    QVERIFY(StoreConnection::open(
                db, StoreLocation::fromConnectionText(modmain::connectionText(folder.path())))
                .isValid());
    QVERIFY(!db.isOpen());
    // The file, or its absence, is left exactly as it was.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), filesBefore);
    QCOMPARE(contents(path), before);
    QCOMPARE(QFileInfo::exists(path), kind != u"none");
}

void TestStore::openGoodStore_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain") << u"shop"_s;
    QTest::newRow("blank and apostrophe") << u"Joe's shop"_s;
    // In an SQLite file URI "?" begins the options, "#" ends the path and "%41" stands for "A". A
    // path put into a URI without escaping would open another file or open this one read-only.
    QTest::newRow("characters of a web address") << u"till #1?mode=ro&x=%41"_s;
    QTest::newRow("non-Latin") << u"магазин Ψ"_s;
}

void TestStore::openGoodStore()
{
    QFETCH(QString, folderName);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    QVERIFY(QDir(parent.path()).mkdir(folderName));
    const QString folder = parent.filePath(folderName);
    const QString path = folder + u"/kel.mdb"_s;
    QVERIFY(makeDatabase(path, fullSchema));

    QSqlDatabase db = StoreConnection::get();
    db.close();
    const QSqlError error = StoreConnection::open(
        db, StoreLocation::fromConnectionText(modmain::connectionText(folder)));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QVERIFY(db.isOpen());

    QSqlQuery query(db);
    QVERIFY(query.exec(u"PRAGMA journal_mode"_s) && query.next());
    QCOMPARE(query.value(0).toString(), u"wal"_s);
    QVERIFY(query.exec(u"PRAGMA synchronous"_s) && query.next());
    QCOMPARE(query.value(0).toInt(), 2);
    QVERIFY(query.exec(u"PRAGMA busy_timeout"_s) && query.next());
    QCOMPARE(query.value(0).toInt(), StoreConnection::busyTimeoutMs);
    // It is that file the register writes to, and no other.
    QVERIFY(query.exec(u"INSERT INTO tbltrans (transid) VALUES ('1')"_s));
    query.finish();
    db.close();
    OtherConnection other(path);
    QCOMPARE(other.exec(u"DELETE FROM tbltrans WHERE transid = '1'"_s), 1);
    QCOMPARE(QDir(parent.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{folderName});
}

void TestStore::openProbesEveryTree_data()
{
    QTest::addColumn<QString>("tree");
    // Every table and every index the schema lists: start-up must read each one's root.
    for (const QStringView table : schema::tables())
        QTest::newRow(qPrintable(u"table "_s + table.toString())) << table.toString();
    for (const schema::Index& index : schema::indexes())
        QTest::newRow(qPrintable(u"index "_s + index.name.toString())) << index.name.toString();
}

void TestStore::openProbesEveryTree()
{
    QFETCH(QString, tree);
    // A record in every tree, the numbering indexes' among them.
    QVERIFY(m_store->addItem(u"101"_s, u"Bread"_s, u"2.50"_s));
    QVERIFY(m_store->exec(u"INSERT INTO tbltrans VALUES ('1', '10', '7.50', '2.50')"_s));
    QVERIFY(
        m_store->exec(u"INSERT INTO tbltrans2 VALUES ('1', '101', 'Bread', '1', '2.50', 2.5)"_s));
    const int root =
        m_store->value(u"SELECT rootpage FROM sqlite_master WHERE name = ?"_s, {tree}).toInt();
    const int pageSize = m_store->value(u"PRAGMA page_size"_s).toInt();
    QVERIFY(root > 1);
    QVERIFY(pageSize > 0);
    // The last connection to close moves the log into the file.
    StoreConnection::release();
    const QString path = m_store->storePath();
    QVERIFY(!QFile::exists(path + u"-wal"_s));

    // The tree's root page overwritten with junk, as a failing disk might.
    QByteArray bytes = contents(path);
    const qsizetype start = qsizetype(root - 1) * pageSize;
    QVERIFY(start + pageSize <= bytes.size());
    for (qsizetype i = start; i < start + pageSize; ++i)
        bytes[i] = char(0xA5 ^ (i & 0x3F));
    QVERIFY(writeFile(path, bytes));

    QSqlDatabase db = StoreConnection::get();
    const QSqlError error = StoreConnection::open(
        db, StoreLocation::fromConnectionText(modmain::connectionText(m_store->folder())));
    QVERIFY(error.isValid());
    QVERIFY2(error.text().contains(u"the store is damaged"_s), qPrintable(error.text()));
    QVERIFY(!db.isOpen());
}

void TestStore::openRefusesADriverWithoutEngine()
{
    // The statements of one engine are never given to another: a store behind a driver the
    // register has no engine for is not opened, and the reason names the driver.
    const QString name = u"kel-test-other-engine"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QMYSQL"_s, name);
        const QSqlError error =
            StoreConnection::open(db, StoreLocation::file(m_store->storePath()));
        QVERIFY(error.isValid());
        QVERIFY2(error.text().contains(u"QMYSQL"_s), qPrintable(error.text()));
        QVERIFY(!db.isOpen());
    }
    QSqlDatabase::removeDatabase(name);
}

// These tests show no window, so an application object without a display is enough.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
