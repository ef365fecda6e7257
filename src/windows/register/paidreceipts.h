#pragma once

#include "sale/money.h"
#include "sale/receiptrows.h"
#include "sale/register.h"
#include "sale/takings.h"
#include "values/settings.h"
#include "values/tenders.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;
class ReceiptPrinter;

namespace printing {
struct Job;
struct Receipt;
struct ReceiptTender;
} // namespace printing

// The register's receipts: the receipt of each paid sale and, when the cashier asks, a copy of
// the last one, made of the register's own texts and figures and handed to the printing thread.
// A receipt that could not be printed is one message to the cashier, with the reason, told when
// it takes no key or scan meant for something else. Nothing here can undo or hold up a sale: the
// sale is in the store before its receipt is asked for, and the window goes on at once.
class PaidReceipts : public QObject
{
    Q_OBJECT

public:
    // Messages are shown over `window`.
    PaidReceipts(sale::Register shop, QWidget* window);
    ~PaidReceipts() override;

    // What kel.ini says; until it is given, the defaults, which print nothing.
    void setSettings(const Settings::Checked& settings);
    const Settings::Checked& settings() const { return m_settings; }
    // The till the receipts name, for a shop whose tills share a server; none by default.
    void setTill(const QString& name) { m_till = name; }
    // The tenders the shop takes, whose names the receipts print.
    void setTenders(const Tenders::Rules& rules) { m_tenders = rules; }

    // A sale just paid, as the window shows it, and the moment the store filed its payment under
    // (or, for a sale opened before the store kept times, the moment the register saw it paid).
    struct Payment
    {
        QString transid;
        QList<sale::ReceiptRow> lines;
        QString total;
        QString paid;
        QString change;
        QDateTime when;
        // Each tender and its amount for a sale not paid in cash alone (the receipt lists them
        // in place of the amount paid); empty for cash alone.
        QList<sale::TenderAmount> tenders = {};
        // The drawer opens after the receipt: not for a sale paid by card alone.
        bool drawer = true;
    };

    // Prints the receipt of the sale and opens the drawer after it. Whatever goes wrong is told
    // once the handler that paid has run.
    void printPaid(const Payment& payment);

    // Prints the receipt of a refund, headed REFUND with the sale it takes back from, and opens
    // the drawer after it when `drawer` says so (cash goes back from it).
    void printRefund(const sale::Refunded& refunded, bool drawer);

    // Prints the slip of a no sale, a paid in or a paid out where a printer is set, and opens the
    // drawer after it where one is set. Whatever goes wrong is told as for a receipt.
    void printSlip(const sale::DrawerMoved& moved);

    // Whether a sale is being rung up. A receipt that fails meanwhile is told once it is paid
    // (or no longer open), so that the message takes no key or scan of the sale.
    void setSaleOpen(bool open);

    // Prints the last paid sale of the store again, without opening the drawer: marked as a
    // copy once its receipt went out, and as the original when this register could not print
    // that (the printer was off, out of paper), so that the customer gets the receipt itself.
    void reprintLast();

    // Whether the register opens a cash drawer: one on the pin kel.ini names, through an escpos:
    // receipt printer.
    bool hasDrawer() const;

    // Prints the report of the takings on the receipt printer, once and without opening the
    // drawer. `told` hears what became of it, in a sentence for the cashier (printed, or why
    // not), as long as `context` lives; a failure heard of after it has gone is told as a
    // message, as for a receipt.
    void printReport(const sale::Takings& takings, QObject* context,
                     std::function<void(const QString&)> told);

    // A failure of another device at the counter (the customer's pole display), told with the
    // receipts' failures once the register is at rest.
    void tellAtRest(const QString& message);

    // For tests that meet a printer which never answers; 0 brings back printing's own timeout.
    static void setTimeoutForTesting(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A receipt or report handed to the printing thread is done with: printed when failure is
    // empty.
    void receiptDone(const QString& failure);

private:
    struct Sent
    {
        QString saleNumber;
        bool copy = false;
        bool drawer = false;
        // For a report: its name in a message, and who hears what became of it.
        QString report;
        QPointer<QObject> context;
        std::function<void(const QString&)> told;
        QString printedText;
    };

    printing::Receipt receipt(const QString& transid, const QList<sale::ReceiptRow>& lines,
                              const QString& total, const QString& paid,
                              const QString& change) const;
    // The tenders as the receipt names them.
    QList<printing::ReceiptTender> receiptTenders(const QList<sale::TenderAmount>& tenders) const;
    void send(const printing::Receipt& receipt, bool drawer = true);
    // The drawer pulse alone, after a slip.
    void sendDrawerPulse();
    void send(printing::Job job, Sent sent);
    void printed(int job, const QString& failure, bool unconfirmed);
    // A receipt that was not printed, and why.
    struct Failure
    {
        QString saleNumber;
        bool copy = false;
        QString reason;
        // The report's name, for a report of the takings.
        QString report;
        // The drawer command, for the cash drawer opened by hand.
        bool drawer = false;
    };
    // What a message calls what was sent: "The receipt of sale 3", "Z report 2".
    static QString named(const Sent& sent);
    QString notPrinted(const Failure& failure) const;
    QString settingsReason() const;
    static void setPaymentTime(printing::Receipt& receipt, const QDateTime& paidAt);
    // Neither a sale being rung up nor a dialog or menu of the register open: a message can come
    // up without taking a key or a scan meant for something else.
    bool atRest() const;
    // Keeps the failure to be told once the register is at rest.
    void hold(const Failure& failure);
    void tellWhenAtRest();
    void tellHeld();

    sale::Register m_register;
    QWidget* m_window;
    Settings::Checked m_settings;
    QString m_till;
    Tenders::Rules m_tenders;
    ReceiptPrinter* m_printer = nullptr;
    QHash<int, Sent> m_sent;
    QList<Failure> m_held;
    bool m_saleOpen = false;
    // The sale paid last at this register.
    QString m_lastPaid;
    // The sales paid at this register whose receipt did not go out: Reprint prints their
    // original, not a copy.
    QSet<QString> m_originalNotPrinted;
    // Told already that the printer does not answer status requests; told again only for
    // another printer.
    bool m_unansweredTold = false;
    // Said once the register is at rest, after any failure: information, not an error.
    QStringList m_heldNotices;
    // The failures of other devices, told as errors with the receipts'.
    QStringList m_heldErrors;
};
