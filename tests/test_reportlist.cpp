#include "toolkit/reportlist.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One receipt row as the register writes it: the cells it fills (an empty text is a cell left
// unwritten) and the line it stands for, if any.
struct RowText
{
    QStringList cells;
    QVariant line;
};
using Receipt = QList<RowText>;

void write(ReportList& list, const Receipt& receipt)
{
    list.removeAllRows();
    for (const RowText& text : receipt) {
        QTreeWidgetItem* row = list.addRow(text.cells.value(0));
        for (int column = 1; column < text.cells.size(); ++column) {
            if (!text.cells[column].isEmpty())
                ReportList::setSubItem(row, column, text.cells[column]);
        }
        if (text.line.isValid())
            row->setData(0, Qt::UserRole, text.line);
    }
}

// What the list's own interface gives back, row by row.
Receipt readBack(const ReportList& list)
{
    Receipt receipt;
    for (int i = 0; i < list.rowCount(); ++i) {
        const QTreeWidgetItem* row = list.row(i);
        RowText text;
        for (int column = 0; column < 4; ++column)
            text.cells << row->text(column);
        text.line = row->data(0, Qt::UserRole);
        receipt << text;
    }
    return receipt;
}

// What the view shows, read through its model.
Receipt shown(const ReportList& list)
{
    Receipt receipt;
    const QAbstractItemModel* model = list.model();
    for (int i = 0; i < model->rowCount(); ++i) {
        RowText text;
        for (int column = 0; column < 4; ++column)
            text.cells << model->index(i, column).data().toString();
        text.line = model->index(i, 0).data(Qt::UserRole);
        receipt << text;
    }
    return receipt;
}

// The receipt with every row widened to four cells, as it reads back.
Receipt full(Receipt receipt)
{
    for (RowText& text : receipt) {
        while (text.cells.size() < 4)
            text.cells << QString();
    }
    return receipt;
}

Receipt saleOf(int lines, const QString& lastTotal = u"4.40"_s)
{
    Receipt receipt{{{QString(), u"KEL System"_s}, {}},
                    {{}, {}},
                    {{u"QTY"_s, u"ITEM"_s, u"PRICE"_s, u"TOTAL"_s}, {}}};
    for (int i = 0; i < lines; ++i) {
        const bool last = i == lines - 1;
        receipt << RowText{{u"2"_s, u"Item %1"_s.arg(i), u"2.20"_s, last ? lastTotal : u"4.40"_s},
                           QVariant::fromValue(qint64(100 + i))};
    }
    receipt << RowText{{QString(27, u'-'), QString(43, u'-'), QString(10, u'-'), QString(11, u'-')},
                       {}};
    receipt << RowText{{QString(), u"Total"_s, u"123.45"_s}, {}};
    return receipt;
}

bool operator==(const RowText& a, const RowText& b)
{
    return a.cells == b.cells && a.line == b.line;
}

char* toString(const RowText& text)
{
    return QTest::toString(text.cells.join(u'|') + u" @"_s + text.line.toString());
}

} // namespace

class TestReportList : public QObject
{
    Q_OBJECT

private slots:
    void rebuildReadsBackAsWritten_data();
    void rebuildReadsBackAsWritten();
    void rebuildTellsTheViewOnlyWhatChanged();
    void removeAllRowsEmptiesTheList();
    void drawsAsTheItemView();
    void screenShowsTheReceiptAfterEveryChange();
};

void TestReportList::rebuildReadsBackAsWritten_data()
{
    QTest::addColumn<Receipt>("before");
    QTest::addColumn<Receipt>("after");

    QTest::newRow("same receipt") << saleOf(5) << saleOf(5);
    QTest::newRow("one line more") << saleOf(5) << saleOf(6);
    QTest::newRow("one line less") << saleOf(6) << saleOf(5);
    QTest::newRow("new sale after a long one") << saleOf(40) << saleOf(0);
    QTest::newRow("from an empty list") << Receipt{} << saleOf(3);
    // Rows that held four cells and a line become rows of one cell without a line, and the
    // other way round: nothing of the former row may show through.
    Receipt shifted = saleOf(4);
    shifted.insert(3, RowText{{u"-"_s}, {}});
    QTest::newRow("rows shifted by one") << saleOf(4) << shifted;
    QTest::newRow("to nothing") << saleOf(4) << Receipt{};
}

void TestReportList::rebuildReadsBackAsWritten()
{
    QFETCH(Receipt, before);
    QFETCH(Receipt, after);
    ReportList list;
    list.setColumns({{u"QTY"_s, 33}, {u"Item"_s, 133}, {u"Price"_s, 47}, {u"Total"_s, 53}});
    write(list, before);
    QCoreApplication::processEvents();

    write(list, after);
    // At once, as the register reads its receipt inside the same handler.
    QCOMPARE(readBack(list), full(after));
    QCOMPARE(list.row(list.rowCount()), nullptr);
    // And the view shows exactly that receipt once the events are handled.
    QCoreApplication::processEvents();
    QCOMPARE(list.topLevelItemCount(), int(after.size()));
    QCOMPARE(shown(list), full(after));
    QCOMPARE(readBack(list), full(after));
}

