// The receipt's rows as a model, without a window: a rebuilt receipt is told to the views as the
// rows inserted, removed and changed against the receipt shown, and nothing else.

#include "sale/receiptmodel.h"
#include "sale/receiptrows.h"
#include "values/conversions.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using sale::ReceiptModel;
using sale::ReceiptRow;
using Receipt = QList<ReceiptRow>;

namespace {

const QDateTime opened(QDate(2026, 3, 14), QTime(9, 26, 53));

ReceiptRow line(qint64 id, const QString& qty, const QString& name, const QString& price,
                const QString& total)
{
    return {{qty, name, price, total}, id};
}

// A receipt as the register writes it: the header of its last rebuild, the lines, and the
// footer once the sale is paid.
Receipt receipt(const QDateTime& now, const Receipt& lines, bool paid = false)
{
    Receipt rows = sale::receiptHeader(now) + lines;
    if (paid)
        rows += sale::receiptFooter(u"12.50"_s, u"20.00"_s, u"7.5"_s);
    return rows;
}

const Receipt threeLines{line(1, u"2"_s, u"Widget"_s, u"12.50"_s, u"25"_s),
                         line(2, u"1"_s, u"Gadget"_s, u"35.00"_s, u"35"_s),
                         line(4, u"3"_s, u"Pen"_s, u"1.50"_s, u"4.5"_s)};

Receipt with(Receipt lines, qsizetype at, const ReceiptRow& row)
{
    lines[at] = row;
    return lines;
}

Receipt without(Receipt lines, qsizetype at)
{
    lines.removeAt(at);
    return lines;
}

// What the model told its views, one text a signal, in the order the signals came:
// "changed ROW:FIRST-LAST" (columns), "inserted FIRST-LAST", "removed FIRST-LAST" (rows).
class Told
{
public:
    explicit Told(ReceiptModel& model)
        : m_changed(&model, &QAbstractItemModel::dataChanged),
          m_inserted(&model, &QAbstractItemModel::rowsInserted),
          m_removed(&model, &QAbstractItemModel::rowsRemoved),
          m_reset(&model, &QAbstractItemModel::modelReset),
          m_layout(&model, &QAbstractItemModel::layoutChanged),
          m_moved(&model, &QAbstractItemModel::rowsMoved)
    {
    }

    QStringList changes() const
    {
        QStringList told;
        for (const QList<QVariant>& signal : m_changed) {
            const auto from = signal.at(0).value<QModelIndex>();
            const auto to = signal.at(1).value<QModelIndex>();
            told << (from.row() == to.row()
                         ? u"changed %1:%2-%3"_s.arg(from.row()).arg(from.column()).arg(to.column())
                         : u"changed rows %1-%2"_s.arg(from.row()).arg(to.row()));
        }
        for (const QList<QVariant>& signal : m_inserted)
            told << u"inserted %1-%2"_s.arg(signal.at(1).toInt()).arg(signal.at(2).toInt());
        for (const QList<QVariant>& signal : m_removed)
            told << u"removed %1-%2"_s.arg(signal.at(1).toInt()).arg(signal.at(2).toInt());
        for (int i = 0; i < m_reset.size(); ++i)
            told << u"reset"_s;
        for (int i = 0; i < m_layout.size() + m_moved.size(); ++i)
            told << u"moved"_s;
        told.sort();
        return told;
    }

private:
    QSignalSpy m_changed;
    QSignalSpy m_inserted;
    QSignalSpy m_removed;
    QSignalSpy m_reset;
    QSignalSpy m_layout;
    QSignalSpy m_moved;
};

// The model as its views read it: every cell's text and every row's line.
Receipt shown(const QAbstractItemModel& model)
{
    Receipt rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        ReceiptRow read;
        for (int column = 0; column < model.columnCount(); ++column)
            read.cells[std::size_t(column)] = model.index(row, column).data().toString();
        const QVariant line = model.index(row, 2).data(ReceiptModel::LineRole);
        if (line.isValid())
            read.line = line.toLongLong();
        rows << read;
    }
    return rows;
}

void rebuild(ReceiptModel& model, const Receipt& rows)
{
    model.clear();
    model.append(rows);
}

} // namespace

namespace QTest {

template <> char* toString(const ReceiptRow& row)
{
    return QTest::toString(QStringList{row.cells.begin(), row.cells.end()}.join(u'|') + u" @"_s +
                           (row.line ? QString::number(*row.line) : u"-"_s));
}

} // namespace QTest

