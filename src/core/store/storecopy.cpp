#include "store/storecopy.h"

#include "store/engine.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <QVariant>

#include <limits>

using namespace Qt::StringLiterals;

namespace StoreCopy {
namespace {

// A session's number is its record's place in both engines (the rowid a store file names it by,
// the ordering key a server makes it of), so it comes across with the place.
QStringList copiedColumns(QStringView table)
{
    QStringList columns = schema::columnsOf(table);
    if (table == schema::table::tblsession)
        columns.removeAll(schema::column::session.toString());
    return columns;
}

// A server's ordering key is filled by the server unless an insert says it gives it.
bool placeIsGenerated(const StoreEngine& engine)
{
    return engine.generatesStoreOrder();
}

// The value as the destination keeps it; a missing value stays missing, whatever its type.
QVariant keptForm(const StoreEngine& engine, const QVariant& value)
{
    return value.isNull() ? QVariant() : engine.storedForm(value);
}

// Enough records in one statement to spare most round trips to a server, few enough values for
// any engine's limit on them.
int recordsPerStatement(qsizetype columns)
{
    return int(std::max<qsizetype>(1, 600 / (columns + 1)));
}

// Reads a table's records in store order a group at a time: the server's driver holds the whole
// answer to a statement in memory, which for a shop's sale lines would be all of them.
class RecordReader
{
public:
    RecordReader(QSqlDatabase db, QStringView table, const QStringList& columns)
        : m_query(db),
          m_statement(sql::copy::recordsAfter(table, columns, StoreEngine::of(db).storeOrder()))
    {
        m_query.setForwardOnly(true);
    }

    // The next record, or false at the end or on an error (error()).
    bool next()
    {
        if (m_query.isActive() && m_query.next()) {
            m_last = m_query.value(0).toLongLong();
            ++m_inGroup;
            return true;
        }
        if (m_query.lastError().isValid() || (m_query.isActive() && m_inGroup < groupSize))
            return false;
        m_inGroup = 0;
        if (const QSqlError error = sql::run(m_query, m_statement, {m_last, groupSize});
            error.isValid()) {
            m_error = error;
            return false;
        }
        if (!m_query.next())
            return false;
        m_last = m_query.value(0).toLongLong();
        ++m_inGroup;
        return true;
    }

    QVariant value(int i) const { return m_query.value(i); }
    QSqlError error() const { return m_error.isValid() ? m_error : m_query.lastError(); }

private:
    static constexpr qint64 groupSize = 5000;

    QSqlQuery m_query;
    QString m_statement;
    // The place of the last record read; the first group starts below every place.
    qint64 m_last = std::numeric_limits<qint64>::min();
    qint64 m_inGroup = 0;
    QSqlError m_error;
};

QSqlError copyTable(QSqlDatabase from, QSqlDatabase to, QStringView table, qint64& copied,
                    const Progress& progress)
{
    const StoreEngine& destination = StoreEngine::of(to);
    const QStringList columns = copiedColumns(table);
    RecordReader read(from, table, columns);

    const int perStatement = recordsPerStatement(columns.size());
    const auto statementFor = [&](int rows) {
        return sql::copy::addAtPlaces(table, columns, destination.storeOrder(), rows,
                                      placeIsGenerated(destination));
    };
    QSqlQuery full(to);
    bool fullPrepared = false;
    QVariantList values;
    int rows = 0;
    const auto write = [&]() -> QSqlError {
        if (rows == 0)
            return {};
        QSqlQuery partial(to);
        QSqlQuery& insert = rows == perStatement ? full : partial;
        if (rows != perStatement || !fullPrepared) {
            if (!insert.prepare(statementFor(rows)))
                return insert.lastError();
            fullPrepared = fullPrepared || rows == perStatement;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            insert.bindValue(int(i), values[i]);
        if (!insert.exec())
            return insert.lastError();
        insert.finish();
        copied += rows;
        rows = 0;
        values.clear();
        if (progress)
            progress(table, copied);
        return {};
    };
    while (read.next()) {
        values << read.value(0).toLongLong();
        for (int i = 1; i <= columns.size(); ++i)
            values << keptForm(destination, read.value(i));
        if (++rows == perStatement) {
            if (const QSqlError error = write(); error.isValid())
                return error;
        }
    }
    if (read.error().isValid())
        return read.error();
    return write();
}

QSqlError countOf(QSqlDatabase db, QStringView table, qint64& count)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql::copy::recordCount(table)) || !query.next())
        return query.lastError();
    count = query.value(0).toLongLong();
    return {};
}

