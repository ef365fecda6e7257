#include "sale/logmove.h"

#include "store/connection.h"
#include "store/walcheckpoint.h"

#include <algorithm>

namespace sale {

LogMove::LogMove(QSqlDatabase store, QObject* parent)
    : QObject(parent), m_storeFile(StoreConnection::storeFile(store))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LogMove::tryMove);
    if (m_storeFile.isEmpty())
        return;
    // Without the moves the connection would do it itself; when it cannot be stopped, it does,
    // and nothing else changes.
    (void)StoreConnection::stopAutomaticCheckpoints(store);
    m_thread.setObjectName(QStringLiteral("kel-log-move"));
    m_mover = new QObject;
    m_mover->moveToThread(&m_thread);
    m_thread.start();
}

LogMove::~LogMove()
{
    m_timer.stop();
    if (!m_mover)
        return;
    // The connections of the move were opened on its thread and close there too; a move under
    // way finishes first (it waits for no other connection, so it is short).
    QMetaObject::invokeMethod(
        m_mover,
        [this] {
            delete m_checkpoint;
            m_checkpoint = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_mover;
}

void LogMove::afterWrite()
{
    if (!m_mover || ++m_writesSinceMove < writesBetweenMoves)
        return;
    afterPaidSale();
}

void LogMove::afterPaidSale()
{
    if (!m_mover)
        return;
    m_writesSinceMove = 0;
    m_pauseMs = firstPauseMs;
    m_timer.stop();
    if (m_running) {
        m_again = true;
        return;
    }
    // A timer of no time runs once the events already waiting are done: the window has shown
    // the paid sale by then, and the store is idle until the cashier's next action.
    m_timer.start(0);
}

void LogMove::tryMove()
{
    m_running = true;
    m_again = false;
    // Only the move's own thread touches the checkpoint and its connections.
    QMetaObject::invokeMethod(m_mover, [this] {
        if (!m_checkpoint)
            m_checkpoint = new WalCheckpoint(m_storeFile);
        const bool moved = m_checkpoint->run();
        const QThread* thread = QThread::currentThread();
        QMetaObject::invokeMethod(this, [this, moved, thread] { tried(moved, thread); });
    });
}

void LogMove::tried(bool moved, const QThread* thread)
{
    m_running = false;
    m_lastMoveThread = thread;
    if (m_again) {
        tryMove();
        return;
    }
    if (moved)
        return;
    // Another program still reads the store as it was before the sale. A program that reads
    // briefly has gone after a short pause; one that keeps reading is not asked every moment.
    m_timer.start(m_pauseMs);
    m_pauseMs = std::min(m_pauseMs * 2, longestPauseMs);
}

} // namespace sale
