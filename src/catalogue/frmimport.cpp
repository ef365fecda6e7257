/*
 * Shows an import plan worked out beforehand and asks whether to go on; it writes nothing to the
 * store itself. The constructor does all the work: it turns the plan into a summary and a list of
 * details, then decides whether Import can be pressed. The answer reaches the caller as the result
 * of exec(), Accepted from Import and Rejected from Cancel.
 */
#include "catalogue/frmimport.h"

#include <QDialogButtonBox>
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
    cmdcancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdcancel->setObjectName(u"cmdcancel"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblsummary);
    layout->addWidget(txtdetails);
    layout->addWidget(buttons);
    resize(600, 420);

    QString summary;
    QStringList details;
    // A plan with a problem gets just that reason: no counts are given and the details stay empty.
    if (!plan.problem.isEmpty()) {
        summary = u"%1 cannot be imported: %2"_s.arg(fileName, plan.problem);
    } else {
        summary = u"%1: %2 added, %3 changed, %4 unchanged, %5 refused."_s.arg(fileName)
                      .arg(plan.added.size())
                      .arg(plan.changed.size())
                      .arg(plan.unchanged)
                      .arg(plan.refused.size());
        if (!plan.refused.isEmpty())
            summary += u" Nothing is imported until every line can be taken."_s;
        // Refusals come before the items, so what blocks the import is at the top of a long list.
        for (const itemfile::Refusal& refusal : plan.refused)
            details << u"refused, line %1: %2"_s.arg(refusal.line).arg(refusal.reason);
        for (const itemfile::Item& item : plan.added)
            details << u"added: %1  %2  %3"_s.arg(item.itemcode, item.itemname, item.price);
        for (const itemfile::Item& item : plan.changed)
            details << u"changed: %1  %2  %3"_s.arg(item.itemcode, item.itemname, item.price);
    }
    lblsummary->setText(summary);
    txtdetails->setPlainText(details.join(u'\n'));
    // A plan that can be imported may still have nothing to do: with 0 added, 0 changed and 40
    // unchanged the button stays grey and the dialog can just be cancelled.
    cmdimport->setEnabled(plan.canImport() && (!plan.added.isEmpty() || !plan.changed.isEmpty()));

    connect(cmdimport, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmimport::~frmimport() = default;
