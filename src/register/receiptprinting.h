#pragma once

#include "core/settings.h"
#include "sale/receipt.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QWidget;
class ReceiptPrinter;

namespace printing {
struct Receipt;
}

// The register's receipts: the receipt of each paid sale and, when the cashier asks, a copy of
// the last one, made of the register's own texts and figures and handed to the printing thread.
// A receipt that could not be printed is one message to the cashier, with the reason. Nothing
// here can undo or hold up a sale: the sale is in the store before its receipt is asked for, and
// the window goes on at once.
class ReceiptPrinting : public QObject
{
    Q_OBJECT

public:
    // Messages are shown over `window`.
    ReceiptPrinting(QSqlDatabase store, QWidget* window);
    ~ReceiptPrinting() override;

    // What kel.ini says; until it is given, the defaults, which print nothing.
    void setSettings(const Settings::Checked& settings);
    const Settings::Checked& settings() const { return m_settings; }
    // The till the receipts name, for a shop whose tills share a server; none by default.
    void setTill(const QString& name) { m_till = name; }

    // A sale just paid, as the window shows it, and the moment of its payment.
    struct Payment
    {
        QString transid;
        QList<sale::ReceiptRow> lines;
        QString total;
        QString paid;
        QString change;
        QDateTime when;
    };

    // Prints the receipt of the sale and opens the drawer after it. Whatever goes wrong is told
    // once the handler that paid has run.
    void printPaid(const Payment& payment);

    // Prints the last paid sale of the store again, marked as a copy, without opening the
    // drawer.
    void reprintLast();

    // For tests that meet a printer which never answers; 0 brings back printing's own timeout.
    static void setTimeoutForTesting(int ms);

signals:
    // A receipt handed to the printing thread is done with: printed when failure is empty.
    void receiptDone(const QString& failure);

private:
    struct Sent
    {
        QString saleNumber;
        bool copy = false;
    };

    printing::Receipt receipt(const QString& transid, const QList<sale::ReceiptRow>& lines,
                              const QString& total, const QString& paid,
                              const QString& change) const;
    void send(const printing::Receipt& receipt);
    void printed(int job, const QString& failure);
    // The message for a receipt that was not printed.
    QString notPrinted(const QString& saleNumber, bool copy, const QString& reason) const;
    QString settingsReason() const;
    // Shown once the handler that asked for the receipt has returned.
    void tellLater(const QString& message);

    QSqlDatabase m_store;
    QWidget* m_window;
    Settings::Checked m_settings;
    QString m_till;
    ReceiptPrinter* m_printer = nullptr;
    QHash<int, Sent> m_sent;

    // The sale this register saw paid last, and when: a copy of it shows the time of its
    // payment, which the store does not hold.
    struct PaidHere
    {
        QString transid;
        QString date;
        QString time;
    };
    PaidHere m_paidHere;
};
