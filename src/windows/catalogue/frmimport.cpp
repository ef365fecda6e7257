#include "catalogue/frmimport.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

frmimport::frmimport(const QString& fileName, const sale::ImportPlan& plan, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmimport"_s);
    setWindowTitle(u"Import items"_s);

    lblsummary = new QLabel(this);
    lblsummary->setObjectName(u"lblsummary"_s);
    lblsummary->setWordWrap(true);
    txtdetails = new QPlainTextEdit(this);
    txtdetails->setObjectName(u"txtdetails"_s);
    txtdetails->setAccessibleName(u"What the import does"_s);
    txtdetails->setReadOnly(true);
    txtdetails->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QDialogButtonBox(this);
    cmdimport = buttons->addButton(u"Import"_s, QDialogButtonBox::AcceptRole);
    cmdimport->setObjectName(u"cmdimport"_s);
    cmdimportgood = buttons->addButton(u"Import the &good rows"_s, QDialogButtonBox::AcceptRole);
    cmdimportgood->setObjectName(u"cmdimportgood"_s);
    cmdcancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdcancel->setObjectName(u"cmdcancel"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblsummary);
    layout->addWidget(txtdetails);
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
    lblsummary->setText(summary);
    txtdetails->setPlainText(details.join(u'\n'));
    cmdimport->setEnabled(plan.canImport() && plan.hasGoodRows());
    cmdimportgood->setVisible(!plan.refused.isEmpty());
    cmdimportgood->setEnabled(!plan.refused.isEmpty() && plan.hasGoodRows());

    connect(cmdimport, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdimportgood, &QPushButton::clicked, this, [this] {
        m_goodRowsOnly = true;
        accept();
    });
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmimport::~frmimport() = default;
