#pragma once

#include "customer/customerdisplay.h"
#include "sale/receiptrows.h"
#include "sale/sale.h"
#include "values/displays.h"
#include "values/tenders.h"

#include <QObject>
#include <QStringList>

#include <memory>

class CustomerWindow;
class PaidReceipts;
class PoleDisplay;

// The displays turned to the customer, as kel.ini sets them: the customer's window on a screen
// of its own, a pole display on a serial port, or neither. The register tells them of each step
// of a sale in one call; none of them ever makes it wait. A pole display that fails is told to
// the cashier once, with the receipts' failures, when the register is at rest.
class CustomerDisplays : public QObject
{
    Q_OBJECT

public:
    CustomerDisplays(PaidReceipts& receipts, QObject* parent = nullptr);
    ~CustomerDisplays() override;

    // The shop's name and welcome from the receipt's header and footer, and the displays.
    void setSettings(const QStringList& header, const QStringList& footer,
                     const Displays::Rules& rules);

    // The steps of a sale.
    void linesShown(const QList<sale::ReceiptRow>& lines, const QString& total);
    void paid(const QString& total, const QString& paid, const Tenders::Rules& rules,
              const QList<sale::TenderAmount>& tenders, const QString& change);
    void idle();

    const CustomerDisplay& display() const { return m_display; }
    // The customer's window, while one is shown.
    CustomerWindow* window() const { return m_window.get(); }
    // The pole display, while one is set.
    PoleDisplay* pole() const { return m_pole; }

private:
    void showOnPole();
    void poleFailed(const QString& reason);

    PaidReceipts& m_receipts;
    CustomerDisplay m_display;
    std::unique_ptr<CustomerWindow> m_window;
    PoleDisplay* m_pole = nullptr;
    // The cashier was told the pole display is gone: told again only once it showed texts again.
    bool m_poleTold = false;
};
