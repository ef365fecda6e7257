#include "store/walcheckpoint.h"

#include "store/engine.h"
#include "store/ownconnection.h"
#include "store/sql.h"
#include "store/writetransaction.h"

#include <QSqlQuery>

WalCheckpoint::WalCheckpoint(QString storeFile) : m_storeFile(std::move(storeFile)) {}

WalCheckpoint::~WalCheckpoint()
{
    close();
}

bool WalCheckpoint::open()
{
    if (m_mover && m_mover->db().isOpen())
        return true;
    close();
    // No wait for a lock: a move that meets another connection leaves the rest for later.
    m_mover = std::make_unique<OwnConnection>();
    m_holder = std::make_unique<OwnConnection>();
    if (m_mover->open(m_storeFile, 0).isValid() || m_holder->open(m_storeFile, 0).isValid()) {
        close();
        return false;
    }
    return true;
}

void WalCheckpoint::letGo()
{
    if (m_holder && m_holder->db().isOpen()) {
        QSqlQuery end(m_holder->db());
        end.exec(sql::rollback);
    }
}

bool WalCheckpoint::run()
{
    if (!open())
        return false;
    // The read held since the last move goes, and a new one takes the log as it is now, with the
    // commits since: it keeps the next commit from starting the log over.
    letGo();
    {
        QSqlQuery read(m_holder->db());
        if (!read.exec(sql::sqlite::beginReading) || !read.exec(sql::sqlite::readVersion) ||
            !read.next()) {
            read.finish();
            letGo();
        }
    }
    bool moved = false;
    long long logFrames = 0;
    {
        // Its row says whether it got through ("busy" is 0) and how much of the log it moved.
        QSqlQuery checkpoint(m_mover->db());
        if (checkpoint.exec(sql::sqlite::walCheckpoint) && checkpoint.next()) {
            const long long busy = checkpoint.value(0).toLongLong();
            logFrames = checkpoint.value(1).toLongLong();
            const long long movedFrames = checkpoint.value(2).toLongLong();
            moved = busy == 0 && movedFrames == logFrames;
        }
    }
    if (!moved) {
        letGo();
    } else if (logFrames > restartFrames) {
        letGo();
        restartLog();
    }
    return moved;
}

// A commit of nothing (the store's version number written unchanged) starts the log over here,
// and pays for the flush of its new header, rather than the register's next action. When the
// register writes just then, its next commit starts the log over itself.
void WalCheckpoint::restartLog()
{
    QSqlDatabase db = m_mover->db();
    const StoreEngine& engine = StoreEngine::of(db);
    // A restart that fails (another connection writes) leaves the log to the next commit.
    static_cast<void>(WriteTransaction::run(db, [&] {
        int version = 0;
        if (const QSqlError error = engine.readVersion(db, version); error.isValid())
            return error;
        return engine.writeVersion(db, version);
    }));
}

void WalCheckpoint::close()
{
    letGo();
    m_holder.reset();
    m_mover.reset();
}
