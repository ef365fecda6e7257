// A register that test_storetool runs beside the store tool: it opens the store the way the
// register does and either sells without a pause, writing each step of a sale as the register
// does (the new sale, each line, the payment, each saved by itself), or only keeps the store
// open.
//
//   storetool_child STORE sell [PAUSE]   prints "ready", then "paid N in T us" once sale N is
//                                        paid and saved, its steps having taken T microseconds;
//                                        waits PAUSE milliseconds (0) before the next sale
//   storetool_child STORE hold           prints "ready" and keeps the store open until stdin
//                                        closes
//
// Exit codes: 2 usage, 3 the store did not open, 4 the store refused a step (the reason is on
// stdout as "fail ...").

#include "store/connection.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/selections.h"
#include "values/conversions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using conversions::Currency;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

void saved(const QSqlError& error, const QString& step)
{
    if (!error.isValid())
        return;
    say(u"fail "_s + step + u": "_s + error.text());
    std::_Exit(4);
}

struct Item
{
    QString itemcode;
    QString itemname;
    QString price;
};

const Item items[] = {
    {u"101"_s, u"Bread"_s, u"2.20"_s},
    {u"102"_s, u"Milk"_s, u"1.15"_s},
    {u"103"_s, u"O'Hara's oat biscuits"_s, u"12.5"_s},
};

void sell(QSqlDatabase store, int number)
{
    using namespace schema::column;
    QElapsedTimer clock;
    clock.start();
    const QString saleNumber = QString::number(number);
    RecordSet sale(store);
    saved(sale.open(selections::newRecords(schema::table::tbltrans)), u"new"_s);
    sale.addNew();
    sale.setField(transid, saleNumber);
    saved(sale.update(), u"new"_s);

    Currency running;
    for (int i = 0; i < 1 + number % 3; ++i) {
        const Item& item = items[(number + i) % std::size(items)];
        const double quantity = 1 + (number + i) % 4;
        const double posted = quantity * conversions::numberValue(item.price);
        RecordSet line(store);
        saved(line.open(selections::newRecords(schema::table::tbltrans2)), u"line"_s);
        line.addNew();
        line.setField(transid, saleNumber);
        line.setField(itemcode, item.itemcode);
        line.setField(itemname, item.itemname);
        line.setField(qty, QString::number(quantity));
        line.setField(price, item.price);
        line.setField(total, posted);
        saved(line.update(), u"line"_s);
        running = *running.plus(*Currency::fromDouble(posted));
    }

    const QString shownTotal = conversions::amountFormat(running.toText());
    RecordSet payment(store);
    saved(payment.open(selections::transactionByNumber(saleNumber)), u"pay"_s);
    payment.setField(paid, shownTotal);
    payment.setField(Change, u"0"_s);
    payment.setField(totalamount, shownTotal);
    saved(payment.update(), u"pay"_s);
    say(u"paid %1 in %2 us"_s.arg(saleNumber).arg(clock.nsecsElapsed() / 1000));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool pauseOk = true;
    const int pauseMs = args.size() == 4 ? args[3].toInt(&pauseOk) : 0;
    if (args.size() < 3 || args.size() > 4 || !pauseOk || pauseMs < 0 ||
        (args[2] != u"sell"_s && args[2] != u"hold"_s) ||
        (args[2] == u"hold"_s && args.size() == 4))
        return 2;
    QSqlDatabase store = StoreConnection::get();
    if (const QSqlError error = StoreConnection::open(store, StoreLocation::file(args[1]));
        error.isValid()) {
        say(u"fail open: "_s + error.text());
        return 3;
    }
    say(u"ready"_s);
    if (args[2] == u"hold"_s) {
        QFile input;
        if (input.open(stdin, QIODevice::ReadOnly))
            input.readAll();
        StoreConnection::release();
        return 0;
    }
    // Numbers go on from the sales already in the store, as the register's numbering does.
    QSqlQuery count(store);
    if (!count.exec(u"SELECT COUNT(*) FROM tbltrans"_s) || !count.next()) {
        say(u"fail count: "_s + count.lastError().text());
        return 4;
    }
    const int first = count.value(0).toInt() + 1;
    count.finish();
    for (int number = first;; ++number) {
        sell(store, number);
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
}
