#pragma once

#include "sale/receiptrows.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QWidget;
class ReportList;

// Drives the register window the way the cashier does, with keys and clicks on its named
// controls, and reads back what it shows.

// The receipt opens with eight header rows; the sale's lines follow them.
inline constexpr int receiptHeaderRows = 8;

QLineEdit* box(const QWidget* window, const QString& name);
QPushButton* button(const QWidget* window, const QString& name);
inline QLineEdit* box(const QWidget& window, const QString& name)
{
    return box(&window, name);
}
inline QPushButton* button(const QWidget& window, const QString& name)
{
    return button(&window, name);
}

ReportList* receipt(const QWidget& window);
// The receipt's rows as the register last wrote them; the list is told of them first, as it is
// once the events are handled.
const QList<sale::ReceiptRow>& receiptRows(const QWidget& window);
int receiptRowCount(const QWidget& window);
// The text of one cell of the receipt; empty for a cell a row leaves unset.
QString receiptText(const QWidget& window, int row, int column);
// The caption of the running total label.
QString runningTotal(const QWidget& window);

void newTransaction(QWidget& window);
// Types an item code and presses Enter.
void lookUp(QWidget& window, const QString& code);
// Code, Enter, quantity, Enter.
void ringUp(QWidget& window, const QString& code, const QString& quantity);

// Every receipt row as "column0|column1|column2|column3".
QStringList receiptTexts(const QWidget& window);
// The rows of the sale's lines alone, without the header block before them.
QStringList saleLines(const QWidget& window);
// The index of the nth receipt row of a sale line with this item name; -1 when there is none.
int lineRow(const QWidget& window, const QString& itemname, int nth = 0);

// A mouse click on a receipt row, where the cashier sees it.
void clickRow(const QWidget& window, int row);
// A click on the first sale line of this item name; fails the test when there is none.
void clickLine(const QWidget& window, const QString& itemname);

// True when no top-level window is visible: nothing a test made was left open.
bool noWindowShown();
