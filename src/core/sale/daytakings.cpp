#include "sale/daytakings.h"
#include "sale/storefacts.h"

#include "values/clock.h"

#include "store/zbackups.h"

#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace sale {

DayBackup::DayBackup(const QString& storePath, qint64 znumber, const QDateTime& now)
    : m_storePath(storePath), m_znumber(znumber), m_now(now),
      m_written(std::make_shared<std::optional<DayBackupWritten>>())
{
    // A timer of no time runs once the events already waiting are done: the window has shown
    // the closed day by then.
    QTimer::singleShot(0, this, &DayBackup::start);
}

void DayBackup::start()
{
    if (m_started)
        return;
    m_started = true;
    m_thread = QThread::create([written = m_written, storePath = m_storePath, znumber = m_znumber,
                                now = m_now] {
        const StoreBackup::Outcome backup = ZBackups::write(storePath, znumber, now);
        *written = backup ? DayBackupWritten(backup->warnings) : DayBackupWritten(backup.refusal());
    });
    connect(m_thread, &QThread::finished, this, [this] {
        // Unless wait() had it already.
        if (!m_thread)
            return;
        m_thread->deleteLater();
        m_thread = nullptr;
        emit finished();
    });
    m_thread->start();
}

DayBackup::~DayBackup()
{
    wait();
}

QString DayBackup::folder() const
{
    return ZBackups::folderOf(m_storePath);
}

bool DayBackup::writing() const
{
    return !m_started || m_thread != nullptr;
}

void DayBackup::wait()
{
    start();
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

std::optional<DayBackupWritten> DayBackup::written() const
{
    // The backup's thread writes the result; it is read only once that thread is done.
    if (writing())
        return std::nullopt;
    return *m_written;
}

DayTakings::DayTakings(QSqlDatabase store)
    : m_store(std::move(store)), m_storePath(storeNamed(m_store))
{
}

Outcome<Takings> DayTakings::takingsSoFar() const
{
    return takingsOfSession(m_store);
}

Outcome<Done> DayTakings::setOpeningFloat(const QString& amount) const
{
    return sale::setOpeningFloat(m_store, amount);
}

Outcome<ClosedDay> DayTakings::closeDay(const QString& cashCounted,
                                        std::optional<qint64> shownSession) const
{
    Outcome<Takings> closed = sale::closeDay(m_store, cashCounted, shownSession);
    if (!closed)
        return closed.refusal();
    return ClosedDay{closed.value(),
                     std::make_shared<DayBackup>(m_storePath, *closed->znumber, Clock::now())};
}

} // namespace sale
