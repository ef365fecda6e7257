// kel-store: creates an empty store for the register, optionally with a small demo catalogue.
//
//   kel-store init PATH [--demo]
//
// It never touches a file that exists already, so a shop's store cannot be overwritten by
// mistake.

#include "store/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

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

int fail(const QString& message)
{
    QTextStream(stderr) << "kel-store: " << message << Qt::endl;
    return 1;
}

int usage()
{
    QTextStream(stderr) << "usage: kel-store init PATH [--demo]\n"
                           "  Creates an empty store at PATH; --demo adds a small catalogue.\n";
    return 2;
}

QSqlError addDemoCatalogue(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.prepare(u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s))
        return query.lastError();
    for (const DemoItem& item : demoCatalogue) {
        query.addBindValue(item.itemcode);
        query.addBindValue(item.itemname);
        query.addBindValue(item.price);
        if (!query.exec())
            return query.lastError();
    }
    return {};
}

int init(const QString& path, bool demo)
{
    // Creating the file first, exclusively, is what makes "never overwrite" hold even if two
    // tools race for the same path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(u"will not create %1: %2"_s.arg(
            path, file.exists() ? u"the file exists already"_s : file.errorString()));
    file.close();

    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-store"_s);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError();
        } else {
            QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
            error = schema::create(db);
            if (!error.isValid() && demo)
                error = addDemoCatalogue(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(u"kel-store"_s);
    if (error.isValid()) {
        QFile::remove(path);
        return fail(u"could not create the store %1: %2"_s.arg(path, error.text()));
    }
    QTextStream(stdout) << "created " << path << (demo ? " with the demo catalogue" : "")
                        << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool demo = args.removeAll(u"--demo"_s) > 0;
    if (args.size() != 2 || args[0] != u"init"_s)
        return usage();
    return init(args[1], demo);
}