void TestReportList::rebuildTellsTheViewOnlyWhatChanged()
{
    ReportList list;
    list.setColumns({{u"QTY"_s, 33}, {u"Item"_s, 133}, {u"Price"_s, 47}, {u"Total"_s, 53}});
    write(list, saleOf(10));
    QCoreApplication::processEvents();
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list.model(), &QAbstractItemModel::rowsRemoved);

    write(list, saleOf(10));
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(inserted.size() + removed.size(), 0);

    // The last line's total changes: that one cell is reported, nothing else.
    write(list, saleOf(10, u"6.60"_s));
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 1);
    const auto cell = changed.at(0).at(0).value<QModelIndex>();
    QCOMPARE(cell.row(), 3 + 9);
    QCOMPARE(cell.column(), 3);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), cell);
    QCOMPARE(shown(list), full(saleOf(10, u"6.60"_s)));
    QCOMPARE(inserted.size() + removed.size(), 0);
}

void TestReportList::removeAllRowsEmptiesTheList()
{
    ReportList list;
    list.setColumns({{u"QTY"_s, 33}, {u"Item"_s, 133}, {u"Price"_s, 47}, {u"Total"_s, 53}});
    write(list, saleOf(3));
    list.setCurrentItem(list.row(4));
    QCOMPARE(list.selectedItems().size(), 1);

    list.removeAllRows();
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.row(0), nullptr);
    QVERIFY(list.selectedItems().isEmpty());
    QVERIFY(!list.currentIndex().isValid());
    QTRY_COMPARE(list.topLevelItemCount(), 0);

    // A clear of the tree itself leaves the list consistent for the next receipt.
    write(list, saleOf(2));
    list.removeAllRows();
    list.clear();
    write(list, saleOf(1));
    QCOMPARE(readBack(list), full(saleOf(1)));
    QTRY_COMPARE(shown(list), full(saleOf(1)));
}

// The receipt draws its rows itself; it must look as the general item view would draw them,
// picked row and texts cut at the column's edge included.
void TestReportList::drawsAsTheItemView()
{
    ReportList list;
    QTreeWidget plain;
    plain.setRootIsDecorated(false);
    plain.setItemsExpandable(false);
    plain.setUniformRowHeights(true);
    plain.setAllColumnsShowFocus(true);
    plain.setSelectionBehavior(QAbstractItemView::SelectRows);
    plain.setTextElideMode(Qt::ElideNone);
    plain.header()->setStretchLastSection(false);
    plain.setColumnCount(4);
    plain.setHeaderLabels({u"QTY"_s, u"Item"_s, u"Price"_s, u"Total"_s});
    list.setColumns({{u"QTY"_s, 33}, {u"Item"_s, 133}, {u"Price"_s, 47}, {u"Total"_s, 53}});
    for (int column = 0; column < 4; ++column)
        plain.setColumnWidth(column, list.columnWidth(column));

    Receipt receipt = saleOf(6);
    receipt[5].cells[1] = u"A product name far too long for its column, cut at the edge"_s;
    write(list, receipt);
    for (const RowText& text : receipt) {
        auto* row = new QTreeWidgetItem(&plain);
        for (int column = 0; column < text.cells.size(); ++column)
            row->setText(column, text.cells[column]);
    }
    list.resize(273, 200);
    plain.resize(273, 200);
    list.setCurrentItem(list.row(4));
    plain.setCurrentItem(plain.topLevelItem(4));
    QCoreApplication::processEvents();

    const QImage drawn = list.viewport()->grab().toImage();
    const QImage expected = plain.viewport()->grab().toImage();
    QCOMPARE(drawn.size(), expected.size());
    QVERIFY(drawn == expected);
}

// The list repaints only what changed after a rebuild, a focus change or rows coming and going
// at its end; what is on the screen must still be what a full repaint would draw.
void TestReportList::screenShowsTheReceiptAfterEveryChange()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new ReportList;
    auto* other = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(other);
    list->setColumns({{u"QTY"_s, 33}, {u"Item"_s, 133}, {u"Price"_s, 47}, {u"Total"_s, 53}});
    window.resize(300, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto screenIsUpToDate = [&] {
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        const QImage fresh = window.grab().toImage();
        return screen.convertToFormat(QImage::Format_RGB32) ==
               fresh.convertToFormat(QImage::Format_RGB32);
    };
    const auto rebuild = [&](const Receipt& receipt) {
        write(*list, receipt);
        QCoreApplication::processEvents();
    };

    rebuild(saleOf(20));
    QTRY_VERIFY(screenIsUpToDate());
    rebuild(saleOf(20, u"6.60"_s));
    QTRY_VERIFY(screenIsUpToDate());
    rebuild(saleOf(3));
    QTRY_VERIFY(screenIsUpToDate());
    rebuild(saleOf(4));
    QTRY_VERIFY(screenIsUpToDate());

    list->setFocus();
    list->setCurrentItem(list->row(5));
    QTRY_VERIFY(screenIsUpToDate());
    other->setFocus();
    QTRY_VERIFY(screenIsUpToDate());

    Receipt shifted = saleOf(4);
    shifted.insert(3, RowText{{u"-"_s}, {}});
    rebuild(shifted);
    QTRY_VERIFY(screenIsUpToDate());

    rebuild(saleOf(30));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_VERIFY(screenIsUpToDate());
    rebuild(saleOf(29));
    QTRY_VERIFY(screenIsUpToDate());
    rebuild(saleOf(31));
    QTRY_VERIFY(screenIsUpToDate());
    rebuild(saleOf(0));
    QTRY_VERIFY(screenIsUpToDate());
}

QTEST_MAIN(TestReportList)
#include "test_reportlist.moc"
