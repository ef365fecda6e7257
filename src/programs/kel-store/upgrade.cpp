// kel-store upgrade: a server's store brought up to this register's version, in one transaction.

#include "storetool.h"

#include "store/storelocation.h"
#include "store/upgrade.h"

#include <QCommandLineParser>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace storetool {

int upgrade(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const auto done = readArguments(parser, u"upgrade"_s, arguments))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return usage(u"upgrade takes one URL"_s);
    const QString& url = operands.first();
    // A store file is brought up to date by the register that starts on it, after a copy of it
    // as it stood; the tills of a server are brought up together, by this command.
    if (!onServer(url))
        return fail(u"%1 is a store file: the register brings a store file up to date itself "
                    "when it starts on it, keeping a copy of it as it was beside it; upgrade is "
                    "for a store on a server, named by its URL "
                    "postgresql://USER@HOST:PORT/DATABASE"_s.arg(url));
    const StoreLocation location = StoreLocation::server(url);
    int from = 0;
    if (const QSqlError error = StoreUpgrade::bringServerUpToDate(location, from); error.isValid())
        return fail(u"nothing changed on %1: %2 (%3)"_s.arg(location.shown(), error.driverText(),
                                                            error.databaseText().trimmed()));
    const int current = StoreUpgrade::currentVersion();
    QTextStream out(stdout);
    if (from == current)
        out << "the store on " << location.shown() << " is up to date: store version " << current
            << Qt::endl;
    else
        out << "brought the store on " << location.shown() << " up to date, from store version "
            << from << " to " << current << Qt::endl;
    return exitDone;
}

} // namespace storetool
