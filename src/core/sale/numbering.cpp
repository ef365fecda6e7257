#include "sale/numbering.h"

#include "store/engine.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/sql.h"
#include "values/conversions.h"

#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace sale {
namespace {

std::optional<double> numberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        if (!conversions::isNumber(value.toString()))
            return std::nullopt;
        return conversions::numberValue(value.toString());
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The tables whose records carry a transaction number.
const QList<QStringView> numberedTables{schema::table::tbltrans, schema::table::tbltrans2};

// Whether a transaction number is in use, as the text the register writes or as the number it
// spells: a store written by another program may hold the numbers as numbers, not as text.
// Each table's index on the number answers with one lookup.
QSqlError findInUse(QSqlDatabase store, const QString& transid, double number, bool& inUse)
{
    inUse = false;
    for (const QStringView table : numberedTables) {
        QSqlQuery query(store);
        query.setForwardOnly(true);
        if (!query.prepare(sql::numberInUse(table)))
            return query.lastError();
        query.addBindValue(transid);
        query.addBindValue(number);
        if (!query.exec())
            return query.lastError();
        inUse = query.next();
        if (query.lastError().isValid())
            return query.lastError();
        if (inUse)
            return {};
    }
    return {};
}

// The highest whole number either table holds, below 10^18 so that one more still counts
// exactly; none when there is no such number. The numbering indexes find it in a few steps; a
// store made before them reads every transaction number to find it, and finds the same.
QSqlError findHighestInUse(QSqlDatabase store, std::optional<qint64>& highest)
{
    highest.reset();
    QSqlQuery query(store);
    query.setForwardOnly(true);
    if (!query.exec(sql::highestWholeNumberInUse(numberedTables)))
        return query.lastError();
    if (query.next() && !query.value(0).isNull())
        highest = query.value(0).toLongLong();
    return query.lastError();
}

} // namespace

TransactionNumber nextTransactionNumber(QSqlDatabase store)
{
    // A store that several tills share keeps a counter, moved on in the caller's transaction:
    // two tills never read the same highest number, and a sale that is not saved gives its
    // number back with the rest of its transaction.
    const StoreEngine& engine = StoreEngine::of(store);
    if (engine.keepsNumberCounter()) {
        qint64 number = 0;
        if (const QSqlError error = engine.takeNumber(store, number); error.isValid())
            return {{}, error};
        return {QString::number(number), {}};
    }
    RecordSet last(store);
    if (const QSqlError error = last.open(selections::lastTransaction()); error.isValid())
        return {{}, error};
    if (!last.eof()) {
        if (const auto number = numberOf(last.field(schema::column::transid))) {
            const QString next = conversions::generalNumberText(*number + 1);
            bool inUse = false;
            if (const QSqlError error = findInUse(store, next, *number + 1, inUse); error.isValid())
                return {{}, error};
            if (!inUse)
                return {next, {}};
        }
    }
    std::optional<qint64> highest;
    if (const QSqlError error = findHighestInUse(store, highest); error.isValid())
        return {{}, error};
    return {highest ? QString::number(*highest + 1) : u"1"_s, {}};
}

} // namespace sale
