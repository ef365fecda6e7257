#pragma once

#include "sale/catalogue.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// What importing a file would do, before anything is written: the counts, then each item that
// would be added or changed and each line refused with its reason. Import is offered only when
// no line is refused.
class frmimport : public QDialog
{
    Q_OBJECT

public:
    frmimport(const QString& fileName, const sale::ImportPlan& plan, QWidget* parent = nullptr);
    ~frmimport() override;

private:
    QLabel* lblsummary = nullptr;
    QPlainTextEdit* txtdetails = nullptr;
    QPushButton* cmdimport = nullptr;
    QPushButton* cmdcancel = nullptr;
};
