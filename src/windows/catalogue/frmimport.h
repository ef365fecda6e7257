#pragma once

#include "sale/catalogue.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// What importing a file would do, before anything is written: how the file was read, the counts,
// then each line refused with its reason, each warning, and each item that would be added or
// changed. Import takes the whole file and is offered only when no line is refused; where some
// are, Import the good rows takes the others and leaves the refused ones in a file of their own.
class frmimport : public QDialog
{
    Q_OBJECT

public:
    frmimport(const QString& fileName, const sale::ImportPlan& plan, QWidget* parent = nullptr);
    ~frmimport() override;

    // Whether the dialog was accepted with Import the good rows.
    bool goodRowsOnly() const { return m_goodRowsOnly; }

private:
    QLabel* lblsummary = nullptr;
    QPlainTextEdit* txtdetails = nullptr;
    QPushButton* cmdimport = nullptr;
    QPushButton* cmdimportgood = nullptr;
    QPushButton* cmdcancel = nullptr;
    bool m_goodRowsOnly = false;
};
