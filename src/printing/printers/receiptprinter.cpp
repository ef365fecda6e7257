#include "printers/receiptprinter.h"

#include <QThread>

ReceiptPrinter::ReceiptPrinter(QObject* parent) : QObject(parent) {}

ReceiptPrinter::~ReceiptPrinter()
{
    if (!m_thread)
        return;
    // Queued behind every job, so the thread ends once they are done.
    QMetaObject::invokeMethod(
        m_worker, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

int ReceiptPrinter::print(printing::Job job)
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("kel printing"));
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        m_thread->start();
    }
    const int number = ++m_lastJob;
    QMetaObject::invokeMethod(
        m_worker,
        [this, number, job = std::move(job)] {
            const printing::Printed outcome = printing::run(job);
            // Posted to this object's thread; an outcome still on its way when this object goes
            // goes with it.
            QMetaObject::invokeMethod(
                this,
                [this, number, outcome] {
                    emit printed(number, outcome.failure, outcome.unconfirmed);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}
