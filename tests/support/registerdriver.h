#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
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
// The caption of the running total label.
QString runningTotal(const QWidget& window);

void newTransaction(QWidget& window);
// Types an item code and presses Enter.
void lookUp(QWidget& window, const QString& code);
// Code, Enter, quantity, Enter.
void ringUp(QWidget& window, const QString& code, const QString& quantity);

// Every receipt row as "column0|column1|column2|column3".
QStringList receiptTexts(const QWidget& window);

// A mouse click on a receipt row, where the cashier sees it.
void clickRow(ReportList* list, QTreeWidgetItem* row);

// True when no top-level window is visible: nothing a test made was left open.
bool noWindowShown();
