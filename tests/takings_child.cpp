// A register that does nothing but close days: on the store in FOLDER it sells, pays and closes
// the day (a sale of one line each), again and again, until it is killed. test_takings kills it at
// random moments and checks that every day it met was closed whole or not at all.
//
//   takings_child FOLDER FLUSH_MS
//
// Every flush to the disk takes FLUSH_MS milliseconds longer, so that a kill often meets a
// commit on its way. It writes "closing" before each close and "z NUMBER" once it is committed.
//
// Exit codes: 2 usage, 3 the store could not be opened, 4 an action was refused.

#include "sale/sale.h"
#include "sale/takings.h"
#include "store/connection.h"
#include "support/diskfaults.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

[[noreturn]] void refuse(const QString& why)
{
    say(u"fail "_s + why);
    std::_Exit(4);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    DiskFaults::install();
    DiskFaults::setFlushDelay(std::chrono::milliseconds(args.at(2).toInt()));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"takings-child"_s);
    if (StoreConnection::open(db, StoreLocation::file(QDir(args.at(1)).filePath(u"kel.mdb"_s)))
            .isValid())
        return 3;
    for (;;) {
        const sale::Outcome<QString> opened = sale::openSale(db);
        if (!opened)
            refuse(opened.refusal().message);
        const sale::Outcome<QString> posted = sale::post(
            db, {opened.value(), u"T"_s, u"T"_s, u"Test item"_s, u"1"_s, u"12.50"_s, u"0"_s});
        if (!posted)
            refuse(posted.refusal().message);
        const sale::Outcome<sale::Paid> paid =
            sale::pay(db, {opened.value(), u"20.00"_s, u"12.50"_s});
        if (!paid)
            refuse(paid.refusal().message);
        say(u"closing"_s);
        const sale::Outcome<sale::Takings> closed = sale::closeDay(db, u"12.50"_s);
        if (!closed)
            refuse(closed.refusal().message);
        say(u"z %1"_s.arg(*closed->znumber));
    }
}
