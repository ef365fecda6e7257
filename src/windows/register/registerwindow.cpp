#include "register/registerwindow.h"

#include "customer/customerdisplays.h"
#include "register/frmmain.h"
#include "register/paidreceipts.h"
#include "settings/settingsdialog.h"
#include "toolkit/messagebox.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

RegisterWindow::RegisterWindow(sale::Register shop, const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent), m_form(new frmmain(std::move(shop))), m_settingsPath(settingsPath)
{
    setObjectName(u"RegisterWindow"_s);
    setWindowTitle(m_form->windowTitle());
    const QSize client = m_form->size();
    setCentralWidget(m_form);
    createMenus();
    resize(client.width(), client.height() + menuBar()->sizeHint().height());

    // A kel.ini that cannot be made (a folder the register may not write) leaves the defaults,
    // which print nothing: the register works as it always has.
    applySettings(Settings::read(m_settingsPath).texts);
    // Where tills share a server, each receipt says which till took the payment.
    if (const Settings::StorePlace place = Settings::storePlace(m_settingsPath);
        !place.url.isEmpty()) {
        m_form->receipts().setTill(place.tillName);
        m_form->setOpenSaleNote(m_settingsPath);
    } else {
        m_form->setOpenSaleNote(m_settingsPath, false);
    }
    // A sale this register left open when it was closed or stopped is open again, to be paid.
    m_form->reopenSaleLeftOpen();
}

void RegisterWindow::closeEvent(QCloseEvent* event)
{
    if (!m_form->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

RegisterWindow::~RegisterWindow() = default;

void RegisterWindow::createMenus()
{
    m_saleMenu = menuBar()->addMenu(u"&Sale"_s);
    m_saleMenu->setObjectName(u"saleMenu"_s);
    m_reprintAction = m_saleMenu->addAction(u"&Reprint last receipt"_s);
    m_reprintAction->setObjectName(u"reprintAction"_s);
    m_reprintAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_saleMenu->addSeparator();
    // The tenders' keys go in above these once the settings are read; the client area answers
    // them all already, the menu shows them.
    m_saleMenu->addActions(m_form->moneyEntries());
    // The tenders' keys, the sale's corrections and the drawer's cash stand in groups of their
    // own; the tenders' group is there only when the shop takes more than cash.
    m_tenderSeparator = m_saleMenu->insertSeparator(m_form->moneyEntries().value(0));
    m_tenderSeparator->setVisible(false);
    m_saleMenu->insertSeparator(m_form->moneyEntries().value(2));
    // A sale put aside and recalled, in a group of its own.
    m_saleMenu->addSeparator();
    m_saleMenu->addActions(m_form->parkingEntries());
    m_saleMenu->addSeparator();
    m_settingsAction = m_saleMenu->addAction(u"S&ettings..."_s);
    m_settingsAction->setObjectName(u"settingsAction"_s);
    m_settingsAction->setMenuRole(QAction::PreferencesRole);
    connect(m_reprintAction, &QAction::triggered, this, &RegisterWindow::reprintLast);
    connect(m_settingsAction, &QAction::triggered, this, &RegisterWindow::editSettings);

    // The day's takings: the client area answers their entries already; the menu shows them.
    m_takingsMenu = menuBar()->addMenu(u"&Takings"_s);
    m_takingsMenu->setObjectName(u"takingsMenu"_s);
    m_takingsMenu->addActions(m_form->takingsEntries());

    m_catalogueMenu = menuBar()->addMenu(u"&Catalogue"_s);
    m_catalogueMenu->setObjectName(u"catalogueMenu"_s);
    m_catalogueMenu->addActions(m_form->catalogueEntries());
}

void RegisterWindow::applySettings(const Settings::Texts& texts)
{
    const Settings::Checked checked =
        Settings::check(texts, QFileInfo(m_settingsPath).absolutePath());
    m_form->receipts().setSettings(checked);
    m_form->setQuantityRules(checked.values.quantityLimit, checked.values.emptyQuantityPostsOne);
    // The customer's displays are read from the file itself, as the tenders are.
    Displays::Rules displays = Displays::read(m_settingsPath);
    m_form->customerDisplays().setSettings(checked.values.header, checked.values.footer, displays);

    // The tenders are read from the file itself: the settings dialog does not set them.
    const Tenders::Rules rules = Tenders::read(m_settingsPath);
    m_form->setTenders(rules);
    m_saleMenu->insertActions(m_tenderSeparator, m_form->tenderEntries());
    m_tenderSeparator->setVisible(!m_form->tenderEntries().isEmpty());
    // So are the in-store barcodes.
    const Barcodes::Rules barcodes = Barcodes::read(m_settingsPath);
    m_form->setBarcodes(barcodes);
    if (const QStringList problems = rules.problems + barcodes.problems + displays.problems;
        !problems.isEmpty())
        MessageBox::error(this, u"These settings in kel.ini cannot be used; the register goes on "
                                "without them:\n"_s +
                                    problems.join(u'\n'));
}

void RegisterWindow::reprintLast()
{
    m_form->receipts().reprintLast();
}

void RegisterWindow::editSettings()
{
    const Settings::Read current = Settings::read(m_settingsPath);
    if (!current.error.isEmpty())
        MessageBox::error(this, current.error);
    SettingsDialog dialog(current.texts, QFileInfo(m_settingsPath).absolutePath(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (const auto written = Settings::write(m_settingsPath, dialog.result()); !written) {
        MessageBox::error(this, written.refusal().message +
                                    u"\n\nThe register goes on with the settings it had."_s);
        return;
    }
    applySettings(dialog.result());
}
