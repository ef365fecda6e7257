// kel-store migrate: a store file copied onto a server, in one checked transaction.

#include "storetool.h"

#include "store/storemigration.h"
#include "store/upgrade.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

int migrate(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const auto done = readArguments(parser, u"migrate"_s, arguments))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 2)
        return usage(u"migrate takes PATH URL"_s);
    const QString& path = operands[0];
    const QString& url = operands[1];
    if (onServer(path))
        return fail(u"migrate copies a store file onto a server: kel-store migrate PATH URL"_s);
    if (!onServer(url))
        return fail(
            u"%1 is not a server's URL: write it as postgresql://USER@HOST:PORT/DATABASE"_s.arg(
                url));
    const StoreMigration::Outcome migrated = StoreMigration::migrate(path, url);
    if (!migrated) {
        const kel::Refusal& refused = migrated.refusal();
        QTextStream err(stderr);
        err << "kel-store: nothing copied to " << shownStore(url) << ": " << refused.message
            << '\n';
        for (const QString& difference : refused.details)
            err << "  " << difference << '\n';
        err.flush();
        return 1;
    }
    QTextStream out(stdout);
    out << "copied " << path << " to " << shownStore(url);
    if (migrated->upgradedFrom >= 0)
        out << ", brought up to date on the way from store version " << migrated->upgradedFrom
            << " to " << StoreUpgrade::currentVersion();
    out << '\n';
    for (const StoreCopy::TableCount& count : migrated->copied)
        out << "  " << count.table.toString() << ": " << count.records
            << (count.records == 1 ? " record" : " records") << '\n';
    out << "every record read back from the server as the file holds it; the next sale number is "
        << migrated->nextNumber << Qt::endl;
    return 0;
}

} // namespace storetool
