// kel-bench-store: writes a store the size of a busy shop's after some years, for the benchmarks.
//
//   kel-bench-store PATH LINES [ITEMS]
//   kel-bench-store postgresql://USER@HOST:PORT/DATABASE LINES [ITEMS]
//
// The store gets the register's own schema, ITEMS catalogue items (100000 by default) and LINES
// sale lines, ten to a transaction, written in the forms the register writes them: transaction
// numbers, quantities and prices as texts, line totals as numbers. The same arguments always
// give the same store. It never touches a file that exists already. On a server it makes the
// store in a database that holds none yet (as kel-store init does) and writes the same records,
// each value in the form the server's store keeps it, with the sale-number counter after the last
// sale.

#include "store/connection.h"
#include "store/engine.h"
#include "store/schema.h"
#include "values/conversions.h"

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

// Records of one table written many to a statement: a server answers every statement over the
// network, and a million of them one by one would take minutes.
class Rows
{
public:
    // perStatement: 1 writes each record with one statement prepared once.
    Rows(QSqlDatabase db, int perStatement, const QString& table, const QStringList& columns)
        : m_db(db), m_engine(StoreEngine::of(db)), m_perStatement(perStatement), m_table(table),
          m_columns(columns)
    {
    }

    QSqlError add(const QVariantList& values)
    {
        for (const QVariant& value : values)
            m_values << m_engine.storedForm(value);
        return ++m_count == m_perStatement ? flush() : QSqlError();
    }

    QSqlError flush()
    {
        if (m_count == 0)
            return {};
        QSqlQuery& insert = m_count == m_perStatement ? m_full : m_rest;
        if (m_count != m_perStatement || !m_fullPrepared) {
            insert = QSqlQuery(m_db);
            QStringList marks(m_columns.size(), u"?"_s);
            const QString row = u"("_s + marks.join(u", "_s) + u")"_s;
            QStringList rows(m_count, row);
            QStringList quoted;
            for (const QString& column : m_columns)
                quoted << u'"' + column + u'"';
            if (!insert.prepare(u"INSERT INTO %1 (%2) VALUES %3"_s.arg(
                    m_table, quoted.join(u", "_s), rows.join(u", "_s))))
                return insert.lastError();
            m_fullPrepared = m_fullPrepared || m_count == m_perStatement;
        }
        for (qsizetype i = 0; i < m_values.size(); ++i)
            insert.bindValue(int(i), m_values[i]);
        m_values.clear();
        m_count = 0;
        return exec(insert);
    }

private:
    QSqlDatabase m_db;
    const StoreEngine& m_engine;
    int m_perStatement;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    int m_count = 0;
    QSqlQuery m_full;
    QSqlQuery m_rest;
    bool m_fullPrepared = false;
};

QSqlError fill(QSqlDatabase& db, qint64 lineCount, int itemCount, int perStatement)
{
    std::mt19937_64 random(20261222);
    const std::vector<Item> items = makeCatalogue(itemCount, random);

    Rows item(db, perStatement, u"tblitem"_s, {u"itemcode"_s, u"itemname"_s, u"price"_s});
    Rows transaction(db, perStatement, u"tbltrans"_s,
                     {u"transid"_s, u"paid"_s, u"Change"_s, u"totalamount"_s});
    Rows line(db, perStatement, u"tbltrans2"_s,
              {u"transid"_s, u"itemcode"_s, u"itemname"_s, u"qty"_s, u"price"_s, u"total"_s});

    if (!db.transaction())
        return db.lastError();
    for (const Item& it : items) {
        if (const QSqlError error = item.add({it.itemcode, it.itemname, it.price}); error.isValid())
            return error;
    }

    std::uniform_int_distribution<int> pick(0, itemCount - 1);
    std::uniform_int_distribution<int> quantity(1, 4);
    qint64 written = 0;
    qint64 number = 0;
    while (written < lineCount) {
        const QString transid = QString::number(++number);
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
            if (const QSqlError error = line.add(
                    {transid, it.itemcode, it.itemname, QString::number(qty), it.price, total});
                error.isValid())
                return error;
            ++written;
        }
        // The customer pays with the next round ten; the change is worked out in cents.
        const qint64 paidCents = (sumCents + 999) / 1000 * 1000;
        if (const QSqlError error = transaction.add(
                {transid, conversions::amountFormat(QString::number(paidCents / 100)),
                 conversions::generalNumberText(double(paidCents - sumCents) / 100),
                 conversions::amountFormat(QString::number(double(sumCents) / 100, 'f', 2))});
            error.isValid())
            return error;
    }
    for (Rows* rows : {&item, &line, &transaction}) {
        if (const QSqlError error = rows->flush(); error.isValid())
            return error;
    }
    // A server store numbers its sales from its counter, which starts after the last sale.
    if (StoreEngine::of(db).keepsNumberCounter()) {
        QSqlQuery counter(db);
        if (!counter.prepare(u"UPDATE tblcounter SET nexttransid = ?"_s))
            return counter.lastError();
        counter.addBindValue(number + 1);
        if (const QSqlError error = exec(counter); error.isValid())
            return error;
    }
    if (!db.commit())
        return db.lastError();
    return {};
}

// The same store on a server, in a database that holds none yet.
int generateOnServer(const QString& url, qint64 lineCount, int itemCount)
{
    QElapsedTimer clock;
    clock.start();
    const StoreLocation server = StoreLocation::server(url);
    QSqlError error = StoreConnection::create(server);
    if (!error.isValid()) {
        QSqlDatabase db = StoreConnection::add(server, u"kel-bench-store"_s);
        error = StoreConnection::open(db, server);
        if (!error.isValid())
            error = fill(db, lineCount, itemCount, 1000);
        if (error.isValid() && db.isOpen())
            db.rollback();
        // The tables vacuumed and their statistics fresh, as the server's own autovacuum would
        // leave them soon after, and the load written out of the server's log: the timed
        // actions then meet the server as a shop's tills do, not in the middle of a bulk load.
        for (const QString& statement : {u"VACUUM ANALYZE"_s, u"CHECKPOINT"_s}) {
            QSqlQuery tidy(db);
            if (!error.isValid() && !tidy.exec(statement))
                error = tidy.lastError();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-bench-store"_s);
    if (error.isValid())
        return fail(u"could not write the store on the server: "_s + error.text());
    QTextStream(stdout) << "wrote the store on the server: " << lineCount << " sale lines, "
                        << itemCount << " items in " << clock.elapsed() << " ms" << Qt::endl;
    return 0;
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
                error = fill(db, lineCount, itemCount, 1);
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
    if (StoreLocation::fromText(args[0]).isServer())
        return generateOnServer(args[0], lines, items);
    return generate(args[0], lines, items);
}
