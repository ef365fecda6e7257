#include "store/logcheckpoint.h"

#include "store/ownconnection.h"
#include "store/sql.h"

#include <QSqlQuery>

LogCheckpoint::LogCheckpoint(QString storeFile) : m_storeFile(std::move(storeFile)) {}

LogCheckpoint::~LogCheckpoint()
{
    close();
}

bool LogCheckpoint::open()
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

void LogCheckpoint::letGo()
{
    if (m_holder && m_holder->db().isOpen()) {
        QSqlQuery end(m_holder->db());
        end.exec(sql::rollback);
    }
}

bool LogCheckpoint::move()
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
        if (checkpoint.exec(sql::sqlite::moveLog) && checkpoint.next()) {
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
        startLogOver();
    }
    return moved;
}

// A commit of nothing (the store's version number written unchanged) starts the log over here,
// and pays for the flush of its new header, rather than the register's next action. When the
// register writes just then, its next commit starts the log over itself.
void LogCheckpoint::startLogOver()
{
    QSqlQuery write(m_mover->db());
    if (!write.exec(sql::sqlite::beginWriting))
        return;
    if (write.exec(sql::sqlite::readVersion) && write.next()) {
        const int version = write.value(0).toInt();
        write.finish();
        if (write.exec(sql::sqlite::writeVersion(version)) && write.exec(sql::commit))
            return;
    }
    write.finish();
    write.exec(sql::rollback);
}

void LogCheckpoint::close()
{
    letGo();
    m_holder.reset();
    m_mover.reset();
}
