/*
 * Turns a test's steps into key and mouse events on the register window's named controls and reads
 * the outcome back. The readers of the receipt all go through receiptRows, so they see the model's
 * rows and not what is painted; clickRow alone works out a place on the screen. Rows count from 0
 * with the header block included, except in saleLines, whose first entry is receipt row 8. A click
 * or cell read that misses its row fails the test, while lineRow just returns -1.
 */
#include "support/registerdriver.h"

#include "sale/receiptmodel.h"
#include "support/windows.h"
#include "toolkit/reportlist.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

QLineEdit* box(const QWidget* window, const QString& name)
{
    return control<QLineEdit>(window, name);
}

QPushButton* button(const QWidget* window, const QString& name)
{
    return control<QPushButton>(window, name);
}

ReportList* receipt(const QWidget& window)
{
    return control<ReportList>(&window, u"ListView1"_s);
}

const QList<sale::ReceiptRow>& receiptRows(const QWidget& window)
{
    auto* model = qobject_cast<sale::ReceiptModel*>(receipt(window)->model());
    // The function returns a reference, so without a model there is nothing to hand back and the
    // run ends here.
    if (!model)
        qFatal("the receipt list shows no receipt");
    return model->rows();
}

int receiptRowCount(const QWidget& window)
{
    return int(receiptRows(window).size());
}

QString receiptText(const QWidget& window, int row, int column)
{
    const QList<sale::ReceiptRow>& rows = receiptRows(window);
    if (row < 0 || row >= rows.size()) {
        // qFail only records the failure and comes back, so the return has to keep the bad index
        // from the list.
        QTest::qFail(qPrintable(u"no receipt row %1"_s.arg(row)), __FILE__, __LINE__);
        return {};
    }
    return rows[row].cells.at(std::size_t(column));
}

QString runningTotal(const QWidget& window)
{
    return control<QLabel>(&window, u"lbltotal"_s)->text();
}

void newTransaction(QWidget& window)
{
    QTest::mouseClick(button(window, u"cmdnew"_s), Qt::LeftButton);
}

void lookUp(QWidget& window, const QString& code)
{
    QTest::keyClicks(box(window, u"txtitemcode"_s), code);
    QTest::keyClick(box(window, u"txtitemcode"_s), Qt::Key_Return);
}

void ringUp(QWidget& window, const QString& code, const QString& quantity)
{
    lookUp(window, code);
    QTest::keyClicks(box(window, u"txtqty"_s), quantity);
    QTest::keyClick(box(window, u"txtqty"_s), Qt::Key_Return);
}

QStringList receiptTexts(const QWidget& window)
{
    QStringList texts;
    for (const sale::ReceiptRow& row : receiptRows(window))
        texts << QStringList{row.cells.begin(), row.cells.end()}.join(u'|');
    return texts;
}

QStringList saleLines(const QWidget& window)
{
    return receiptTexts(window).mid(receiptHeaderRows);
}

int lineRow(const QWidget& window, const QString& itemname, int nth)
{
    for (int i = receiptHeaderRows; i < receiptRowCount(window); ++i) {
        // nth drops only on a row whose name matches: with nth 1 the first match compares 1 with 0
        // and leaves 0, and the second is returned.
        if (receiptText(window, i, 1) == itemname && nth-- == 0)
            return i;
    }
    return -1;
}

void clickRow(const QWidget& window, int row)
{
    if (row < 0 || row >= receiptRowCount(window)) {
        QTest::qFail(qPrintable(u"no receipt row %1"_s.arg(row)), __FILE__, __LINE__);
        return;
    }
    ReportList* list = receipt(window);
    const QModelIndex first = list->model()->index(row, 0);
    // Scrolling comes first, since visualRect gives the row's place in the viewport as it is
    // scrolled at that moment.
    list->scrollTo(first);
    // First and last cell joined span the whole row, so the click lands in its middle.
    const QRect shown = list->visualRect(first) |
                        list->visualRect(first.siblingAtColumn(first.model()->columnCount() - 1));
    if (!shown.isValid() || !list->viewport()->rect().contains(shown.center())) {
        QTest::qFail(qPrintable(u"receipt row %1 is not on the screen"_s.arg(row)), __FILE__,
                     __LINE__);
        return;
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
}

void clickLine(const QWidget& window, const QString& itemname)
{
    const int row = lineRow(window, itemname);
    if (row < 0) {
        QTest::qFail(qPrintable(u"no receipt line %1"_s.arg(itemname)), __FILE__, __LINE__);
        return;
    }
    clickRow(window, row);
}

bool noWindowShown()
{
    // topLevelWidgets lists hidden windows too, so each is asked whether it is visible.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(),
                        [](const QWidget* window) { return window->isVisible(); });
}
