// kel-store init: an empty store, in a new file (with --demo, holding a small catalogue) or in a
// server's database that holds none of the store's tables.

#include "storetool.h"

#include "store/connection.h"
#include "store/ownconnection.h"
#include "store/recordset.h"
#include "store/schema.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

namespace {

struct DemoItem
{
    QString itemcode;
    QString itemname;
    QString price;
};

// Prices are kept as the cashier would type them into the new item dialog.
const DemoItem demoCatalogue[] = {
    {u"4001"_s, u"Bread, white loaf"_s, u"2.20"_s},
    {u"4002"_s, u"Milk 1 l"_s, u"1.15"_s},
    {u"4003"_s, u"Butter 250 g"_s, u"2.95"_s},
    {u"4004"_s, u"Eggs, box of 6"_s, u"2.40"_s},
    {u"4005"_s, u"Apples 1 kg"_s, u"3.10"_s},
    {u"4006"_s, u"Coffee beans 500 g"_s, u"7.85"_s},
    {u"4007"_s, u"Tea, 40 bags"_s, u"3.25"_s},
    {u"4008"_s, u"Chocolate bar"_s, u"1.50"_s},
    {u"4009"_s, u"Orange juice 1 l"_s, u"2.65"_s},
    {u"4010"_s, u"Cheddar 200 g"_s, u"3.45"_s},
    {u"4011"_s, u"Pasta 500 g"_s, u"1.35"_s},
    {u"O'H-12"_s, u"O'Hara's oat biscuits"_s, u"12.5"_s},
};

QSqlError addDemoCatalogue(const QString& path)
{
    OwnConnection store;
    if (const QSqlError error = store.open(path, StoreConnection::busyTimeoutMs); error.isValid())
        return error;
    for (const DemoItem& item : demoCatalogue) {
        RecordSet items(store.db());
        if (const QSqlError error = items.open(selections::newRecords(schema::table::tblitem));
            error.isValid())
            return error;
        items.addNew();
        items.setField(schema::column::itemcode, item.itemcode);
        items.setField(schema::column::itemname, item.itemname);
        items.setField(schema::column::price, item.price);
        if (const QSqlError error = items.update(); error.isValid())
            return error;
    }
    return {};
}

// A store on a server: the tables, the counter and the version, in one transaction, in a
// database that holds none of them yet.
int initServer(const QString& url, bool demo)
{
    if (demo)
        return fail(u"--demo is for a store file; add the items to a server's store with the "
                    "items window or kel-store items import"_s);
    const StoreLocation location = StoreLocation::server(url);
    if (const QSqlError error = StoreConnection::create(location); error.isValid())
        return fail(u"could not create the store: %1 (%2)"_s.arg(error.driverText(),
                                                                 error.databaseText().trimmed()));
    QTextStream(stdout) << "created the store on " << location.shown() << Qt::endl;
    return 0;
}

} // namespace

int init(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption demoOption(u"demo"_s);
    if (const auto done = readArguments(parser, u"init"_s, arguments, {demoOption}))
        return *done;
    if (parser.positionalArguments().size() != 1)
        return usage(u"init takes one PATH or URL, and --demo"_s);
    const QString path = parser.positionalArguments().first();
    const bool demo = parser.isSet(demoOption);
    if (onServer(path))
        return initServer(path, demo);
    // Creating the file first, exclusively, is what makes "never overwrite" hold even if two
    // tools race for the same path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(u"will not create %1: %2"_s.arg(
            path, file.exists() ? u"the file exists already"_s : file.errorString()));
    file.close();

    QSqlError error = StoreConnection::create(StoreLocation::file(path));
    if (!error.isValid() && demo)
        error = addDemoCatalogue(path);
    if (error.isValid()) {
        QFile::remove(path);
        return fail(u"could not create the store %1: %2"_s.arg(path, error.text()));
    }
    QTextStream(stdout) << "created " << path << (demo ? " with the demo catalogue" : "")
                        << Qt::endl;
    return 0;
}

} // namespace storetool
