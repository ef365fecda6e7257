#include "register/registerwindow.h"

#include "register/frmmain.h"
#include "register/receiptprinting.h"
#include "settings/settingsdialog.h"
#include "toolkit/messagebox.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

RegisterWindow::RegisterWindow(QSqlDatabase store, const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent), m_form(new frmmain(std::move(store))), m_settingsPath(settingsPath)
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
    mnusale = menuBar()->addMenu(u"&Sale"_s);
    mnusale->setObjectName(u"mnusale"_s);
    mnureprint = mnusale->addAction(u"&Reprint last receipt"_s);
    mnureprint->setObjectName(u"mnureprint"_s);
    mnureprint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuopendrawer = mnusale->addAction(u"&Open drawer"_s);
    mnuopendrawer->setObjectName(u"mnuopendrawer"_s);
    mnusale->addSeparator();
    mnusettings = mnusale->addAction(u"S&ettings..."_s);
    mnusettings->setObjectName(u"mnusettings"_s);
    mnusettings->setMenuRole(QAction::PreferencesRole);
    connect(mnureprint, &QAction::triggered, this, &RegisterWindow::mnureprint_Click);
    connect(mnuopendrawer, &QAction::triggered, this, &RegisterWindow::mnuopendrawer_Click);
    connect(mnusettings, &QAction::triggered, this, &RegisterWindow::mnusettings_Click);

    // The day's takings: the client area answers their entries already; the menu shows them.
    mnutakingsmenu = menuBar()->addMenu(u"&Takings"_s);
    mnutakingsmenu->setObjectName(u"mnutakingsmenu"_s);
    mnutakingsmenu->addActions(m_form->takingsEntries());

    mnucatalogue = menuBar()->addMenu(u"&Catalogue"_s);
    mnucatalogue->setObjectName(u"mnucatalogue"_s);
    mnucatalogue->addActions(m_form->catalogueEntries());
}

void RegisterWindow::applySettings(const Settings::Texts& texts)
{
    const Settings::Checked checked =
        Settings::check(texts, QFileInfo(m_settingsPath).absolutePath());
    m_form->receipts().setSettings(checked);
    m_form->setQuantityRules(checked.values.quantityLimit, checked.values.emptyQuantityPostsOne);
}

void RegisterWindow::mnureprint_Click()
{
    m_form->receipts().reprintLast();
}

void RegisterWindow::mnuopendrawer_Click()
{
    m_form->receipts().openDrawer();
}

void RegisterWindow::mnusettings_Click()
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
