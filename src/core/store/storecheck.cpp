#include "store/storecheck.h"

#include "store/connection.h"
#include "store/ownconnection.h"
#include "store/schema.h"
#include "store/sql.h"
#include "values/conversions.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

using conversions::Currency;

namespace StoreCheck {
namespace {

// --- amounts ---

std::optional<Currency> amountOfWhole(qint64 whole)
{
    qint64 units = 0;
    if (__builtin_mul_overflow(whole, Currency::unitsPerWhole, &units))
        return std::nullopt;
    return Currency::fromUnits(units);
}

// A stored amount as the register's currency: a text that is a number as a whole, or a number
// rounded to four decimals. Anything else (a missing value, other text) is no amount.
std::optional<Currency> amountOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
        return Currency::fromText(value.toString());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return amountOfWhole(value.toLongLong());
    case QMetaType::Double:
        return Currency::fromDouble(value.toDouble());
    default:
        return std::nullopt;
    }
}

// The currency sum of the line totals of a group, or null when a total is no amount or the
// sum leaves the currency's range. The engine calls it for each line it reads, without a round
// trip through the driver.
struct LineSum
{
    qint64 units;
    bool unreadable;
};

// A value the engine hands a function, as the register's currency, like amountOf.
std::optional<Currency> amountOfValue(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return amountOfWhole(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return Currency::fromDouble(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return Currency::fromText(QString::fromUtf8(text, sqlite3_value_bytes(value)));
    }
    default:
        return std::nullopt;
    }
}

void lineSumStep(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* sum = static_cast<LineSum*>(sqlite3_aggregate_context(context, sizeof(LineSum)));
    if (!sum) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (sum->unreadable)
        return;
    const std::optional<Currency> amount = amountOfValue(values[0]);
    const auto total = amount ? Currency::fromUnits(sum->units)->plus(*amount) : std::nullopt;
    if (total)
        sum->units = total->units();
    else
        sum->unreadable = true;
}

void lineSumFinal(sqlite3_context* context)
{
    const auto* sum = static_cast<LineSum*>(sqlite3_aggregate_context(context, 0));
    if (sum && sum->unreadable)
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, sum ? sum->units : 0);
}

// A stored quantity counts items: a number, or a text that is one (the register keeps the digits
// typed). A missing value, an empty text or "abc" counts none.
bool isQuantity(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    case QMetaType::Double:
        return std::isfinite(value.toDouble());
    case QMetaType::QString:
        return conversions::isNumber(value.toString());
    default:
        return false;
    }
}

bool isNegative(const QVariant& value)
{
    const auto amount = amountOf(value);
    return amount && *amount < Currency();
}

// The engine's side of the test of one line: values as the driver would hand them.
QVariant variantOf(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(value)));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray());
    default:
        return QVariant();
    }
}

void oddLineTest(sqlite3_context* context, int, sqlite3_value** values)
{
    const QVariant qty = variantOf(values[0]);
    const QVariant total = variantOf(values[1]);
    sqlite3_result_int(context, !isQuantity(qty) || isNegative(total) ? 1 : 0);
}

// --- texts of faults ---

// A stored value as a fault line shows it: a text as it is, with line breaks and other control
// characters escaped so that a fault stays one line; a number as the register shows it.
QString shown(const QVariant& value)
{
    const auto text = conversions::textOfValue(value);
    if (!text)
        return QStringLiteral("(missing)");
    QString line;
    for (const QChar c : *text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            line += c;
    }
    return line;
}

QString quotedIfText(const QVariant& value)
{
    // The driver hands a missing value over as a null text, which is no text.
    return value.typeId() == QMetaType::QString && !value.isNull() ? u'"' + shown(value) + u'"'
                                                                   : shown(value);
}

QString recordList(QList<qint64> rowids)
{
    std::sort(rowids.begin(), rowids.end());
    QStringList texts;
    for (const qint64 rowid : rowids)
        texts << QString::number(rowid);
    return texts.join(QStringLiteral(", "));
}

QList<qint64> rowidsOf(const QString& concatenated)
{
    QList<qint64> rowids;
    for (const QString& part : concatenated.split(u','))
        rowids << part.toLongLong();
    return rowids;
}

const QString storeFaultStart = QStringLiteral("store: ");

QString storeFault(const QString& what)
{
    return storeFaultStart + what;
}

// --- the checks ---

