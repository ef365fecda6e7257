// The receipt list over the receipt's rows: it draws them as the general item view would, keeps
// the screen right through every rebuild and focus change while repainting only what changed,
// and reports the row a click or Enter picks.

#include "sale/receiptmodel.h"
#include "toolkit/reportlist.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using sale::ReceiptModel;
using sale::ReceiptRow;
using Receipt = QList<ReceiptRow>;

namespace {

const QList<int> widths{33, 133, 47, 53};

Receipt saleOf(int lines, const QString& lastTotal = u"4.40"_s)
{
    Receipt receipt{{{QString(), u"KEL System"_s, {}, {}}, {}},
                    {{}, {}},
                    {{u"QTY"_s, u"ITEM"_s, u"PRICE"_s, u"TOTAL"_s}, {}}};
    for (int i = 0; i < lines; ++i) {
        const bool last = i == lines - 1;
        receipt << ReceiptRow{
            {u"2"_s, u"Item %1"_s.arg(i), u"2.20"_s, last ? lastTotal : u"4.40"_s}, 100 + i};
    }
    receipt << ReceiptRow{
        {QString(27, u'-'), QString(43, u'-'), QString(10, u'-'), QString(11, u'-')}, {}};
    receipt << ReceiptRow{{QString(), u"Total"_s, u"123.45"_s, {}}, {}};
    return receipt;
}

void rebuild(ReceiptModel& model, const Receipt& rows)
{
    model.clear();
    model.append(rows);
}

// What a widget was asked to repaint, paint event by paint event.
class Repaints : public QObject
{
public:
    explicit Repaints(QWidget* widget) { widget->installEventFilter(this); }

    QRegion all() const { return m_region; }
    bool any() const { return !m_region.isEmpty(); }
    void forget() { m_region = QRegion(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion m_region;
};

} // namespace

class TestReportList : public QObject
{
    Q_OBJECT

private slots:
    void drawsAsTheItemView();
    void screenShowsTheReceiptAfterEveryChange();
    void repaintsOnlyWhatChanged();
    void clickOrEnterReportsTheRow();
};

// The receipt draws its cells and scroll bars itself; it must look as the general item view
// would draw them, with and without the focus, picked row, focus frame, texts cut at the
// column's edge and scroll bars moved and resized included.
void TestReportList::drawsAsTheItemView()
{
    ReceiptModel model;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* list = new ReportList;
    auto* plain = new QTreeWidget;
    auto* other = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(plain);
    layout->addWidget(other);
    list->setModel(&model);
    list->setColumnWidths(widths);
    plain->setRootIsDecorated(false);
    plain->setItemsExpandable(false);
    plain->setUniformRowHeights(true);
    plain->setAllColumnsShowFocus(true);
    plain->setSelectionBehavior(QAbstractItemView::SelectRows);
    plain->setTextElideMode(Qt::ElideNone);
    plain->header()->setStretchLastSection(false);
    plain->setColumnCount(4);
    plain->setHeaderLabels({u"QTY"_s, u"Item"_s, u"Price"_s, u"Total"_s});
    for (int column = 0; column < 4; ++column)
        plain->setColumnWidth(column, widths[column]);
    const auto write = [&](const Receipt& rows) {
        // As the register's rebuild does, and as clearing the item widget does.
        list->selectionModel()->clear();
        rebuild(model, rows);
        model.commit();
        plain->clear();
        for (const ReceiptRow& row : rows) {
            auto* item = new QTreeWidgetItem(plain);
            for (int column = 0; column < 4; ++column)
                item->setText(column, row.cells[std::size_t(column)]);
        }
    };
    const auto scrollTo = [&](int value) {
        list->verticalScrollBar()->setValue(value);
        plain->verticalScrollBar()->setValue(value);
    };

    Receipt rows = saleOf(10);
    rows[5].cells[1] = u"A product name far too long for its column, cut at the edge"_s;
    write(rows);
    list->setFixedSize(273, 200);
    plain->setFixedSize(273, 200);
    list->setCurrentIndex(model.index(4, 0));
    plain->setCurrentItem(plain->topLevelItem(4));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(list->verticalScrollBar()->isVisible());

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage unfocused = list->grab().toImage();
    QCOMPARE(unfocused, plain->grab().toImage());
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    const QImage focused = list->grab().toImage();
    plain->setFocus();
    QTRY_VERIFY(plain->hasFocus());
    QCOMPARE(focused, plain->grab().toImage());
    // The focus frame is there to be compared.
    QVERIFY(focused != unfocused);

    // The slider moves, then changes its length with the rows.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    scrollTo(list->verticalScrollBar()->maximum());
    QCOMPARE(list->grab().toImage(), plain->grab().toImage());
    write(saleOf(16));
    scrollTo(0);
    QCOMPARE(list->grab().toImage(), plain->grab().toImage());
    write(saleOf(17));
    QCOMPARE(list->grab().toImage(), plain->grab().toImage());
}

// The list repaints only what changed after a rebuild, a focus change or rows coming and going;
// what is on the screen must still be what a full repaint would draw.
void TestReportList::screenShowsTheReceiptAfterEveryChange()
{
    ReceiptModel model;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new ReportList;
    auto* other = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(other);
    list->setModel(&model);
    list->setColumnWidths(widths);
    window.resize(300, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto screenIsUpToDate = [&] {
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        const QImage fresh = window.grab().toImage();
        return screen.convertToFormat(QImage::Format_RGB32) ==
               fresh.convertToFormat(QImage::Format_RGB32);
    };
    const auto write = [&](const Receipt& receipt) {
        // A rebuild clears the pick, as the register's does.
        list->selectionModel()->clear();
        rebuild(model, receipt);
        QCoreApplication::processEvents();
    };

    write(saleOf(20));
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(20, u"6.60"_s));
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(3));
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(4));
    QTRY_VERIFY(screenIsUpToDate());

