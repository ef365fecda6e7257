// The register's entries for the day's takings, apart from the rest of the window so that they
// join whichever menu the window offers.

#include "register/frmmain.h"

#include "register/receiptprinting.h"
#include "takings/frmtakings.h"
#include "toolkit/messagebox.h"

#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "sale/storefacts.h"

#include <QAction>
#include <QInputDialog>

using namespace Qt::StringLiterals;

namespace {

// The store file the connection has open, or the URL of the server's store.
QString storePathOf(const QSqlDatabase& store)
{
    return sale::storeNamed(store);
}

} // namespace

void frmmain::addTakingsEntries(QWidget* menu)
{
    auto* takings = new QAction(u"Takings so far"_s, menu);
    takings->setObjectName(u"mnutakings"_s);
    takings->setShortcut(QKeySequence(u"Ctrl+Shift+X"_s));
    takings->setShortcutContext(Qt::WindowShortcut);
    connect(takings, &QAction::triggered, this, &frmmain::mnutakings_Click);
    menu->addAction(takings);
    m_takingsEntries << takings;

    auto* openingFloat = new QAction(u"Opening float..."_s, menu);
    openingFloat->setObjectName(u"mnufloat"_s);
    connect(openingFloat, &QAction::triggered, this, &frmmain::mnufloat_Click);
    menu->addAction(openingFloat);
    m_takingsEntries << openingFloat;

    auto* closeDay = new QAction(u"Close the day..."_s, menu);
    closeDay->setObjectName(u"mnucloseday"_s);
    closeDay->setShortcut(QKeySequence(u"Ctrl+Shift+Z"_s));
    closeDay->setShortcutContext(Qt::WindowShortcut);
    connect(closeDay, &QAction::triggered, this, &frmmain::mnucloseday_Click);
    menu->addAction(closeDay);
    m_takingsEntries << closeDay;
}

void frmmain::mnutakings_Click()
{
    frmtakings report(frmtakings::Kind::X, m_store, storePathOf(m_store), this);
    printReportsOf(report);
    report.exec();
}

void frmmain::printReportsOf(frmtakings& report)
{
    // The PDF of a report names the shop as its receipts do.
    report.setShopHeader(m_receipts->settings().values.header);
    // A shop without a receipt printer gets no Print button that could only say so.
    if (!m_receipts->settings().printerNamed)
        return;
    // Through the receipts' printer and settings, on the same printing thread.
    report.setPrintReport([this](const sale::Takings& takings, QObject* context,
                                 std::function<void(const QString&)> told) {
        m_receipts->printReport(takings, context, std::move(told));
    });
}

void frmmain::mnufloat_Click()
{
    // The float is the day's: it is set for the open session, or opens the next one with it. The
    // dialog shows the float set so far, so that Enter keeps it rather than setting it to 0.
    const sale::Outcome<sale::Takings> today = sale::takingsOfSession(m_store);
    if (!today) {
        MessageBox::error(this, today.refusal().message);
        return;
    }
    QInputDialog dialog(this);
    dialog.setObjectName(u"frmfloat"_s);
    dialog.setWindowTitle(u"Opening float"_s);
    dialog.setLabelText(u"Cash in the drawer at the start of the day:"_s);
    dialog.setTextValue(sale::reportAmount(today->openingFloat));
    // A float refused opens the dialog again with the text the cashier typed, to be mended.
    while (dialog.exec() == QDialog::Accepted) {
        const sale::Outcome<sale::Done> set = sale::setOpeningFloat(m_store, dialog.textValue());
        if (set)
            return;
        MessageBox::error(this, set.refusal().message);
    }
}

void frmmain::mnucloseday_Click()
{
    // The cashier who closes the day counts this till's drawer: a sale half rung up here would
    // be paid into a drawer already counted. Another till's open sale goes on into the next day.
    if (m_state == ControlState::TransactionOpen) {
        MessageBox::error(this, u"Please finish the open sale before closing the day."_s);
        return;
    }
    frmtakings report(frmtakings::Kind::Z, m_store, storePathOf(m_store), this);
    printReportsOf(report);
    report.exec();
}
