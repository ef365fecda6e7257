// A migration that test_servertool kills half-way: it copies a store file onto a server as
// kel-store migrate does, and once it has written KILLAFTER sale lines, before the commit, it
// prints "written" and waits for the test to kill it.
//
//   migrate_child STORE URL KILLAFTER
//
// Exit codes: 0 copied (it was never killed), 2 usage, 4 the migration was refused (the reason
// on stdout).

#include "store/schema.h"
#include "store/storemigration.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 3)
        return 2;
    const qint64 killAfter = args[2].toLongLong();
    const StoreMigration::Outcome outcome =
        StoreMigration::migrate(args[0], args[1], [killAfter](QStringView table, qint64 written) {
            if (table != schema::table::tbltrans2 || written < killAfter)
                return;
            std::fputs("written\n", stdout);
            std::fflush(stdout);
            // The test kills the program here, with the records written and not committed.
            for (;;)
                QThread::sleep(1);
        });
    if (!outcome.ok()) {
        std::fputs(qPrintable(outcome.refusal().message + u'\n'), stdout);
        return 4;
    }
    return 0;
}