// Runs a query of the check; a query the store refuses is itself a fault.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& what,
         QStringList& faults)
{
    query.setForwardOnly(true);
    bool ran = query.prepare(sql);
    if (ran) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran)
        faults << storeFault(what + QStringLiteral(" could not be read: ") +
                             query.lastError().text());
    return ran;
}

void readError(QSqlQuery& query, const QString& what, QStringList& faults)
{
    if (query.lastError().isValid())
        faults << storeFault(what + QStringLiteral(" could not be read to the end: ") +
                             query.lastError().text());
}

void checkIntegrity(QSqlDatabase db, QStringList& faults)
{
    QSqlQuery query(db);
    if (!run(query, sql::check::integrity, {}, QStringLiteral("the store"), faults))
        return;
    while (query.next()) {
        const QString found = query.value(0).toString();
        if (found != u"ok")
            faults << storeFault(found);
    }
    readError(query, QStringLiteral("the store"), faults);
}

void checkLinesOfSale(QSqlDatabase db, const QVariant& transid, bool saleExists,
                      QStringList& faults)
{
    QSqlQuery lines(db);
    if (!run(lines, sql::check::linesOfSale, {transid},
             QStringLiteral("the lines of sale ") + shown(transid), faults))
        return;
    while (lines.next()) {
        const QString record = QStringLiteral("tbltrans2 record %1 (sale %2): ")
                                   .arg(lines.value(0).toLongLong())
                                   .arg(shown(transid));
        if (!saleExists)
            faults << record + QStringLiteral("no sale %1 in tbltrans").arg(shown(transid));
        else if (!amountOf(lines.value(1)))
            faults << record +
                          QStringLiteral("total %1 is no amount").arg(quotedIfText(lines.value(1)));
    }
    readError(lines, QStringLiteral("the lines of sale ") + shown(transid), faults);
}

// The numbers of the refunds, as their records' sale numbers read: a refund's record and lines
// carry negative amounts on purpose.
using Refunds = QSet<QString>;

bool isRefund(const Refunds& refunds, const QVariant& transid)
{
    return !refunds.isEmpty() && refunds.contains(transid.toString());
}

void checkSale(QSqlDatabase db, const QSqlQuery& sale, const Refunds& refunds, QStringList& faults)
{
    const QVariant transid = sale.value(1);
    if (sale.value(0).isNull()) {
        checkLinesOfSale(db, transid, false, faults);
        return;
    }
    const QVariant paid = sale.value(2);
    const QVariant change = sale.value(3);
    const QVariant total = sale.value(4);
    if (paid.isNull() && change.isNull() && total.isNull())
        return;

    const QString record = QStringLiteral("tbltrans record %1 (sale %2): ")
                               .arg(sale.value(0).toLongLong())
                               .arg(shown(transid));
    // The payment writes the three together; one without the others is no payment.
    QStringList missing;
    for (const auto& [value, name] :
         {std::pair{paid, schema::column::paid}, std::pair{change, schema::column::Change},
          std::pair{total, schema::column::totalamount}}) {
        if (value.isNull())
            missing << name.toString();
    }
    if (!missing.isEmpty()) {
        faults << record + QStringLiteral("the payment is incomplete, %1 missing")
                               .arg(missing.join(QStringLiteral(" and ")));
        return;
    }

    const auto totalAmount = amountOf(total);
    const auto paidAmount = amountOf(paid);
    if (!totalAmount)
        faults << record + QStringLiteral("total %1 is no amount").arg(quotedIfText(total));
    if (!paidAmount)
        faults << record + QStringLiteral("paid %1 is no amount").arg(quotedIfText(paid));

    std::optional<Currency> linesSum = Currency();
    if (!sale.value(5).isNull()) {
        linesSum =
            sale.value(6).isNull() ? std::nullopt : Currency::fromUnits(sale.value(6).toLongLong());
    }
    if (!linesSum) {
        const qsizetype before = faults.size();
        checkLinesOfSale(db, transid, true, faults);
        if (faults.size() == before)
            faults << record + QStringLiteral("the sum of its lines leaves the currency's range");
    }

    if (totalAmount && linesSum) {
        const QString shownTotal = conversions::amountFormat(shown(total));
        const QString shownSum = conversions::amountFormat(linesSum->toText());
        if (shownTotal != shownSum) {
            faults << record + QStringLiteral("total %1 is not the sum of its lines, %2")
                                   .arg(shown(total), shownSum);
        }
    }
    if (totalAmount && *totalAmount < Currency() && !isRefund(refunds, transid))
        faults << record + QStringLiteral("total %1 is negative").arg(shown(total));
    if (totalAmount && paidAmount && *paidAmount < *totalAmount)
        faults << record + QStringLiteral("paid %1 is less than the total %2")
                               .arg(shown(paid), shown(total));
}

