#include "startup/modmain.h"

#include "core/programfolder.h"
#include "core/settings.h"
#include "register/registerwindow.h"
#include "store/connection.h"
#include "store/upgrade.h"
#include "toolkit/messagebox.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace modmain {

QString connectionText(const QString& programFolder)
{
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + programFolder +
           u"\\kel.mdb;Persist Security Info=False;Jet OLEDB:Database"_s;
}

namespace {

// A till's clock may be this far off the server's before the cashier is told.
constexpr qint64 tolerableClockOffsetMs = 60000;

// A store on the shop's server: opened as it is, never created or upgraded there; the settings
// stay in kel.ini beside the program.
std::unique_ptr<RegisterWindow> onServer(const QString& url, const QString& settingsPath)
{
    QSqlDatabase store = StoreConnection::getServer();
    if (const QSqlError error = StoreConnection::openServer(store, url); error.isValid()) {
        // The server's own words come in indented lines of their own; the cashier reads one.
        QStringList lines = error.databaseText().split(u'\n');
        for (QString& line : lines) {
            line = line.trimmed();
            if (!line.isEmpty() && !line.back().isPunct())
                line += u'.';
        }
        lines.removeAll(QString());
        const QString reason = lines.join(u' ');
        MessageBox::plain(nullptr, error.driverText() + u"."_s +
                                       (reason.isEmpty() ? QString() : u"\n\n"_s + reason) +
                                       u"\n\nThe register did not start."_s);
        return nullptr;
    }
    // The sales are filed by the server's clock; a till whose own clock is off shows and prints
    // other times than the reports, which the cashier is told once, and the register starts.
    qint64 offsetMs = 0;
    if (!StoreConnection::clockOffset(store, offsetMs).isValid() &&
        std::abs(offsetMs) > tolerableClockOffsetMs) {
        const qint64 minutes = (std::abs(offsetMs) + 30000) / 60000;
        MessageBox::information(
            nullptr,
            u"This till's clock is %1 minute(s) %2 the clock of the store's server. The register "
            "files its sales by the server's clock, so the reports are right; set this till's "
            "clock right so that its screen and receipts show the same times."_s.arg(minutes)
                .arg(offsetMs > 0 ? u"ahead of"_s : u"behind"_s));
    }
    auto window = std::make_unique<RegisterWindow>(store, settingsPath);
    window->show();
    return window;
}

} // namespace

std::unique_ptr<RegisterWindow> Main()
{
    const QString connection = connectionText(ProgramFolder::path());
    // kel.ini says whether the store is the file beside the program or on the shop's server.
    const QString settingsPath =
        Settings::pathBeside(StoreConnection::pathFromConnectionText(connection));
    if (const Settings::StorePlace place = Settings::storePlace(settingsPath); !place.url.isEmpty())
        return onServer(place.url, settingsPath);

    QSqlDatabase store = StoreConnection::get();
    if (const QSqlError error = StoreConnection::open(store, connection); error.isValid()) {
        // The file is there when another program holds it locked: the cashier must look for that
        // program, not for the file.
        MessageBox::plain(nullptr, StoreConnection::isLocked(error)
                                       ? u"The store kel.mdb is locked by another program. "
                                         "Close that program, then start the register again."_s
                                       : u"Could not find database"_s);
        return nullptr;
    }
    // A store made by an earlier version of the register is brought up to date before the first
    // sale, after a copy of it is kept beside it; one that cannot be is left as it was.
    const QString storePath = StoreConnection::pathFromConnectionText(connection);
    if (const QSqlError error = StoreUpgrade::bringUpToDate(store, storePath); error.isValid()) {
        MessageBox::plain(nullptr, u"The store kel.mdb could not be brought up to date, so the "
                                   "register did not start. The store is unchanged.\n\n"_s +
                                       error.text());
        return nullptr;
    }
    // The settings live beside the store, wherever the store is kept.
    auto window = std::make_unique<RegisterWindow>(store, Settings::pathBeside(storePath));
    window->show();
    return window;
}

} // namespace modmain
