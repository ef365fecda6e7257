#pragma once

#include "store/selections.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <optional>
#include <vector>

class QSqlQuery;

// A set of records of one table that a handler opens, reads, changes and releases. It holds the
// records a selection chose, in store order, with the first one current. Writes go to the store
// only on update(), each as one statement, and once update() returns they are on disk and seen
// by every other record set. A write that fails is not in the store, not even when the disk took
// it and only failed to flush it.
class RecordSet
{
public:
    explicit RecordSet(QSqlDatabase store);

    [[nodiscard]] QSqlError open(const Selection& selection);
    QSqlDatabase store() const { return m_store; }

    // True when there is no current record: nothing matched, or moved past the last.
    bool eof() const;
    void moveNext();

    // The value of a column of the current record; a null value without one.
    QVariant field(QStringView column) const;
    // Where the current record lies in the store, to find it again later.
    std::optional<qint64> bookmark() const;

    // Starts a new record, which becomes current once update() has saved it.
    void addNew();
    // Sets a column of the new record, or of the current one; nothing reaches the store yet.
    void setField(QStringView column, const QVariant& value);
    // Saves the new or changed record.
    [[nodiscard]] QSqlError update();
    // Removes the current record from the store.
    [[nodiscard]] QSqlError deleteCurrent();

private:
    struct Record
    {
        qint64 place = 0;
        QHash<QString, QVariant> values;
    };

    QSqlError misuse(const QString& what) const;
    // The statements of update() and deleteCurrent(), inside the engine's autocommit write.
    QSqlError write(const QStringList& names, const QVariantList& values);
    QSqlError removeCurrent();
    // The error of a write the store refused, once a write the disk failed is kept out of it.
    QSqlError failedWrite(QSqlQuery& query) const;

    QSqlDatabase m_store;
    QString m_table;
    QStringList m_columns;
    std::vector<Record> m_records;
    std::size_t m_current = 0;
    bool m_adding = false;
    QHash<QString, QVariant> m_pending;
};
