#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

namespace sale {

// After a paid sale, the store's log (kel.mdb-wal) goes into the store file, so that a copy of
// kel.mdb alone holds the sale. The move never waits for another program: while one reads an
// older state of the store, the part of the log it reads stays in the log, and the move is tried
// again at a later idle moment of the register, after a pause that grows with each try, until
// it is done. Each try runs on the thread of the register's window, between two of the
// cashier's actions, and takes only as long as the move itself.
class LogMove : public QObject
{
    Q_OBJECT

public:
    explicit LogMove(QSqlDatabase store, QObject* parent = nullptr);

    // Moves the log at the register's next idle moment, and again later until it is moved. A
    // move still pending starts over with the shortest pause.
    void afterPaidSale();

    // True while a move is still to be tried.
    bool pending() const { return m_timer.isActive(); }

    // The first pause after a move that could not be finished, and the longest.
    static constexpr int firstPauseMs = 100;
    static constexpr int longestPauseMs = 30000;

private:
    void tryMove();

    QSqlDatabase m_store;
    QTimer m_timer;
    int m_pauseMs = firstPauseMs;
};

} // namespace sale
