// kel-bench-store: writes a store the size of a busy shop's after some years, for the benchmarks.
//
//   kel-bench-store PATH LINES [ITEMS]
//
// The store gets the register's own schema, ITEMS catalogue items (100000 by default) and LINES
// sale lines, ten to a transaction, written in the forms the register writes them: transaction
// numbers, quantities and prices as texts, line totals as numbers. The same arguments always
// give the same store. It never touches a file that exists already.

#include "core/conversions.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int linesPerTransaction = 10;

struct Item
{
    QString itemcode;
    QString itemname;
    QString price;
    int cents;
    double unitPrice;
};

int fail(const QString& message)
{
    QTextStream(stderr) << "kel-bench-store: " << message << Qt::endl;
    return 1;
}

// A 13-digit code with a valid check digit, as on a shop's own labels. The body runs through
// the ten-digit numbers in a scrambled order (7919 has no factor in common with 10^10), so the
// codes are unique and not sorted like the records.
QString eanCode(std::int64_t index)
{
    constexpr std::int64_t bodies = 10'000'000'000;
    const std::int64_t body = (index * 7919 + 1'234'567) % bodies;
    const QString digits = u"20"_s + QString::number(body).rightJustified(10, u'0');
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += (digits[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return digits + QString::number((10 - sum % 10) % 10);
}

std::vector<Item> makeCatalogue(int count, std::mt19937_64& random)
{
    const QStringList makers = {u"O'Brien's"_s,    u"Farmer's"_s, u"Hill"_s,     u"Nordic"_s,
                                u"Green Valley"_s, u"D'Angelo"_s, u"Sunny"_s,    u"Baker's"_s,
                                u"Miller"_s,       u"Coast"_s,    u"Old Mill"_s, u"Rowan"_s};
    const QStringList goods = {
        u"oat biscuits"_s, u"white loaf"_s,  u"whole milk"_s,   u"butter"_s,
        u"cheddar"_s,      u"apple juice"_s, u"coffee beans"_s, u"green tea"_s,
        u"pasta"_s,        u"rice"_s,        u"tomatoes"_s,     u"chocolate bar"_s,
        u"dish soap"_s,    u"toothpaste"_s,  u"light bulb"_s,   u"batteries AA"_s};
    const QStringList sizes = {u"100 g"_s, u"250 g"_s, u"500 g"_s,  u"1 kg"_s,
                               u"1 l"_s,   u"2 l"_s,   u"6 pack"_s, u"12 pack"_s};
    std::uniform_int_distribution<int> cents(19, 9999);
    std::vector<Item> items;
    items.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Makers, goods and sizes repeat, so a serial number keeps the names apart.
        const QString name = makers[int(random() % std::uint64_t(makers.size()))] + u' ' +
                             goods[int(random() % std::uint64_t(goods.size()))] + u' ' +
                             sizes[int(random() % std::uint64_t(sizes.size()))] + u" #"_s +
                             QString::number(i + 1);
        const int price = cents(random);
        const QString priceText = conversions::amountFormat(QString::number(price / 100.0, 'f', 2));
        items.push_back({eanCode(i), name, priceText, price, price / 100.0});
    }
    return items;
}

QSqlError exec(QSqlQuery& query)
{
    return query.exec() ? QSqlError() : query.lastError();
}

QSqlError fill(QSqlDatabase& db, qint64 lineCount, int itemCount)
{
    std::mt19937_64 random(20261222);
    const std::vector<Item> items = makeCatalogue(itemCount, random);

    QSqlQuery item(db);
    QSqlQuery transaction(db);
    QSqlQuery line(db);
    if (!item.prepare(u"INSERT INTO tblitem (itemcode, itemname, price) VALUES (?, ?, ?)"_s))
        return item.lastError();
    if (!transaction.prepare(u"INSERT INTO tbltrans (transid, paid, \"Change\", totalamount)"
                             " VALUES (?, ?, ?, ?)"_s))
        return transaction.lastError();
    if (!line.prepare(u"INSERT INTO tbltrans2 (transid, itemcode, itemname, qty, price, total)"
                      " VALUES (?, ?, ?, ?, ?, ?)"_s))
        return line.lastError();

    if (!db.transaction())
        return db.lastError();
    for (const Item& it : items) {
        item.bindValue(0, it.itemcode);
        item.bindValue(1, it.itemname);
        item.bindValue(2, it.price);
        if (const QSqlError error = exec(item); error.isValid())
            return error;
    }

    std::uniform_int_distribution<int> pick(0, itemCount - 1);
    std::uniform_int_distribution<int> quantity(1, 4);
    qint64 written = 0;
    for (qint64 number = 1; written < lineCount; ++number) {
        const QString transid = QString::number(number);
        qint64 sumCents = 0;
        // Ten different items: a sale merges a repeated item into its line.
        std::vector<int> chosen;
        while (chosen.size() < linesPerTransaction && written < lineCount) {
            const int index = pick(random);
            if (std::find(chosen.begin(), chosen.end(), index) != chosen.end())
                continue;
            chosen.push_back(index);
            const Item& it = items[std::size_t(index)];
            const int qty = quantity(random);
            const double total = qty * it.unitPrice;
            sumCents += qty * it.cents;
            line.bindValue(0, transid);
            line.bindValue(1, it.itemcode);
            line.bindValue(2, it.itemname);
            line.bindValue(3, QString::number(qty));
            line.bindValue(4, it.price);
            line.bindValue(5, total);
            if (const QSqlError error = exec(line); error.isValid())
                return error;
            ++written;
        }
        // The customer pays with the next round ten; the change is worked out in cents.
        const qint64 paidCents = (sumCents + 999) / 1000 * 1000;
        transaction.bindValue(0, transid);
        transaction.bindValue(1, conversions::amountFormat(QString::number(paidCents / 100)));
        transaction.bindValue(2,
                              conversions::generalNumberText(double(paidCents - sumCents) / 100));
        transaction.bindValue(
            3, conversions::amountFormat(QString::number(double(sumCents) / 100, 'f', 2)));
        if (const QSqlError error = exec(transaction); error.isValid())
            return error;
    }
    if (!db.commit())
        return db.lastError();
    return {};
}

int generate(const QString& path, qint64 lineCount, int itemCount)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(u"will not create %1: %2"_s.arg(
            path, file.exists() ? u"the file exists already"_s : file.errorString()));
    file.close();

    QElapsedTimer clock;
    clock.start();
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-bench-store"_s);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError();
        } else {
            // Writing a new file in one transaction needs no journal to be safe: a failed run
            // removes the file. The store is left in WAL mode, as the register keeps it.
            QSqlQuery pragmas(db);
            pragmas.exec(u"PRAGMA synchronous = OFF"_s);
            pragmas.exec(u"PRAGMA cache_size = -262144"_s);
            error = schema::create(db);
            if (!error.isValid())
                error = fill(db, lineCount, itemCount);
            if (!error.isValid() && !pragmas.exec(u"PRAGMA journal_mode = WAL"_s))
                error = pragmas.lastError();
            pragmas.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(u"kel-bench-store"_s);
    if (error.isValid()) {
        QFile::remove(path);
        return fail(u"could not write the store %1: %2"_s.arg(path, error.text()));
    }
    QTextStream(stdout) << "wrote " << path << ": " << lineCount << " sale lines, " << itemCount
                        << " items in " << clock.elapsed() << " ms" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool linesOk = false;
    bool itemsOk = true;
    const qint64 lines = args.size() >= 2 ? args[1].toLongLong(&linesOk) : 0;
    const int items = args.size() >= 3 ? args[2].toInt(&itemsOk) : 100'000;
    if (args.size() < 2 || args.size() > 3 || !linesOk || !itemsOk || lines < 0 ||
        items < linesPerTransaction) {
        QTextStream(stderr) << "usage: kel-bench-store PATH LINES [ITEMS]\n"
                               "  Writes a new store with LINES sale lines, ten to a transaction,\n"
                               "  and ITEMS catalogue items (100000 by default, at least 10).\n";
        return 2;
    }
    return generate(args[0], lines, items);
}