void checkSales(QSqlDatabase db, sqlite3* handle, const Refunds& refunds, QStringList& faults)
{
    if (!handle || sqlite3_create_function_v2(handle, sql::check::currencySum, 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                              lineSumStep, lineSumFinal, nullptr) != SQLITE_OK) {
        faults << storeFault(QStringLiteral("the sales could not be summed: the engine refused "
                                            "the currency sum"));
        return;
    }
    QSqlQuery sales(db);
    if (!run(sales, sql::check::salesWithTheirLines, {}, QStringLiteral("the sales"), faults))
        return;
    while (sales.next())
        checkSale(db, sales, refunds, faults);
    readError(sales, QStringLiteral("the sales"), faults);
}

// Lines the register never writes, in a sale paid or open: a quantity that counts no items, a
// total below zero (which a payment would hand out of the drawer). A refund's lines are below
// zero as what they give back.
void checkLines(QSqlDatabase db, sqlite3* handle, const Refunds& refunds, QStringList& faults)
{
    if (!handle || sqlite3_create_function_v2(
                       handle, sql::check::oddLine, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                       oddLineTest, nullptr, nullptr, nullptr) != SQLITE_OK) {
        faults << storeFault(QStringLiteral("the lines could not be checked: the engine refused "
                                            "the test of a line"));
        return;
    }
    QSqlQuery lines(db);
    if (!run(lines, sql::check::oddLines, {}, QStringLiteral("the lines"), faults))
        return;
    while (lines.next()) {
        const QString record = QStringLiteral("tbltrans2 record %1 (sale %2): ")
                                   .arg(lines.value(0).toLongLong())
                                   .arg(shown(lines.value(1)));
        const QVariant qty = lines.value(2);
        const QVariant total = lines.value(3);
        if (!isQuantity(qty))
            faults << record + QStringLiteral("quantity %1 is no number").arg(quotedIfText(qty));
        if (isNegative(total) && !isRefund(refunds, lines.value(1)))
            faults << record + QStringLiteral("total %1 is negative").arg(shown(total));
    }
    readError(lines, QStringLiteral("the lines"), faults);
}

// --- the money beyond cash ---

// Whether the store keeps tenders, refunds and voids (a store of an earlier version does not).
bool keepsMoney(QSqlDatabase db)
{
    const QStringList tables = db.tables();
    for (const QStringView table : {schema::table::tbltender, schema::table::tblrefund,
                                    schema::table::tblrefundline, schema::table::tblvoid}) {
        if (!tables.contains(table.toString()))
            return false;
    }
    return true;
}

Refunds readRefunds(QSqlDatabase db, QStringList& faults)
{
    Refunds refunds;
    QSqlQuery query(db);
    if (!run(query, sql::check::refunds, {}, QStringLiteral("the refunds"), faults))
        return refunds;
    while (query.next())
        refunds.insert(query.value(0).toString());
    readError(query, QStringLiteral("the refunds"), faults);
    return refunds;
}

// The refunds' numbers in order: by length first, so that numbers of digits go as numbers do.
QString listed(const QString& concatenated)
{
    QStringList numbers = concatenated.split(u',');
    std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return numbers.join(QStringLiteral(", "));
}

// Refunds that together take back more of a line than the sale sold: money handed out of the
// drawer for goods that never came back.
void checkRefundedLines(QSqlDatabase db, QStringList& faults)
{
    QSqlQuery lines(db);
    if (!run(lines, sql::check::refundedLines, {}, QStringLiteral("the refunded lines"), faults))
        return;
    while (lines.next()) {
        const QString refunds = listed(lines.value(5).toString());
        const bool several = refunds.contains(u',');
        if (lines.value(1).isNull()) {
            faults << QStringLiteral("tblrefundline (%1 %2): line %3 is no sale line")
                          .arg(several ? QStringLiteral("refunds") : QStringLiteral("refund"),
                               refunds, QString::number(lines.value(0).toLongLong()));
            continue;
        }
        const QVariant sold = lines.value(3);
        const qint64 taken = lines.value(4).toLongLong();
        if (isQuantity(sold) && double(taken) <= conversions::numberValue(shown(sold)))
            continue;
        faults << QStringLiteral("tbltrans2 record %1 (sale %2): %3 %4 take%5 back %6 of the line, "
                                 "more than the %7 sold")
                      .arg(QString::number(lines.value(1).toLongLong()), shown(lines.value(2)),
                           several ? QStringLiteral("refunds") : QStringLiteral("refund"), refunds,
                           several ? QString() : QStringLiteral("s"), QString::number(taken),
                           shown(sold));
    }
    readError(lines, QStringLiteral("the refunded lines"), faults);
}