class TestReceiptModel : public QObject
{
    Q_OBJECT

private slots:
    void rebuildTellsOnlyWhatDiffers_data();
    void rebuildTellsOnlyWhatDiffers();
    void footerAppendedToTheShownRows();
    void rebuildShownOnceCommitted();
    void rowsAsTheViewsReadThem();
};

void TestReceiptModel::rebuildTellsOnlyWhatDiffers_data()
{
    QTest::addColumn<Receipt>("before");
    QTest::addColumn<Receipt>("after");
    QTest::addColumn<QStringList>("told");

    const QDateTime later = opened.addSecs(1);
    const Receipt sale = receipt(opened, threeLines);
    const ReceiptRow pen = line(5, u"1"_s, u"Pen"_s, u"1.50"_s, u"1.5"_s);

    QTest::newRow("same receipt again") << sale << sale << QStringList{};
    QTest::newRow("same receipt a second later")
        << sale << receipt(later, threeLines) << QStringList{u"changed 3:1-1"_s};
    QTest::newRow("a new day") << sale << receipt(opened.addDays(1), threeLines)
                               << QStringList{u"changed 2:1-1"_s};
    QTest::newRow("one line appended")
        << sale << receipt(opened, threeLines + Receipt{pen}) << QStringList{u"inserted 11-11"_s};
    QTest::newRow("one line appended a second later")
        << sale << receipt(later, threeLines + Receipt{pen})
        << QStringList{u"changed 3:1-1"_s, u"inserted 11-11"_s};
    QTest::newRow("merge into a line")
        << sale
        << receipt(opened, with(threeLines, 1, line(2, u"2"_s, u"Gadget"_s, u"35.00"_s, u"70"_s)))
        << QStringList{u"changed 9:0-3"_s};
    QTest::newRow("total of a line changed")
        << sale
        << receipt(opened, with(threeLines, 2, line(4, u"3"_s, u"Pen"_s, u"1.50"_s, u"4.50"_s)))
        << QStringList{u"changed 10:3-3"_s};
    QTest::newRow("price of a line changed")
        << sale
        << receipt(opened, with(threeLines, 0, line(1, u"2"_s, u"Widget"_s, u"12.00"_s, u"25"_s)))
        << QStringList{u"changed 8:2-2"_s};
    QTest::newRow("delete in the middle")
        << sale << receipt(opened, without(threeLines, 1)) << QStringList{u"removed 9-9"_s};
    QTest::newRow("delete in the middle a second later")
        << sale << receipt(later, without(threeLines, 1))
        << QStringList{u"changed 3:1-1"_s, u"removed 9-9"_s};
    QTest::newRow("delete the first line")
        << sale << receipt(opened, without(threeLines, 0)) << QStringList{u"removed 8-8"_s};
    QTest::newRow("delete the last line")
        << sale << receipt(opened, without(threeLines, 2)) << QStringList{u"removed 10-10"_s};
    QTest::newRow("delete the only line")
        << receipt(opened, {threeLines[0]}) << receipt(opened, {}) << QStringList{u"removed 8-8"_s};
    // Another line with the same texts, as when a line is deleted and its item rung up again:
    // the row now stands for the new line, which the pick must name.
    QTest::newRow("same texts, another line")
        << receipt(opened, {threeLines[0]})
        << receipt(opened, {line(9, u"2"_s, u"Widget"_s, u"12.50"_s, u"25"_s)})
        << QStringList{u"changed 8:0-3"_s};
    QTest::newRow("footer appended")
        << sale << receipt(opened, threeLines, true) << QStringList{u"inserted 11-15"_s};
    // A posting after the payment rebuilds the receipt without its footer.
    QTest::newRow("merge after the payment")
        << receipt(opened, threeLines, true)
        << receipt(opened, with(threeLines, 0, line(1, u"3"_s, u"Widget"_s, u"12.50"_s, u"37.5"_s)))
        << QStringList{u"changed 8:0-3"_s, u"removed 11-15"_s};
    QTest::newRow("new line after the payment")
        << receipt(opened, threeLines, true) << receipt(opened, threeLines + Receipt{pen})
        << QStringList{u"changed 11:0-3"_s, u"removed 12-15"_s};
    QTest::newRow("new transaction after the payment")
        << receipt(opened, threeLines, true) << receipt(later, {})
        << QStringList{u"changed 3:1-1"_s, u"removed 8-15"_s};
    QTest::newRow("header only, at start")
        << Receipt{} << receipt(opened, {}) << QStringList{u"inserted 0-7"_s};
    QTest::newRow("header only, same again")
        << receipt(opened, {}) << receipt(opened, {}) << QStringList{};
    QTest::newRow("first line of a sale") << receipt(opened, {}) << receipt(later, {pen})
                                          << QStringList{u"changed 3:1-1"_s, u"inserted 8-8"_s};
    QTest::newRow("to nothing") << sale << Receipt{} << QStringList{u"removed 0-10"_s};
}

