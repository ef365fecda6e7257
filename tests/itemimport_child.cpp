// An import that test_items kills half-way: it opens the store as the store tool does and imports
// a file, and once it has written KILLAFTER rows of it, before the commit, it prints "written"
// and waits for the test to kill it.
//
//   itemimport_child STORE FILE KILLAFTER
//
// Exit codes: 0 imported (it was never killed), 2 usage, 3 the store did not open, 4 the import
// was refused.

#include "sale/catalogue.h"
#include "store/connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 3)
        return 2;
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const int killAfter = args[2].toInt();
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"import-child"_s);
    if (StoreConnection::open(db, StoreLocation::file(args[0])).isValid())
        return 3;
    const auto imported =
        sale::importItems(db, file.readAll(), sale::ImportRows::All, [killAfter](int written) {
            if (written != killAfter)
                return;
            std::fputs("written\n", stdout);
            std::fflush(stdout);
            // The test kills the program here, with the rows written and not committed.
            for (;;)
                QThread::sleep(1);
        });
    return imported && imported->canImport() ? 0 : 4;
}
