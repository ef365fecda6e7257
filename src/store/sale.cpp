#include "store/sale.h"

#include "store/connection.h"
#include "store/schema.h"
#include "toolkit/conversions.h"

#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Sale {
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
const QStringView numberedTables[] = {schema::table::tbltrans, schema::table::tbltrans2};

// Whether a transaction number is in use, as the text the register writes or as the number it
// spells: a store written by another program may hold the numbers as numbers, not as text.
// Each table's index on the number answers with one lookup.
QSqlError findInUse(QSqlDatabase store, const QString& transid, double number, bool& inUse)
{
    inUse = false;
    for (const QStringView table : numberedTables) {
        QSqlQuery query(store);
        query.setForwardOnly(true);
        if (!query.prepare(u"SELECT 1 FROM %1 WHERE transid IN (?, ?) LIMIT 1"_s.arg(table)))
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
// exactly; none when there is no such number. The index on the number keeps values by kind:
// numbers first, in numeric order, then texts, in character order. The numbers are read from
// the top of their part down to the first whole one, a few entries. A text of digits can only be
// found by reading every text that begins with a digit: in character order "99" comes after
// "100000", so the longest text, the highest number, can stand anywhere among the others.
QSqlError findHighestInUse(QSqlDatabase store, std::optional<qint64>& highest)
{
    highest.reset();
    QStringList parts;
    for (const QStringView table : numberedTables) {
        parts
            << u"SELECT (SELECT transid FROM %1 WHERE transid < 1000000000000000000"
               " AND transid = CAST(transid AS INTEGER) ORDER BY transid DESC LIMIT 1) AS n"_s.arg(
                   table)
            << u"SELECT MAX(CAST(transid AS INTEGER)) AS n FROM %1 WHERE transid >= '0'"
               " AND transid < ':' AND length(transid) <= 18 AND transid NOT GLOB '*[^0-9]*'"_s.arg(
                   table);
    }
    QSqlQuery query(store);
    query.setForwardOnly(true);
    if (!query.exec(
            u"SELECT CAST(MAX(n) AS INTEGER) FROM (%1)"_s.arg(parts.join(u" UNION ALL "_s))))
        return query.lastError();
    if (query.next() && !query.value(0).isNull())
        highest = query.value(0).toLongLong();
    return query.lastError();
}

} // namespace

TransactionNumber nextTransactionNumber(QSqlDatabase store)
{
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

TransactionNumber openTransaction(QSqlDatabase store)
{
    // The write lock is taken before the numbers are read, so the number stays free until the
    // record that carries it is saved; another register waits for the lock (up to the busy
    // timeout) and then reads this register's record.
    QSqlQuery begin(store);
    if (!begin.exec(u"BEGIN IMMEDIATE"_s))
        return {{}, begin.lastError()};
    TransactionNumber opened = nextTransactionNumber(store);
    if (!opened.error.isValid()) {
        RecordSet transactions(store);
        opened.error = transactions.open(selections::newRecords(schema::table::tbltrans));
        if (!opened.error.isValid()) {
            transactions.addNew();
            transactions.setField(schema::column::transid, opened.transid);
            opened.error = transactions.update();
        }
    }
    if (!opened.error.isValid()) {
        QSqlQuery commit(store);
        if (!commit.exec(u"COMMIT"_s))
            opened.error = commit.lastError();
    }
    if (opened.error.isValid()) {
        // A failed commit may have ended the transaction already; then this does nothing.
        QSqlQuery(store).exec(u"ROLLBACK"_s);
        if (StoreConnection::isIoError(opened.error))
            StoreConnection::discardFailedWrite(store);
        opened.transid.clear();
    }
    return opened;
}

QSqlError readSale(QSqlDatabase store, const QString& transid, StoredSale& sale)
{
    sale = {};
    RecordSet lines(store);
    if (const QSqlError error = lines.open(selections::linesOfTransaction(transid));
        error.isValid())
        return error;
    std::optional<conversions::Currency> total = conversions::Currency();
    auto text = [&lines](QStringView name) {
        return conversions::textOfValue(lines.field(name)).value_or(QString());
    };
    for (; !lines.eof(); lines.moveNext()) {
        const auto lineTotal = conversions::Currency::fromDouble(
            conversions::numberOfValue(lines.field(schema::column::total)));
        total = total && lineTotal ? total->plus(*lineTotal) : std::nullopt;
        const auto qty = conversions::textOfValue(lines.field(schema::column::qty));
        if (!qty)
            continue;
        sale.lines.push_back({*qty, text(schema::column::itemname), text(schema::column::price),
                              text(schema::column::total), *lines.bookmark()});
    }
    sale.total = total;
    return {};
}

QSqlError openPickedLine(RecordSet& lines, const QString& transid, const QString& itemname,
                         std::optional<qint64> bookmark)
{
    if (bookmark) {
        if (const QSqlError error = lines.open(selections::lineAt(*bookmark, transid, itemname));
            error.isValid() || !lines.eof())
            return error;
        RecordSet clicked(lines.store());
        if (const QSqlError error = clicked.open(selections::lineAt(*bookmark)); error.isValid())
            return error;
        const bool fromEarlierSale =
            !clicked.eof() &&
            conversions::textOfValue(clicked.field(schema::column::transid)) != transid;
        if (!fromEarlierSale)
            return lines.open(selections::newRecords(schema::table::tbltrans2));
    }
    return lines.open(selections::lineByName(transid, itemname));
}

QString reason(const QSqlError& error)
{
    QString text = error.databaseText();
    const QString driver = error.driverText();
    if (!driver.isEmpty() && driver != text)
        text = text.isEmpty() ? driver : text + QStringLiteral(" (") + driver + u')';
    return text.isEmpty() ? QStringLiteral("unknown store failure") : text;
}

} // namespace Sale
