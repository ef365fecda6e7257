// kel-store restore: a backup put in place of a store file once it passes the check.

#include "storetool.h"

#include "store/storebackup.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

int restore(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const auto done = readArguments(parser, u"restore"_s, arguments))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 2)
        return usage(u"restore takes BACKUP PATH"_s);
    const QString& backupPath = operands[0];
    const QString& store = operands[1];
    // A server's store is never replaced under its tills: a backup goes onto a server as a
    // migration does, into an empty database.
    if (onServer(store))
        return fail(u"restore replaces a store file; a backup goes onto a server with kel-store "
                    "migrate BACKUP URL, into a database that kel-store init URL has just made"_s);
    if (onServer(backupPath))
        return fail(u"a backup is a store file; kel-store backup URL DEST makes one of a "
                    "server's store"_s);
    const StoreBackup::Outcome restored = StoreBackup::restore(backupPath, store);
    if (!restored)
        return failedCopy(u"%1 not restored"_s.arg(store), restored.refusal());
    QTextStream err(stderr);
    err << "kel-store: restored " << store << " from " << backupPath;
    if (!restored->replaced.isEmpty())
        err << "; the replaced store is kept as " << restored->replaced;
    err << Qt::endl;
    warnOfBookkeeping(*restored);
    return 0;
}

} // namespace storetool
