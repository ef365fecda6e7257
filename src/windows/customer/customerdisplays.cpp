#include "customer/customerdisplays.h"

#include "customer/customerwindow.h"
#include "printers/poledisplay.h"
#include "register/paidreceipts.h"
#include "values/conversions.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

CustomerDisplays::CustomerDisplays(PaidReceipts& receipts, QObject* parent)
    : QObject(parent), m_receipts(receipts)
{
    connect(&m_display, &CustomerDisplay::changed, this, &CustomerDisplays::showOnPole);
}

CustomerDisplays::~CustomerDisplays() = default;

void CustomerDisplays::setSettings(const QStringList& header, const QStringList& footer,
                                   const Displays::Rules& rules)
{
    delete m_pole;
    m_pole = nullptr;
    m_poleTold = false;
    if (!rules.pole.isEmpty()) {
        m_pole = new PoleDisplay(rules.pole, rules.poleBaud, this);
        connect(m_pole, &PoleDisplay::failed, this, &CustomerDisplays::poleFailed);
        connect(m_pole, &PoleDisplay::shown, this, [this] { m_poleTold = false; });
    }

    // Screens are counted from 1 as the system's settings show them; a computer with fewer
    // screens than kel.ini names (the customer's screen unplugged) shows no window.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = rules.screen >= 2 && rules.screen <= screens.size()
                          ? screens.at(rules.screen - 1)
                          : nullptr;
    if (!screen) {
        m_window.reset();
    } else {
        if (!m_window)
            m_window = std::make_unique<CustomerWindow>(m_display);
        m_window->setScreen(screen);
        m_window->setGeometry(screen->geometry());
        m_window->showFullScreen();
    }
    // Shows the new texts on the displays just made.
    m_display.setShop(header, footer);
}

void CustomerDisplays::linesShown(const QList<sale::ReceiptRow>& lines, const QString& total)
{
    m_display.showLines(lines, total);
}

void CustomerDisplays::paid(const QString& total, const QString& paid, const Tenders::Rules& rules,
                            const QList<sale::TenderAmount>& tenders, const QString& change)
{
    QList<CustomerDisplay::Tendered> tendered;
    for (const sale::TenderAmount& tender : tenders)
        tendered.append({rules.nameOf(tender.tender), tender.amount});
    // Cash alone: what the customer handed over.
    if (tendered.isEmpty())
        tendered.append({Tenders::cash().name, conversions::amountFormat(paid)});
    m_display.showPaid(total, tendered, change);
}

void CustomerDisplays::idle()
{
    m_display.showIdle();
}

void CustomerDisplays::showOnPole()
{
    if (!m_pole)
        return;
    const std::array<QString, 2> lines = m_display.poleLines();
    m_pole->show(lines[0], lines[1]);
}

void CustomerDisplays::poleFailed(const QString& reason)
{
    // Every text after the first failure fails the same way: one message says it.
    if (std::exchange(m_poleTold, true))
        return;
    m_receipts.tellAtRest(reason + u". The register goes on without it; the customer sees it "
                                   "again once it is plugged in."_s);
}
