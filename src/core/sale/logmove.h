#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QThread>
#include <QTimer>

class WalCheckpoint;

namespace sale {

// After a paid sale, the store's log (kel.mdb-wal) goes into the store file, so that a copy of
// kel.mdb alone holds the sale. The move runs on a thread of its own, with connections of its
// own to the store file, and the window's thread only starts it and hears when it is done: the
// cashier's next action never waits for the move's flushes to the disk. The move never waits for
// another program: while one reads an older state of the store, the part of the log it reads
// stays in the log, and the move is tried again after a pause that grows with each try, until it
// is done. A store on a server keeps its own log, and nothing is moved.
class LogMove : public QObject
{
    Q_OBJECT

public:
    explicit LogMove(QSqlDatabase store, QObject* parent = nullptr);
    // Waits for a move under way to finish and lets go of the store file, before the register's
    // own connection to it closes.
    ~LogMove() override;

    // Moves the log as soon as the window has shown the paid sale, and again later until it is
    // moved. A move still pending starts over with the shortest pause.
    void afterPaidSale();
    // Counts a write of an action that paid no sale; after writesBetweenMoves of them the log is
    // moved as after a paid sale, so that a long sale or a day of corrections never leaves the
    // log to grow (the register's connection moves none of it itself).
    void afterWrite();
    // Moves the log soon after a write of many records (a catalogue import), as after a paid sale.
    void afterLargeWrite() { afterPaidSale(); }

    static constexpr int writesBetweenMoves = 100;

    // True while a move is under way or still to be tried.
    bool pending() const { return m_running || m_timer.isActive(); }

    // The thread the last finished move ran on; none before the first one.
    const QThread* lastMoveThread() const { return m_lastMoveThread; }

    // The first pause after a move that could not be finished, and the longest.
    static constexpr int firstPauseMs = 100;
    static constexpr int longestPauseMs = 30000;

private:
    void tryMove();
    void tried(bool moved, const QThread* thread);

    QString m_storeFile;
    QThread m_thread;
    // Lives on m_thread, and the move with it.
    QObject* m_mover = nullptr;
    WalCheckpoint* m_checkpoint = nullptr;
    QTimer m_timer;
    int m_pauseMs = firstPauseMs;
    bool m_running = false;
    // A sale was paid while a move was under way: what it wrote may be after what that move saw.
    bool m_again = false;
    int m_writesSinceMove = 0;
    const QThread* m_lastMoveThread = nullptr;
};

} // namespace sale
