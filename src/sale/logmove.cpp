#include "sale/logmove.h"

#include "store/connection.h"

#include <algorithm>

namespace sale {

LogMove::LogMove(QSqlDatabase store, QObject* parent) : QObject(parent), m_store(store)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LogMove::tryMove);
}

void LogMove::afterPaidSale()
{
    m_pauseMs = firstPauseMs;
    // A timer of no time runs once the events already waiting are done: the window has shown
    // the paid sale by then, and the cashier never waits for the move.
    m_timer.start(0);
}

void LogMove::tryMove()
{
    if (!m_store.isOpen() || StoreConnection::moveLogIntoStore(m_store))
        return;
    // Another program still reads the store as it was before the sale. A program that reads
    // briefly has gone after a short pause; one that keeps reading is not asked every moment.
    m_timer.start(m_pauseMs);
    m_pauseMs = std::min(m_pauseMs * 2, longestPauseMs);
}

} // namespace sale
