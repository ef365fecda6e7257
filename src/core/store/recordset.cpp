#include "store/recordset.h"

#include "store/engine.h"
#include "store/preparedstatement.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Texts are bound as texts even when empty: a null QString would go to the store as a
// missing value. The store keeps texts as UTF-8, which has no form for half of a surrogate pair
// (a pasted text may hold one); left alone, the store joins it with the next character into
// another character, so the text would read back as, and match, a different text. Such a half
// goes to the store as the replacement character instead.
QVariant bindable(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString text = value.toString();
    if (text.isNull())
        return QVariant(QStringLiteral(""));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return QVariant(text);
}

} // namespace

RecordSet::RecordSet(QSqlDatabase store) : m_store(std::move(store)) {}

QSqlError RecordSet::misuse(const QString& what) const
{
    return QSqlError(QStringLiteral("The record set was used wrongly"), what,
                     QSqlError::StatementError);
}

QSqlError RecordSet::failedWrite(QSqlQuery& query) const
{
    const QSqlError error = query.lastError();
    query.finish();
    // A write the disk failed is kept out of the store for good, as the caller reports it.
    const StoreEngine& engine = StoreEngine::of(m_store);
    if (engine.isIoError(error))
        engine.discardFailedWrite(m_store);
    return error;
}

QSqlError RecordSet::open(const Selection& selection)
{
    m_table = selection.table.toString();
    m_columns = schema::columnsOf(selection.table);
    m_records.clear();
    m_current = 0;
    m_adding = false;
    m_pending.clear();
    if (m_columns.isEmpty())
        return misuse(QStringLiteral("no such table: ") + m_table);
    if (selection.reach == Selection::Reach::Nothing)
        return {};

    const StoreEngine& engine = StoreEngine::of(m_store);
    if (const QSqlError error = engine.reconnectIfLost(m_store); error.isValid())
        return error;
    const sql::Statement select = sql::selectRecords(selection, engine.storeOrder());
    PreparedStatement statement(m_store, select.text);
    if (statement.error().isValid())
        return statement.error();
    QSqlQuery& query = statement.query();
    for (const QVariant& value : select.values)
        query.addBindValue(bindable(engine.boundForm(value)));
    if (!query.exec())
        return query.lastError();
    while (query.next()) {
        Record record;
        record.place = query.value(0).toLongLong();
        for (int i = 0; i < m_columns.size(); ++i)
            record.values.insert(m_columns[i], query.value(i + 1));
        m_records.push_back(std::move(record));
    }
    // A read that stopped on an error must not pass for the end of the records.
    if (query.lastError().isValid())
        return query.lastError();
    return {};
}

bool RecordSet::eof() const
{
    return m_current >= m_records.size();
}

void RecordSet::moveNext()
{
    if (!eof())
        ++m_current;
}

QVariant RecordSet::field(QStringView column) const
{
    if (eof())
        return {};
    return m_records[m_current].values.value(column.toString());
}

std::optional<qint64> RecordSet::bookmark() const
{
    if (eof())
        return std::nullopt;
    return m_records[m_current].place;
}

void RecordSet::addNew()
{
    m_adding = true;
    m_pending.clear();
}

void RecordSet::setField(QStringView column, const QVariant& value)
{
    m_pending.insert(column.toString(), value);
}

QSqlError RecordSet::update()
{
    if (m_columns.isEmpty())
        return misuse(QStringLiteral("the record set is not open"));
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (!m_columns.contains(it.key()))
            return misuse(QStringLiteral("no such column: ") + it.key());
    }
    if (!m_adding && eof())
        return misuse(QStringLiteral("there is no current record to save"));

    // The columns are written in the order of the table, whatever order they were set in.
    const StoreEngine& engine = StoreEngine::of(m_store);
    QStringList names;
    QVariantList values;
    for (const QString& column : std::as_const(m_columns)) {
        if (m_pending.contains(column)) {
            names << column;
            values << bindable(engine.storedForm(m_pending.value(column)));
        }
    }

    if (const QSqlError error = engine.checkInPlace(m_store); error.isValid())
        return error;
    if (const QSqlError error = engine.beginAutocommitWrite(m_store); error.isValid())
        return error;
    return engine.endAutocommitWrite(m_store, write(names, values));
}

QSqlError RecordSet::write(const QStringList& names, const QVariantList& values)
{
    const StoreEngine& engine = StoreEngine::of(m_store);
    if (m_adding) {
        PreparedStatement statement(m_store,
                                    engine.insertReturningId(sql::insertRecord(m_table, names)));
        if (statement.error().isValid())
            return statement.error();
        QSqlQuery& query = statement.query();
        for (const QVariant& value : std::as_const(values))
            query.addBindValue(value);
        if (!query.exec())
            return failedWrite(query);

        Record record;
        record.place = engine.lastInsertId(query);
        for (const QString& column : std::as_const(m_columns))
            record.values.insert(column, m_pending.value(column));
        m_records.push_back(std::move(record));
        m_current = m_records.size() - 1;
        m_adding = false;
        m_pending.clear();
        return {};
    }

    if (names.isEmpty())
        return {};
    PreparedStatement statement(m_store, sql::updateRecord(m_table, names, engine.storeOrder()));
    if (statement.error().isValid())
        return statement.error();
    QSqlQuery& query = statement.query();
    for (const QVariant& value : std::as_const(values))
        query.addBindValue(value);
    query.addBindValue(m_records[m_current].place);
    if (!query.exec())
        return failedWrite(query);
    if (query.numRowsAffected() != 1) {
        return QSqlError(QStringLiteral("The record is no longer in the store"), {},
                         QSqlError::TransactionError);
    }
    for (int i = 0; i < names.size(); ++i)
        m_records[m_current].values.insert(names[i], values[i]);
    m_pending.clear();
    return {};
}

QSqlError RecordSet::deleteCurrent()
{
    if (eof())
        return misuse(QStringLiteral("there is no current record to delete"));
    const StoreEngine& engine = StoreEngine::of(m_store);
    if (const QSqlError error = engine.checkInPlace(m_store); error.isValid())
        return error;
    if (const QSqlError error = engine.beginAutocommitWrite(m_store); error.isValid())
        return error;
    return engine.endAutocommitWrite(m_store, removeCurrent());
}

QSqlError RecordSet::removeCurrent()
{
    const StoreEngine& engine = StoreEngine::of(m_store);
    PreparedStatement statement(m_store, sql::deleteRecord(m_table, engine.storeOrder()));
    if (statement.error().isValid())
        return statement.error();
    QSqlQuery& query = statement.query();
    query.addBindValue(m_records[m_current].place);
    if (!query.exec())
        return failedWrite(query);
    if (query.numRowsAffected() != 1) {
        return QSqlError(QStringLiteral("The record is no longer in the store"), {},
                         QSqlError::TransactionError);
    }
    m_records.erase(m_records.begin() + std::ptrdiff_t(m_current));
    return {};
}