    list->setFocus();
    list->setCurrentIndex(model.index(5, 0));
    QTRY_VERIFY(screenIsUpToDate());
    other->setFocus();
    QTRY_VERIFY(screenIsUpToDate());
    list->setFocus();
    QTRY_VERIFY(screenIsUpToDate());
    // The payment's rows come below a picked row, which stays picked.
    model.append({{{QString(), u"Paid"_s, u"20.00"_s, {}}, {}}});
    QCoreApplication::processEvents();
    QTRY_VERIFY(screenIsUpToDate());
    other->setFocus();
    QTRY_VERIFY(screenIsUpToDate());

    // A row inserted in the middle moves every row below it.
    Receipt shifted = saleOf(4);
    shifted.insert(3, ReceiptRow{{u"-"_s, {}, {}, {}}, {}});
    write(shifted);
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(4));
    QTRY_VERIFY(screenIsUpToDate());

    // Rows come and go while the list is scrolled to its end.
    write(saleOf(30));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(29));
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(31));
    QTRY_VERIFY(screenIsUpToDate());
    Receipt middleGone = saleOf(31);
    middleGone.removeAt(20);
    write(middleGone);
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(0));
    QTRY_VERIFY(screenIsUpToDate());
    write({});
    QTRY_VERIFY(screenIsUpToDate());
    write(saleOf(25));
    QTRY_VERIFY(screenIsUpToDate());
}

// A posting repaints the row it changed or appended and nothing above it; the header never.
void TestReportList::repaintsOnlyWhatChanged()
{
    ReceiptModel model;
    ReportList list;
    list.setModel(&model);
    list.setColumnWidths(widths);
    list.resize(273, 377);
    rebuild(model, saleOf(3));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Repaints rows(list.viewport());
    Repaints header(list.header()->viewport());
    const auto settled = [&] {
        QTRY_VERIFY(rows.any());
        // Whatever else the change posted is drawn too.
        QCoreApplication::processEvents();
    };

    // A merge into the last line changes its total.
    rebuild(model, saleOf(3, u"6.60"_s));
    settled();
    const QRect total = list.visualRect(model.index(5, 3));
    QCOMPARE(rows.all().boundingRect(), total);

    // A new line repaints from its row down, where the footer moved; the line before it, no
    // longer the last, shows the common total again.
    rows.forget();
    rebuild(model, saleOf(4, u"6.60"_s));
    settled();
    const QRect newLine = list.visualRect(model.index(6, 0));
    const QRegion belowTheLines = rows.all() - QRegion(total);
    QCOMPARE(belowTheLines.boundingRect().top(), newLine.top());
    QVERIFY(rows.all().intersects(total));
    QVERIFY(!header.any());

    // The same receipt again repaints nothing.
    rows.forget();
    rebuild(model, saleOf(4, u"6.60"_s));
    QTRY_VERIFY(!model.rows().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!rows.any());
    QVERIFY(!header.any());
}

// A click or Enter on a row reports that row; the arrow keys move the pick between rows.
void TestReportList::clickOrEnterReportsTheRow()
{
    ReceiptModel model;
    ReportList list;
    list.setModel(&model);
    list.setColumnWidths(widths);
    rebuild(model, saleOf(30));
    list.resize(273, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy picked(&list, &ReportList::itemClick);

    const QModelIndex row4 = model.index(4, 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(row4).center());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).value<QModelIndex>().row(), 4);
    QCOMPARE(picked.at(0).at(0).value<QModelIndex>().data(ReceiptModel::LineRole),
             QVariant(qint64(101)));
    QVERIFY(list.selectionModel()->isRowSelected(4, {}));

    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(picked.size(), 1);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(picked.size(), 2);
    QCOMPARE(picked.at(1).at(0).value<QModelIndex>().row(), 6);
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Enter);
    QCOMPARE(picked.size(), 3);
    QCOMPARE(picked.at(2).at(0).value<QModelIndex>().row(), 5);
    QVERIFY(list.selectionModel()->isRowSelected(5, {}));
    // The rows far down are reached with the keyboard too; the list follows the pick.
    QTest::keyClick(&list, Qt::Key_End);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(picked.size(), 4);
    QCOMPARE(picked.at(3).at(0).value<QModelIndex>().row(), model.rowCount() - 1);
    QVERIFY(list.viewport()->rect().contains(
        list.visualRect(model.index(model.rowCount() - 1, 0)).center()));
    // A click below the last row picks nothing.
    rebuild(model, saleOf(1));
    model.commit();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(10, list.viewport()->height() - 2));
    QCOMPARE(picked.size(), 4);
}

QTEST_MAIN(TestReportList)
#include "test_reportlist.moc"
