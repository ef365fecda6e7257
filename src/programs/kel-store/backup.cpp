// kel-store backup: a checked copy of the store in a new file, while the register sells; and
// what backup and restore say of the copies they make.

#include "storetool.h"

#include "store/storebackup.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

// The first faults say what is wrong; `check` lists them all.
namespace {

constexpr qsizetype faultsShown = 20;

} // namespace

int failedCopy(const QString& what, const kel::Refusal& refused)
{
    QTextStream err(stderr);
    err << "kel-store: " << what << ": " << refused.message << '\n';
    for (const QString& fault : refused.details.mid(0, faultsShown))
        err << "  " << fault << '\n';
    if (refused.details.size() > faultsShown)
        err << "  ... and " << refused.details.size() - faultsShown
            << " more; kel-store check lists them all\n";
    err.flush();
    return 1;
}

// The faults of the register's bookkeeping that a written copy keeps as the store holds them.
void warnOfBookkeeping(const StoreBackup::Copy& copy)
{
    if (copy.warnings.isEmpty())
        return;
    QTextStream err(stderr);
    const qsizetype count = copy.warnings.size();
    err << "kel-store: warning: the copy is sound and complete, but the check found " << count
        << (count == 1 ? " fault" : " faults")
        << " in the register's bookkeeping, kept in the copy as the store holds "
        << (count == 1 ? "it" : "them") << ":\n";
    for (const QString& fault : copy.warnings.mid(0, faultsShown))
        err << "  " << fault << '\n';
    if (count > faultsShown)
        err << "  ... and " << count - faultsShown << " more; kel-store check lists them all\n";
    err.flush();
}

int backup(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const auto done = readArguments(parser, u"backup"_s, arguments))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 2)
        return usage(u"backup takes STORE DEST"_s);
    const QString& store = operands[0];
    const QString& dest = operands[1];
    if (onServer(dest))
        return fail(u"a backup is a new store file; a store goes onto a server with kel-store "
                    "init URL and kel-store migrate PATH URL"_s);
    const StoreBackup::Outcome copy =
        onServer(store) ? StoreBackup::backupServer(store, dest) : StoreBackup::backup(store, dest);
    if (!copy)
        return failedCopy(u"no backup of %1 written"_s.arg(shownStore(store)), copy.refusal());
    if (copy->warnings.isEmpty())
        QTextStream(stderr) << "kel-store: backed up " << shownStore(store) << " to " << dest
                            << ", and the copy passed its check" << Qt::endl;
    else
        QTextStream(stderr) << "kel-store: backed up " << shownStore(store) << " to " << dest
                            << Qt::endl;
    warnOfBookkeeping(*copy);
    return 0;
}

} // namespace storetool
