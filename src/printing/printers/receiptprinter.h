#pragma once

#include "printers/printjob.h"

#include <QObject>

class QThread;

// The printing thread: receipts are printed there one after the other, in the order they were
// handed over, so that a printer that is slow, off or silent never holds up the window. The
// thread starts with the first receipt.
class ReceiptPrinter : public QObject
{
    Q_OBJECT

public:
    explicit ReceiptPrinter(QObject* parent = nullptr);
    // Waits until every receipt handed over has been printed or has failed (each wait of a job is
    // bounded by its timeout), so that a receipt given just before the register closes still
    // reaches its printer.
    ~ReceiptPrinter() override;

    // Queues the job; its outcome comes as printed() with the number this gives back.
    int print(printing::Job job);

signals:
    // failure: why the receipt was not printed, as printing::run gives it; empty when it was.
    // unconfirmed: it went to a printer that does not answer status requests.
    void printed(int job, const QString& failure, bool unconfirmed);

private:
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    int m_lastJob = 0;
};
