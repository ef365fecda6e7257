#pragma once

#include "sale/outcome.h"
#include "sale/takings.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QThread;

namespace sale {

// What became of the checked backup of the store that a close of the day writes: the records
// whose bookkeeping is odd, kept in the backup as the store holds them; or the refusal that says
// why no backup was written.
using DayBackupWritten = Outcome<QStringList>;

// The checked backup of a closed day, written on a thread of its own with a connection of its
// own, while the window shows the closed day: a large store takes seconds to copy and check. It
// starts once the events waiting are done, or when it is waited for.
class DayBackup : public QObject
{
    Q_OBJECT

public:
    DayBackup(const QString& storePath, qint64 znumber, const QDateTime& now);
    // Waits for the backup to be written.
    ~DayBackup() override;

    qint64 znumber() const { return m_znumber; }
    // The folder the backups of the store go into.
    QString folder() const;
    // Whether the backup is still being written.
    bool writing() const;
    // Waits until it is written.
    void wait();
    // What became of it, once it is written.
    std::optional<DayBackupWritten> written() const;

signals:
    // The backup is written, or could not be: written() says which.
    void finished();

private:
    void start();

    QString m_storePath;
    qint64 m_znumber = 0;
    QDateTime m_now;
    bool m_started = false;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::optional<DayBackupWritten>> m_written;
};

// A closed day: its figures as they were closed, and its backup, being written.
struct ClosedDay
{
    Takings takings;
    std::shared_ptr<DayBackup> backup;
};

// The day's takings of one store, for the takings windows and the register's menu: the figures
// so far, the opening float and the close of the day, which writes the day's backup itself.
class DayTakings
{
public:
    explicit DayTakings(QSqlDatabase store);

    // The figures of the open session.
    Outcome<Takings> takingsSoFar() const;
    Outcome<Done> setOpeningFloat(const QString& amount) const;
    // Closes the day as closeDay() in sale/takings.h does, then starts writing its checked
    // backup. The day stays closed whatever becomes of the backup.
    Outcome<ClosedDay> closeDay(const QString& cashCounted,
                                std::optional<qint64> shownSession = {}) const;

private:
    QSqlDatabase m_store;
    // The store file the connection has open, or the URL of the server's store.
    QString m_storePath;
};

} // namespace sale
