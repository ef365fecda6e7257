#include "catalogue/importdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ImportDialog::ImportDialog(const QString& fileName, const sale::ImportPlan& plan, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"ImportDialog"_s);
    setWindowTitle(u"Import items"_s);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(u"summaryLabel"_s);
    m_summaryLabel->setWordWrap(true);
    m_detailsBox = new QPlainTextEdit(this);
    m_detailsBox->setObjectName(u"detailsBox"_s);
    m_detailsBox->setAccessibleName(u"What the import does"_s);
    m_detailsBox->setReadOnly(true);
    m_detailsBox->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QDialogButtonBox(this);
    m_importButton = buttons->addButton(u"Import"_s, QDialogButtonBox::AcceptRole);
    m_importButton->setObjectName(u"importButton"_s);
    m_importGoodButton =
        buttons->addButton(u"Import the &good rows"_s, QDialogButtonBox::AcceptRole);
    m_importGoodButton->setObjectName(u"importGoodButton"_s);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(u"cancelButton"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(m_detailsBox);
    layout->addWidget(buttons);
    resize(600, 420);

    QString summary;
    QStringList details;
    if (!plan.problem.isEmpty()) {
        summary = u"%1 cannot be imported: %2"_s.arg(fileName, plan.problem);
    } else {
        summary = u"%1 (read as %2): %3 added, %4 changed, %5 unchanged, %6 refused."_s
                      .arg(fileName, itemfile::encodingName(plan.encoding))
                      .arg(plan.added.size())
                      .arg(plan.changed.size())
                      .arg(plan.unchanged)
                      .arg(plan.refused.size());
        if (!plan.refused.isEmpty()) {
            summary += u" Import takes every line or none; Import the good rows leaves the refused "
                       "lines out and writes them to %1."_s.arg(
                           QFileInfo(sale::refusedFilePath(fileName)).fileName());
        }
        for (const itemfile::RefusedLine& refusal : plan.refused)
            details << u"refused, line %1: %2"_s.arg(refusal.line).arg(refusal.reason);
        for (const sale::ImportWarning& warning : plan.warnings)
            details << u"warning, line %1: %2"_s.arg(warning.line).arg(warning.text);
        for (const itemfile::Item& item : plan.added)
            details << u"added: %1  %2  %3"_s.arg(item.itemcode, item.itemname, item.price);
        for (const itemfile::Item& item : plan.changed)
            details << u"changed: %1  %2  %3"_s.arg(item.itemcode, item.itemname, item.price);
    }
    m_summaryLabel->setText(summary);
    m_detailsBox->setPlainText(details.join(u'\n'));
    m_importButton->setEnabled(plan.canImport() && plan.hasGoodRows());
    m_importGoodButton->setVisible(!plan.refused.isEmpty());
    m_importGoodButton->setEnabled(!plan.refused.isEmpty() && plan.hasGoodRows());

    connect(m_importButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_importGoodButton, &QPushButton::clicked, this, [this] {
        m_goodRowsOnly = true;
        accept();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ImportDialog::~ImportDialog() = default;
