#include "sale/startup.h"

#include "values/clock.h"
#include "values/settings.h"

#include "store/connection.h"
#include "store/engine.h"
#include "store/storebackup.h"
#include "store/storelocation.h"
#include "store/upgrade.h"
#include "store/zbackups.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace sale {

namespace {

using Kind = Start::Message::Kind;

// A till's clock may be this far off the server's before the cashier is told.
constexpr qint64 tolerableClockOffsetMs = 60000;

// A store on the shop's server: opened as it is, never created or upgraded there; the settings
// stay in kel.ini beside the program.
Start onServer(const StoreLocation& location, const QString& settingsPath)
{
    Start start{std::nullopt, settingsPath, {}};
    QSqlDatabase store = StoreConnection::get(location);
    if (const QSqlError error = StoreConnection::open(store, location); error.isValid()) {
        // The server's own words come in indented lines of their own; the cashier reads one.
        QStringList lines = error.databaseText().split(u'\n');
        for (QString& line : lines) {
            line = line.trimmed();
            if (!line.isEmpty() && !line.back().isPunct())
                line += u'.';
        }
        lines.removeAll(QString());
        const QString reason = lines.join(u' ');
        start.messages.append(
            {Kind::Plain, error.driverText() + u"."_s +
                              (reason.isEmpty() ? QString() : u"\n\n"_s + reason) +
                              u"\n\nThe register did not start."_s});
        return start;
    }
    // The sales are filed by the server's clock; a till whose own clock is off shows and prints
    // other times than the reports, which the cashier is told once, and the register starts.
    qint64 offsetMs = 0;
    if (!StoreConnection::clockOffset(store, offsetMs).isValid() &&
        std::abs(offsetMs) > tolerableClockOffsetMs) {
        const qint64 minutes = (std::abs(offsetMs) + 30000) / 60000;
        start.messages.append(
            {Kind::Information,
             u"This till's clock is %1 minute(s) %2 the clock of the store's server. The register "
             "files its sales by the server's clock, so the reports are right; set this till's "
             "clock right so that its screen and receipts show the same times."_s.arg(minutes)
                 .arg(offsetMs > 0 ? u"ahead of"_s : u"behind"_s)});
    }
    start.shop.emplace(store);
    return start;
}

// Why the store file beside the program did not open. The file is there when another program
// holds it locked, or when the register may not write where it must: the cashier must look for
// that program, or have the folder or the file opened to the register, not look for the file.
QString notOpenedText(const QSqlError& error, const StoreLocation& location)
{
    const QString storePath = location.path();
    if (location.engine().isLocked(error))
        return sale::lockedByAnotherProgram() + u", then start the register again."_s;
    const QFileInfo store(storePath);
    switch (StoreConnection::unwritablePartOf(storePath)) {
    case StoreConnection::Unwritable::Folder:
        return u"The register cannot write into the folder %1, where the store kel.mdb is. It "
               "needs to write there: while it runs, it keeps the store's log kel.mdb-wal and its "
               "index kel.mdb-shm beside kel.mdb. Let the register write into that folder, then "
               "start it again."_s.arg(QDir::toNativeSeparators(store.absolutePath()));
    case StoreConnection::Unwritable::File:
        return u"The register cannot write to the store %1: the file is read-only to it. Let the "
               "register write to kel.mdb, then start it again."_s.arg(
                   QDir::toNativeSeparators(store.absoluteFilePath()));
    case StoreConnection::Unwritable::Disk:
        return u"The disk that holds the folder %1, where the store kel.mdb is, is full. The "
               "register needs room there for the store's log kel.mdb-wal and its index "
               "kel.mdb-shm. Make room on that disk, then start the register again."_s.arg(
                   QDir::toNativeSeparators(store.absolutePath()));
    case StoreConnection::Unwritable::Nothing:
        break;
    }
    return u"Could not find database"_s;
}

} // namespace

Start startRegister(const QString& connection)
{
    const StoreLocation file = StoreLocation::fromConnectionText(connection);
    const QString storePath = file.path();
    // kel.ini says whether the store is the file beside the program or on the shop's server.
    const QString settingsPath = Settings::pathBeside(storePath);
    if (const Settings::StorePlace place = Settings::storePlace(settingsPath); !place.url.isEmpty())
        return onServer(StoreLocation::server(place.url), settingsPath);

    Start start{std::nullopt, settingsPath, {}};
    QSqlDatabase store = StoreConnection::get(file);
    if (const QSqlError error = StoreConnection::open(store, file); error.isValid()) {
        start.messages.append({Kind::Plain, notOpenedText(error, file)});
        return start;
    }
    // A store made by an earlier version of the register is brought up to date before the first
    // sale, after a copy of it is kept beside it; one that cannot be is left as it was.
    if (const QSqlError error = StoreUpgrade::bringUpToDate(store, storePath); error.isValid()) {
        start.messages.append({Kind::Plain, u"The store kel.mdb could not be brought up to date, "
                                            "so the register did not start. The store is "
                                            "unchanged.\n\n"_s +
                                                error.text()});
        return start;
    }
    // What a crash left undone is told before the first sale: a restore that did not finish, and
    // the backup of a Z report closed just before it, which is written now.
    if (const QString leftovers =
            StoreBackup::unfinishedRestoresText(StoreBackup::unfinishedRestores(storePath));
        !leftovers.isEmpty())
        start.messages.append({Kind::Information, leftovers});
    if (const ZBackups::Step written = ZBackups::writeMissing(store, storePath, Clock::now());
        !written)
        start.messages.append({Kind::Error, u"The backup of the last Z report was missing and "
                                            "could not be written: "_s +
                                                written.refusal().message});
    start.shop.emplace(store);
    return start;
}

} // namespace sale
