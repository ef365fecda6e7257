// kel-store check: the store's pages and the register's own rules, a line per fault.

#include "storetool.h"

#include "store/servercheck.h"
#include "store/storebackup.h"
#include "store/storecheck.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

int check(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const auto done = readArguments(parser, u"check"_s, arguments))
        return *done;
    const QStringList operands = parser.positionalArguments();
    if (operands.size() != 1)
        return usage(u"check takes STORE"_s);
    const QString& store = operands[0];
    const QString path = shownStore(store);
    const StoreCheck::Outcome faults =
        onServer(store) ? ServerCheck::check(store) : StoreCheck::checkFile(store);
    if (!faults)
        return fail(u"could not check %1: %2"_s.arg(path, faults.refusal().message));
    QTextStream out(stdout);
    for (const QString& fault : *faults)
        out << fault << '\n';
    out.flush();
    if (!onServer(store)) {
        if (const QString leftovers =
                StoreBackup::unfinishedRestoresText(StoreBackup::unfinishedRestores(store));
            !leftovers.isEmpty())
            QTextStream(stderr) << "kel-store: " << leftovers << Qt::endl;
    }
    if (faults->isEmpty()) {
        QTextStream(stderr) << "kel-store: " << path << ": no faults found" << Qt::endl;
        return 0;
    }
    const qsizetype count = faults->size();
    return fail(
        u"%1: %2 %3 found"_s.arg(path).arg(count).arg(count == 1 ? u"fault"_s : u"faults"_s));
}

} // namespace storetool
