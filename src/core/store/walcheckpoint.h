#pragma once

#include <QString>

#include <memory>

class OwnConnection;

// WAL checkpoints of a store file: each moves what the store's write-ahead log (kel.mdb-wal)
// holds into the file, on connections of its own, so that the file alone holds every saved
// action. Made, used and destroyed on one thread, which need not be the thread of the register's
// own connection.
//
// The move flushes the log and the file, and waits for no other connection: what another
// program still reads stays in the log, and the move is not done. Once the whole log is in the
// file, the next commit would start the log over from its beginning, and a log started over
// costs that commit one more flush (the log's new header goes to the disk first). So after a
// move the log is kept as it is, its frames written over by nothing, by a read of the store
// held open until the next move: the register's commits go on at the log's end with one flush
// each. Once the log is longer than restartFrames, the read is let go after the move and the
// move starts the log over itself, paying for its header, well before the register's own
// connection would move the log on the cashier's time (at 1000 frames).
class WalCheckpoint
{
public:
    explicit WalCheckpoint(QString storeFile);
    ~WalCheckpoint();
    WalCheckpoint(const WalCheckpoint&) = delete;
    WalCheckpoint& operator=(const WalCheckpoint&) = delete;

    // Runs a checkpoint: moves the log into the file as far as it can at once. True when the file
    // alone holds every saved action now; false when another program still reads an older state of
    // the store, or the store could not be read, so part of the log stays in it until a later move.
    [[nodiscard]] bool run();

    // Lets go of the store: the read held open and both connections.
    void close();

    static constexpr long long restartFrames = 500;

private:
    bool open();
    void letGo();
    void restartLog();

    QString m_storeFile;
    std::unique_ptr<OwnConnection> m_mover;
    std::unique_ptr<OwnConnection> m_holder;
};