void TestReceiptModel::rebuildTellsOnlyWhatDiffers()
{
    QFETCH(Receipt, before);
    QFETCH(Receipt, after);
    QFETCH(QStringList, told);
    ReceiptModel model;
    // Checks every signal against what the model reads before and after it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rebuild(model, before);
    model.commit();
    QCOMPARE(shown(model), before);

    Told spies(model);
    rebuild(model, after);
    QCOMPARE(model.rows(), after);
    QCOMPARE(spies.changes(), told);
    QCOMPARE(shown(model), after);
}

// The payment appends the footer to the receipt as shown, without rebuilding it.
void TestReceiptModel::footerAppendedToTheShownRows()
{
    ReceiptModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rebuild(model, receipt(opened, threeLines));
    model.commit();

    Told spies(model);
    model.append(sale::receiptFooter(u"12.50"_s, u"20.00"_s, u"7.5"_s));
    QCOMPARE(model.rows(), receipt(opened, threeLines, true));
    QCOMPARE(spies.changes(), QStringList{u"inserted 11-15"_s});
}

// Until the rebuilt rows are committed, the views read the receipt they were last told of; the
// rows are committed when the events are next handled, or at once when anyone reads them.
void TestReceiptModel::rebuildShownOnceCommitted()
{
    ReceiptModel model;
    rebuild(model, receipt(opened, threeLines));
    QCOMPARE(model.rowCount(), 0);
    QTRY_COMPARE(model.rowCount(), 11);

    Told spies(model);
    rebuild(model, receipt(opened, without(threeLines, 1)));
    model.append({threeLines[1]});
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(shown(model), receipt(opened, threeLines));
    QVERIFY(spies.changes().isEmpty());
    // Reading the rows commits the rebuild: the line moved to the end is three rows changed.
    QCOMPARE(model.rows(), receipt(opened, {threeLines[0], threeLines[2], threeLines[1]}));
    QCOMPARE(spies.changes(), (QStringList{u"changed 10:0-3"_s, u"changed 9:0-3"_s}));
    QCOMPARE(shown(model), model.rows());
    // The commit the rebuild posted finds nothing left to tell.
    QCoreApplication::processEvents();
    QCOMPARE(spies.changes().size(), 2);

    // Cleared and not written again: the views see the rows go once the events are handled.
    model.clear();
    QCOMPARE(model.rowCount(), 11);
    QTRY_COMPARE(model.rowCount(), 0);
    QCOMPARE(spies.changes().size(), 3);
}

void TestReceiptModel::rowsAsTheViewsReadThem()
{
    ReceiptModel model;
    rebuild(model, receipt(opened, threeLines, true));
    const Receipt rows = model.rows();

    QCOMPARE(model.columnCount(), 4);
    const QStringList captions{u"QTY"_s, u"Item"_s, u"Price"_s, u"Total"_s};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), captions[column]);
        // Only the texts are shown: nothing can be edited or expanded.
        const Qt::ItemFlags flags = model.flags(model.index(9, column));
        QVERIFY(flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled));
        QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
        QCOMPARE(model.rowCount(model.index(9, column)), 0);
    }
    QCOMPARE(model.index(3, 1).data().toString(), conversions::timeText(opened.time()));
    QCOMPARE(model.index(7, 3).data().toString(), u"TOTAL"_s);
    QCOMPARE(model.index(9, 1).data().toString(), u"Gadget"_s);
    QCOMPARE(model.index(12, 1).data().toString(), QString(43, u'-'));
    // A line's row names its line on every cell; the header and footer rows name none.
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model.index(9, column).data(ReceiptModel::LineRole), QVariant(qint64(2)));
        QVERIFY(!model.index(7, column).data(ReceiptModel::LineRole).isValid());
        QVERIFY(!model.index(13, column).data(ReceiptModel::LineRole).isValid());
    }
    QVERIFY(!model.index(16, 0).isValid());
}

QTEST_GUILESS_MAIN(TestReceiptModel)
#include "test_receiptmodel.moc"