// A sale's tenders are what was tendered: they add up to what its record says was paid.
void checkTenders(QSqlDatabase db, sqlite3* handle, QStringList& faults)
{
    if (!handle || sqlite3_create_function_v2(handle, sql::check::currencySum, 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                              lineSumStep, lineSumFinal, nullptr) != SQLITE_OK) {
        faults << storeFault(QStringLiteral("the tenders could not be summed: the engine refused "
                                            "the currency sum"));
        return;
    }
    QSqlQuery sales(db);
    if (!run(sales, sql::check::tenderedSales, {}, QStringLiteral("the tenders"), faults))
        return;
    while (sales.next()) {
        const QVariant transid = sales.value(0);
        if (sales.value(1).isNull()) {
            faults << QStringLiteral("tbltender (sale %1): tenders for no sale %1 in tbltrans")
                          .arg(shown(transid));
            continue;
        }
        const QString record = QStringLiteral("tbltrans record %1 (sale %2): ")
                                   .arg(sales.value(1).toLongLong())
                                   .arg(shown(transid));
        if (sales.value(5).isNull()) {
            faults << record + QStringLiteral("a tender's amount is no amount");
            continue;
        }
        const QString tendered =
            conversions::amountFormat(Currency::fromUnits(sales.value(5).toLongLong())->toText());
        const QVariant paid = sales.value(2);
        if (paid.isNull() && sales.value(3).isNull() && sales.value(4).isNull()) {
            faults << record + QStringLiteral("tenders of %1, but the sale holds no payment")
                                   .arg(tendered);
            continue;
        }
        // Paid is compared as shown, as the total is with its lines.
        if (!amountOf(paid) || conversions::amountFormat(shown(paid)) != tendered)
            faults << record + QStringLiteral("its tenders add up to %1, not to the %2 paid")
                                   .arg(tendered, shown(paid));
    }
    readError(sales, QStringLiteral("the tenders"), faults);
}

// A voided sale is abandoned: it never holds a payment.
void checkVoids(QSqlDatabase db, QStringList& faults)
{
    QSqlQuery sales(db);
    if (!run(sales, sql::check::voidedWithPayment, {}, QStringLiteral("the voided sales"), faults))
        return;
    while (sales.next()) {
        faults << QStringLiteral("tbltrans record %1 (sale %2): the sale was voided, yet it holds "
                                 "a payment (paid %3)")
                      .arg(sales.value(0).toLongLong())
                      .arg(shown(sales.value(1)), shown(sales.value(2)));
    }
    readError(sales, QStringLiteral("the voided sales"), faults);
}

// The text that spells a stored number the way an item code or a sale number spells it: the
// number's own text, as the register shows it ("777", "12.5"), which the register's selections
// take for the same code. A number no text spells that way has none.
std::optional<QString> spelling(const QVariant& number)
{
    if (number.typeId() == QMetaType::LongLong || number.typeId() == QMetaType::Int)
        return QString::number(number.toLongLong());
    const double value = number.toDouble();
    if (!std::isfinite(value))
        return std::nullopt;
    constexpr double beyondWholeNumbers = 9.2e18;
    if (value == std::trunc(value) && std::fabs(value) < beyondWholeNumbers)
        return QString::number(static_cast<qint64>(value));
    const QString text = conversions::generalNumberText(value);
    bool ok = false;
    if (text.contains(u'e') || text.contains(u'E') || text.toDouble(&ok) != value || !ok)
        return std::nullopt;
    return text;
}

// Values of a column held twice, as the same value, or as a number and as the text that spells
// it.
struct Repeats
{
    QString table;
    QStringView column;
    // What a record is named by in a fault ("sale 17"), and what is held twice.
    QString record;
    QString what;
};

