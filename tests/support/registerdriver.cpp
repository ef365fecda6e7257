#include "support/registerdriver.h"

#include "support/windows.h"
#include "toolkit/reportlist.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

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
    QStringList rows;
    const ReportList* list = receipt(window);
    for (int i = 0; i < list->rowCount(); ++i) {
        const QTreeWidgetItem* row = list->row(i);
        rows << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join(u'|');
    }
    return rows;
}

void clickRow(ReportList* list, QTreeWidgetItem* row)
{
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
}

bool noWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(),
                        [](const QWidget* window) { return window->isVisible(); });
}
