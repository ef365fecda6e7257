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
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    ImportDialog(const QString& fileName, const sale::ImportPlan& plan, QWidget* parent = nullptr);
    ~ImportDialog() override;

    // Whether the dialog was accepted with Import the good rows.
    bool goodRowsOnly() const { return m_goodRowsOnly; }

private:
    QLabel* m_summaryLabel = nullptr;
    QPlainTextEdit* m_detailsBox = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_importGoodButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_goodRowsOnly = false;
};