void checkRepeats(QSqlDatabase db, const Repeats& repeats, QStringList& faults)
{
    QSqlQuery groups(db);
    if (run(groups, sql::check::repeatedValues(repeats.table, repeats.column), {}, repeats.table,
            faults)) {
        while (groups.next()) {
            const QList<qint64> rowids = rowidsOf(groups.value(1).toString());
            faults << QStringLiteral("%1 records %2 (%3 %4): the %5 is used %6 times")
                          .arg(repeats.table, recordList(rowids), repeats.record,
                               shown(groups.value(0)), repeats.what,
                               QString::number(rowids.size()));
        }
        readError(groups, repeats.table, faults);
    }

    QSqlQuery numbers(db);
    if (!run(numbers, sql::check::heldAsNumbers(repeats.table, repeats.column), {}, repeats.table,
             faults))
        return;
    const QString heldAsText = sql::check::heldAsText(repeats.table, repeats.column);
    while (numbers.next()) {
        const QVariant number = numbers.value(1);
        const auto text = spelling(number);
        if (!text)
            continue;
        QSqlQuery texts(db);
        if (!run(texts, heldAsText, {*text}, repeats.table, faults))
            continue;
        QList<qint64> rowids{numbers.value(0).toLongLong()};
        while (texts.next())
            rowids << texts.value(0).toLongLong();
        readError(texts, repeats.table, faults);
        if (rowids.size() > 1) {
            faults << QStringLiteral("%1 records %2 (%3 %4): the %5 is held both as the number "
                                     "%4 and as the text \"%6\"")
                          .arg(repeats.table, recordList(rowids), repeats.record, shown(number),
                               repeats.what, *text);
        }
    }
    readError(numbers, repeats.table, faults);
}

} // namespace

bool isFaultOfFile(const QString& fault)
{
    return fault.startsWith(storeFaultStart);
}

namespace {

// Everything the check finds but the engine's integrity check, which integrity() gives: the two
// read the same file and need nothing of each other, so the integrity check may run meanwhile on
// a connection of its own. The faults come in the fixed order all the same.
QStringList faultsBeside(QSqlDatabase db, Scope scope,
                         const std::function<QStringList()>& integrity)
{
    const bool noTables = db.tables().isEmpty();
    QStringList rest;
    if (noTables || !schema::isComplete(db)) {
        rest << storeFault(QStringLiteral("the file is not a store: it does not hold the "
                                          "tables tblitem, tbltrans and tbltrans2 with their "
                                          "columns"));
    } else if (scope == Scope::Everything) {
        const bool money = keepsMoney(db);
        const Refunds refunds = money ? readRefunds(db, rest) : Refunds();
        checkSales(db, sqliteHandle(db), refunds, rest);
        checkLines(db, sqliteHandle(db), refunds, rest);
        if (money) {
            checkRefundedLines(db, rest);
            checkTenders(db, sqliteHandle(db), rest);
            checkVoids(db, rest);
        }
        checkRepeats(db,
                     {schema::table::tbltrans.toString(), schema::column::transid,
                      QStringLiteral("sale"), QStringLiteral("sale number")},
                     rest);
        checkRepeats(db,
                     {schema::table::tblitem.toString(), schema::column::itemcode,
                      QStringLiteral("item code"), QStringLiteral("item code")},
                     rest);
    }
    QStringList found = integrity();
    // A file that is no database has nothing more to tell than what the engine found.
    if (!found.isEmpty() && noTables)
        return found;
    return found + rest;
}

} // namespace

QStringList faults(QSqlDatabase db, Scope scope)
{
    return faultsBeside(db, scope, [&db] {
        QStringList found;
        checkIntegrity(db, found);
        return found;
    });
}

Outcome checkFile(const QString& path, Scope scope)
{
    if (QFileInfo(path).isFile() && !looksLikeDatabase(path))
        return QStringList{storeFault(QStringLiteral("the file is not a database"))};
    OwnConnection connection;
    if (const QSqlError error = connection.open(path, StoreConnection::busyTimeoutMs);
        error.isValid())
        return kel::Refusal::notDone(error.text());
    // The engine's integrity check of a large store takes as long as all the others together:
    // it runs on a thread and a connection of its own while this one reads the records. Should
    // that connection not open, this one runs it afterwards.
    std::future<std::optional<QStringList>> integrity;
    try {
        integrity = std::async(std::launch::async, [path]() -> std::optional<QStringList> {
            OwnConnection own;
            if (own.open(path, StoreConnection::busyTimeoutMs).isValid())
                return std::nullopt;
            QStringList found;
            checkIntegrity(own.db(), found);
            return found;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the one connection does it all.
    }
    QSqlDatabase db = connection.db();
    return faultsBeside(db, scope, [&integrity, &db] {
        if (integrity.valid()) {
            if (std::optional<QStringList> found = integrity.get())
                return *found;
        }
        QStringList found;
        checkIntegrity(db, found);
        return found;
    });
}

} // namespace StoreCheck