QString shown(const QVariant& value)
{
    return value.isNull() ? u"missing"_s : u"\"%1\""_s.arg(value.toString());
}

// Compares the records of one table, both read in store order, until limit differences are found.
QSqlError compareTable(QSqlDatabase from, QSqlDatabase to, QStringView table, QStringList& found,
                       int limit)
{
    const StoreEngine& destination = StoreEngine::of(to);
    const QStringList columns = schema::columnsOf(table);
    RecordReader source(from, table, columns);
    RecordReader copy(to, table, columns);
    while (found.size() < limit) {
        const bool inSource = source.next();
        const bool inCopy = copy.next();
        if (!inSource || !inCopy)
            break;
        const qint64 place = source.value(0).toLongLong();
        if (copy.value(0).toLongLong() != place) {
            found << u"%1: the record at place %2 is at place %3 in the copy"_s.arg(table)
                         .arg(place)
                         .arg(copy.value(0).toLongLong());
            continue;
        }
        for (int i = 1; i <= columns.size() && found.size() < limit; ++i) {
            const QVariant expected = keptForm(destination, source.value(i));
            const QVariant arrived = copy.value(i);
            const bool same = expected.isNull() == arrived.isNull() &&
                              (expected.isNull() || expected.toString() == arrived.toString());
            if (!same)
                found << u"%1, record %2: %3 is %4 in the copy, %5 in the store copied"_s.arg(table)
                             .arg(place)
                             .arg(columns[i - 1], shown(arrived), shown(expected));
        }
    }
    if (source.error().isValid())
        return source.error();
    return copy.error();
}

} // namespace

const QList<QStringView>& tablesInOrder()
{
    static const QList<QStringView> all = schema::tables() + schema::laterTables();
    return all;
}

QSqlError countRecords(QSqlDatabase db, QList<TableCount>& counts)
{
    counts.clear();
    for (const QStringView table : tablesInOrder()) {
        TableCount count{table, 0};
        if (const QSqlError error = countOf(db, table, count.records); error.isValid())
            return error;
        counts << count;
    }
    return {};
}

QSqlError copyRecords(QSqlDatabase from, QSqlDatabase to, QList<TableCount>& copied,
                      const Progress& progress)
{
    copied.clear();
    for (const QStringView table : tablesInOrder()) {
        TableCount count{table, 0};
        if (const QSqlError error = copyTable(from, to, table, count.records, progress);
            error.isValid())
            return error;
        copied << count;
    }
    return {};
}

QSqlError differences(QSqlDatabase from, QSqlDatabase to, QStringList& found, int limit)
{
    found.clear();
    for (const QStringView table : tablesInOrder()) {
        qint64 inSource = 0;
        qint64 inCopy = 0;
        if (const QSqlError error = countOf(from, table, inSource); error.isValid())
            return error;
        if (const QSqlError error = countOf(to, table, inCopy); error.isValid())
            return error;
        if (inSource != inCopy && found.size() < limit)
            found << u"%1 holds %2 records in the copy, %3 in the store copied"_s.arg(table)
                         .arg(inCopy)
                         .arg(inSource);
        if (const QSqlError error = compareTable(from, to, table, found, limit); error.isValid())
            return error;
    }
    return {};
}

} // namespace StoreCopy
