#include "store/sql.h"

#include "store/preparedstatement.h"

using namespace Qt::StringLiterals;

namespace sql {
namespace {

// A statement with each {name} replaced by that name of the schema, quoted: every table and
// column a statement names is one the schema has.
QString named(QStringView text)
{
    static const QStringList known = [] {
        QStringList names;
        for (const QStringView table : schema::tables() + schema::laterTables())
            names << table.toString() << schema::columnsOf(table);
        for (const QStringView server :
             {schema::server::storeOrder, schema::server::tblcounter, schema::server::nexttransid,
              schema::server::tblstoreversion, schema::server::version})
            names << server.toString();
        names.removeDuplicates();
        return names;
    }();
    QString statement;
    qsizetype from = 0;
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', from)) {
        const qsizetype close = text.indexOf(u'}', open);
        Q_ASSERT_X(close > open, "sql::named", "a { without its }");
        if (close < 0)
            break;
        const QStringView word = text.sliced(open + 1, close - open - 1);
        Q_ASSERT_X(known.contains(word), "sql::named", "a name the schema does not have");
        statement += text.sliced(from, open - from);
        statement += name(word);
        from = close + 1;
    }
    statement += text.sliced(from);
    return statement;
}

QString namesOf(const QList<QStringView>& identifiers, QStringView after = {})
{
    QStringList names;
    for (const QStringView identifier : identifiers)
        names << name(identifier) + after.toString();
    return names.join(u", "_s);
}

QString namesOf(const QStringList& identifiers, QStringView after = {})
{
    QList<QStringView> views;
    for (const QString& identifier : identifiers)
        views << identifier;
    return namesOf(views, after);
}

QString placeholders(qsizetype count)
{
    return QStringList(count, u"?"_s).join(u", "_s);
}

// The whole-number value of a column, and the records where it has one to count with: a text
// of 1 to 18 digits, as the register writes transaction numbers, one more than which still counts
// exactly. Every number sorts before every text, and '0' to ':' holds the texts that begin with
// a digit. The numbering indexes keep this value for these records only, and a query finds it in
// one of them only when it asks for the very same expression under the very same condition. The
// + before the column keeps the range from becoming a search in the index by number: the planner
// would prefer that search, which reads every text of digits, to the numbering index's last
// entry.
QString digitsAsNumber(QStringView column)
{
    return u"CAST(%1 AS INTEGER)"_s.arg(name(column));
}

QString holdsDigitsOnly(QStringView column)
{
    return u"+%1 >= '0' AND +%1 < ':' AND length(%1) <= 18 AND %1 NOT GLOB '*[^0-9]*'"_s.arg(
        name(column));
}

// What an index keeps in order, as the statements that make and read it write it.
QString keyOf(const schema::Index& index, QStringView after = {})
{
    switch (index.key) {
    case schema::Index::Key::Values:
        return namesOf(index.columns, after);
    case schema::Index::Key::DigitsAsNumber:
        return digitsAsNumber(index.columns.first()) + after.toString();
    }
    return {};
}

QString conditionOf(const schema::Index& index)
{
    switch (index.key) {
    case schema::Index::Key::Values:
        return {};
    case schema::Index::Key::DigitsAsNumber:
        return u" WHERE "_s + holdsDigitsOnly(index.columns.first());
    }
    return {};
}

} // namespace

QString name(QStringView identifier)
{
    QString quoted = identifier.toString();
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QSqlError run(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    if (!query.prepare(statement))
        return query.lastError();
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    return {};
}

QSqlError readTexts(QSqlDatabase db, const QString& statement, QStringList& texts)
{
    texts.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        return query.lastError();
    while (query.next())
        texts << query.value(0).toString();
    return query.lastError();
}

QSqlError run(PreparedStatement& statement, const QVariantList& values)
{
    if (statement.error().isValid())
        return statement.error();
    QSqlQuery& query = statement.query();
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    return {};
}

QSqlError run(QSqlDatabase db, const QString& statement, const QVariantList& values)
{
    PreparedStatement prepared(db, statement);
    return run(prepared, values);
}

// --- The schema ---

// The columns have no declared type on purpose: a column without one keeps each value in the
// form it was written, a text as text and a number as a number, and the receipt shows them so.
QString createTable(QStringView table)
{
    return u"CREATE TABLE %1 (%2)"_s.arg(name(table), namesOf(schema::columnsOf(table)));
}

QString createIndex(const schema::Index& index)
{
    return u"CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5"_s.arg(
        index.unique ? u"UNIQUE "_s : QString(), name(index.name), name(index.table), keyOf(index),
        conditionOf(index));
}

// --- Opening a store ---

// Reading the first and the last entry of a tree reaches its root and its two edges.
QStringList tableProbes(QStringView table, QStringView storeOrder)
{
    const QString probe = u"SELECT * FROM %1 ORDER BY %2%3 LIMIT 1"_s;
    return {probe.arg(name(table), storeOrder, QString()),
            probe.arg(name(table), storeOrder, u" DESC"_s)};
}

QStringList indexProbes(const schema::Index& index)
{
    const QString probe = u"SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1"_s;
    return {probe.arg(keyOf(index), name(index.table), conditionOf(index), keyOf(index)),
            probe.arg(keyOf(index), name(index.table), conditionOf(index), keyOf(index, u" DESC"))};
}

// --- Record sets ---

Statement selectRecords(const Selection& selection, QStringView storeOrder)
{
    Statement select;
    select.text = u"SELECT %1, %2 FROM %3"_s.arg(
        storeOrder, namesOf(schema::columnsOf(selection.table)), name(selection.table));
    QStringList conditions;
    if (selection.place) {
        conditions << storeOrder.toString() + u" = ?"_s;
        select.values << QVariant(*selection.place);
    }
    for (const Selection::Match& match : selection.matches) {
        conditions << (match.values.size() == 1
                           ? name(match.column) + u" = ?"_s
                           : u"%1 IN (%2)"_s.arg(name(match.column),
                                                 placeholders(match.values.size())));
        select.values << match.values;
    }
    for (const QStringView column : selection.filled)
        conditions << u"%1 IS NOT NULL AND %1 <> ''"_s.arg(name(column));
    if (!conditions.isEmpty())
        select.text += u" WHERE "_s + conditions.join(u" AND "_s);
    select.text += selection.reach == Selection::Reach::LastRecord
                       ? u" ORDER BY %1 DESC LIMIT 1"_s.arg(storeOrder)
                       : u" ORDER BY %1"_s.arg(storeOrder);
    return select;
}

QString insertRecord(QStringView table, const QStringList& columns)
{
    if (columns.isEmpty())
        return u"INSERT INTO %1 DEFAULT VALUES"_s.arg(name(table));
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(name(table), namesOf(columns),
                                                    placeholders(columns.size()));
}

QString insertRecords(QStringView table, const QStringList& columns, int rows)
{
    const QString record = u'(' + placeholders(columns.size()) + u')';
    return u"INSERT INTO %1 (%2) VALUES %3"_s.arg(name(table), namesOf(columns),
                                                  QStringList(rows, record).join(u", "_s));
}

QString updateRecord(QStringView table, const QStringList& columns, QStringView storeOrder)
{
    return u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(name(table), namesOf(columns, u" = ?"),
                                                  storeOrder);
}

QString deleteRecord(QStringView table, QStringView storeOrder)
{
    return u"DELETE FROM %1 WHERE %2 = ?"_s.arg(name(table), storeOrder);
}

// --- Numbering ---

// Each table's index on the number answers with one lookup.
QString numberInUse(QStringView table)
{
    return named(u"SELECT 1 FROM %1 WHERE {transid} IN (?, ?) LIMIT 1"_s.arg(name(table)));
}

// A column without a declared type keeps values by kind, and its index keeps them so: numbers
// first, in numeric order, then texts, in character order. The numbers are read from the top of
// their part of the index by number down to the first whole one, a few entries. The texts of
// digits are ordered by their characters there, where "99" comes after "100000", so the highest
// number could stand anywhere among them; the numbering index keeps their values as numbers, and
// the highest is its last entry. A store without the numbering index answers the same, by
// reading every entry of the index by number.
QString highestWholeNumberInUse(const QList<QStringView>& tables)
{
    QStringList parts;
    for (const QStringView table : tables) {
        parts << named(u"SELECT (SELECT {transid} FROM %1 WHERE {transid} < 1000000000000000000"
                       " AND {transid} = CAST({transid} AS INTEGER) ORDER BY {transid} DESC"
                       " LIMIT 1) AS n"_s.arg(name(table)))
              << u"SELECT MAX(%1) AS n FROM %2 WHERE %3"_s.arg(
                     digitsAsNumber(schema::column::transid), name(table),
                     holdsDigitsOnly(schema::column::transid));
    }
    return u"SELECT CAST(MAX(n) AS INTEGER) FROM (%1)"_s.arg(parts.join(u" UNION ALL "_s));
}

// --- The store upgrade's steps ---

namespace upgrade {

// The times are UTC, as ISO text, which sorts as the times do. At most one session is open at a
// time. A change to a sale of a closed session is refused whichever program tries it.
QStringList takings()
{
    const QString closedDayOf =
        u"WHEN EXISTS (SELECT 1 FROM {tbltranstime} t JOIN {tblsession} s"
        " ON s.{session} = t.{session} WHERE t.{transid} %1 AND s.{closed} IS NOT NULL)"
        " BEGIN SELECT RAISE(ABORT, 'the sale belongs to a closed day'); END"_s;
    return {
        named(u"CREATE TABLE {tblsession} ({session} INTEGER PRIMARY KEY, {opened} TEXT NOT NULL,"
              " {openingfloat} NOT NULL DEFAULT '0', {closed} TEXT, {znumber} INTEGER UNIQUE,"
              " {cashcounted})"),
        named(u"CREATE UNIQUE INDEX tblsession_one_open ON {tblsession} (({closed} IS NULL))"
              " WHERE {closed} IS NULL"),
        named(u"CREATE TABLE {tbltranstime} ({transid} PRIMARY KEY, {session} INTEGER NOT NULL,"
              " {openedat} TEXT, {paidat} TEXT)"),
        named(u"CREATE INDEX tbltranstime_by_session ON {tbltranstime} ({session})"),
        named(u"CREATE INDEX tbltranstime_by_paidat ON {tbltranstime} ({paidat})"),
        named(u"CREATE INDEX tbltranstime_by_openedat ON {tbltranstime} ({openedat})"),
        named(u"CREATE TRIGGER tbltrans_closed_update BEFORE UPDATE ON {tbltrans} "_s +
              closedDayOf.arg(u"= OLD.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans_closed_delete BEFORE DELETE ON {tbltrans} "_s +
              closedDayOf.arg(u"= OLD.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans2_closed_insert BEFORE INSERT ON {tbltrans2} "_s +
              closedDayOf.arg(u"= NEW.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans2_closed_update BEFORE UPDATE ON {tbltrans2} "_s +
              closedDayOf.arg(u"IN (OLD.{transid}, NEW.{transid})"_s)),
        named(u"CREATE TRIGGER tbltrans2_closed_delete BEFORE DELETE ON {tbltrans2} "_s +
              closedDayOf.arg(u"= OLD.{transid}"_s)),
    };
}

// An item is named by its code in the form tblitem holds it (the column has no type, so a code
// kept as a number stays one).
QStringList retiredItems()
{
    return {named(u"CREATE TABLE {tblitemretired} ({itemcode} PRIMARY KEY)")};
}

// A sale is carried from a session once at most; one still open at several closes has a row for
// each of them.
QStringList carryOver()
{
    return {named(u"CREATE TABLE {tblcarryover} ({transid} NOT NULL, {session} INTEGER NOT NULL,"
                  " {carriedto} INTEGER NOT NULL, PRIMARY KEY ({transid}, {session}))"),
            named(u"CREATE INDEX tblcarryover_by_session ON {tblcarryover} ({session})")};
}

// The money beyond cash. A sale paid in cash alone has no tender rows: it was paid as tbltrans
// says. A refund's lines and tenders carry negative amounts; which line of its sale each line
// takes back, and how many, is kept apart, so the sale itself is never changed. A voided sale
// keeps its lines and can no longer be changed or paid, whichever program tries it.
QStringList money()
{
    const QString voided = u"WHEN EXISTS (SELECT 1 FROM {tblvoid} WHERE {transid} %1)"
                           " BEGIN SELECT RAISE(ABORT, 'the sale was voided'); END"_s;
    return {
        named(u"CREATE TABLE {tbltender} ({transid} NOT NULL, {tender} TEXT NOT NULL,"
              " {amount} NOT NULL)"),
        named(u"CREATE INDEX tbltender_by_transid ON {tbltender} ({transid})"),
        named(u"CREATE TABLE {tblrefund} ({transid} PRIMARY KEY, {original})"),
        named(u"CREATE INDEX tblrefund_by_original ON {tblrefund} ({original})"),
        named(u"CREATE TABLE {tblrefundline} ({transid} NOT NULL, {line} INTEGER NOT NULL,"
              " {qty} INTEGER NOT NULL)"),
        named(u"CREATE INDEX tblrefundline_by_line ON {tblrefundline} ({line})"),
        named(u"CREATE TABLE {tblvoid} ({transid} PRIMARY KEY, {session} INTEGER NOT NULL,"
              " {voidedat} TEXT NOT NULL, {reason} TEXT NOT NULL)"),
        named(u"CREATE INDEX tblvoid_by_session ON {tblvoid} ({session})"),
        named(u"CREATE TABLE {tbldrawer} ({session} INTEGER NOT NULL, {kind} TEXT NOT NULL,"
              " {amount}, {reason} TEXT NOT NULL, {movedat} TEXT NOT NULL)"),
        named(u"CREATE INDEX tbldrawer_by_session ON {tbldrawer} ({session})"),
        named(u"CREATE TRIGGER tbltrans_voided_update BEFORE UPDATE ON {tbltrans} "_s +
              voided.arg(u"= OLD.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans2_voided_insert BEFORE INSERT ON {tbltrans2} "_s +
              voided.arg(u"= NEW.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans2_voided_update BEFORE UPDATE ON {tbltrans2} "_s +
              voided.arg(u"IN (OLD.{transid}, NEW.{transid})"_s)),
        named(u"CREATE TRIGGER tbltrans2_voided_delete BEFORE DELETE ON {tbltrans2} "_s +
              voided.arg(u"= OLD.{transid}"_s)),
    };
}

// A parked sale waits aside, its lines as they were, until a till recalls it: whichever program
// tries it, nothing changes its record or its lines meanwhile, so the sale recalled is the sale
// parked. A sale is parked once at most.
QStringList parking()
{
    const QString parked = u"WHEN EXISTS (SELECT 1 FROM {tblparked} WHERE {transid} %1)"
                           " BEGIN SELECT RAISE(ABORT, 'the sale is parked'); END"_s;
    return {
        named(u"CREATE TABLE {tblparked} ({transid} PRIMARY KEY, {session} INTEGER NOT NULL,"
              " {parkedat} TEXT NOT NULL)"),
        named(u"CREATE TRIGGER tbltrans_parked_update BEFORE UPDATE ON {tbltrans} "_s +
              parked.arg(u"= OLD.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans_parked_delete BEFORE DELETE ON {tbltrans} "_s +
              parked.arg(u"= OLD.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans2_parked_insert BEFORE INSERT ON {tbltrans2} "_s +
              parked.arg(u"= NEW.{transid}"_s)),
        named(u"CREATE TRIGGER tbltrans2_parked_update BEFORE UPDATE ON {tbltrans2} "_s +
              parked.arg(u"IN (OLD.{transid}, NEW.{transid})"_s)),
        named(u"CREATE TRIGGER tbltrans2_parked_delete BEFORE DELETE ON {tbltrans2} "_s +
              parked.arg(u"= OLD.{transid}"_s)),
    };
}

} // namespace upgrade

// --- Parked sales ---

namespace parking {

QString parkedSales(QStringView storeOrder)
{
    return named(u"SELECT {transid}, {session}, {parkedat} FROM {tblparked}"
                 " ORDER BY {parkedat} DESC, %1 DESC"_s.arg(storeOrder));
}

} // namespace parking

// --- Cash sessions and the times of sales ---

namespace sessions {
namespace {

QString sessionWhere(QStringView condition)
{
    return named(u"SELECT {session}, {opened}, {openingfloat}, {closed}, {znumber}, {cashcounted}"
                 " FROM {tblsession} WHERE "_s +
                 condition.toString());
}

// A sale's record is found by its number; an old store may hold a number twice, and then the
// first record is the sale's, as everywhere else in the register.
// A refund and a voided sale are found by their number, which each table keeps once.
QString salesWhere(QStringView storeOrder, bool money, QStringView condition)
{
    const QString columns =
        money ? u"r.{transid}, v.{voidedat}, v.{reason}"_s : u"NULL, NULL, NULL"_s;
    const QString joins = money ? u" LEFT JOIN {tblrefund} r ON r.{transid} = t.{transid}"
                                  " LEFT JOIN {tblvoid} v ON v.{transid} = t.{transid}"_s
                                : QString();
    return named(u"SELECT t.{transid}, t.{openedat}, t.{paidat}, s.{paid}, s.{Change},"
                 " s.{totalamount}, %2 FROM {tbltranstime} t LEFT JOIN {tbltrans} s"
                 " ON s.%1 = (SELECT min(%1) FROM {tbltrans} WHERE {transid} = t.{transid})%3"
                 " WHERE "_s.arg(storeOrder, columns, joins) +
                 condition.toString());
}

} // namespace

QString openSession()
{
    static const QString statement = sessionWhere(u"{closed} IS NULL");
    return statement;
}

QString sessionByNumber()
{
    static const QString statement = sessionWhere(u"{session} = ?");
    return statement;
}

QString sessionOfZ()
{
    static const QString statement = sessionWhere(u"{znumber} = ?");
    return statement;
}

QString startSession()
{
    static const QString statement =
        named(u"INSERT INTO {tblsession} ({opened}, {openingfloat}) VALUES (?, ?)");
    return statement;
}

QString nextZNumber()
{
    static const QString statement =
        named(u"SELECT coalesce(max({znumber}), 0) + 1 FROM {tblsession}");
    return statement;
}

QString closeSession()
{
    static const QString statement =
        named(u"UPDATE {tblsession} SET {closed} = ?, {znumber} = ?, {cashcounted} = ?"
              " WHERE {session} = ? AND {closed} IS NULL");
    return statement;
}

QString setOpeningFloat()
{
    static const QString statement = named(
        u"UPDATE {tblsession} SET {openingfloat} = ? WHERE {session} = ? AND {closed} IS NULL");
    return statement;
}

// A sale whose record holds no payment, or that has no record, is open, as the figures count it.
QString openSalesOfSession(QStringView storeOrder, bool money)
{
    const QString notVoided =
        money ? u" AND NOT EXISTS (SELECT 1 FROM {tblvoid} v WHERE v.{transid} = t.{transid})"_s
              : QString();
    return named(
        u"SELECT t.{transid} FROM {tbltranstime} t LEFT JOIN {tbltrans} s"
        " ON s.%1 = (SELECT min(%1) FROM {tbltrans} WHERE {transid} = t.{transid})"
        " WHERE t.{session} = ? AND s.{paid} IS NULL AND s.{Change} IS NULL"
        " AND s.{totalamount} IS NULL%2 ORDER BY t.{openedat}, t.%1"_s.arg(storeOrder, notVoided));
}

QString recordCarryOver()
{
    static const QString statement =
        named(u"INSERT INTO {tblcarryover} ({transid}, {session}, {carriedto}) VALUES (?, ?, ?)");
    return statement;
}

QString moveToSession()
{
    static const QString statement =
        named(u"UPDATE {tbltranstime} SET {session} = ? WHERE {transid} = ? AND {session} = ?");
    return statement;
}

QString carriedFrom(QStringView storeOrder)
{
    return named(u"SELECT c.{transid}, t.{openedat}, c.{carriedto} FROM {tblcarryover} c"
                 " LEFT JOIN {tbltranstime} t ON t.{transid} = c.{transid}"
                 " WHERE c.{session} = ? ORDER BY t.{openedat}, c.%1"_s.arg(storeOrder));
}

QString recordOpened()
{
    static const QString statement =
        named(u"INSERT INTO {tbltranstime} ({transid}, {session}, {openedat}) VALUES (?, ?, ?)");
    return statement;
}

QString recordOpenedAndPaid()
{
    static const QString statement = named(u"INSERT INTO {tbltranstime} ({transid}, {session},"
                                           " {openedat}, {paidat}) VALUES (?, ?, ?, ?)");
    return statement;
}

QString recordPaid()
{
    static const QString statement =
        named(u"UPDATE {tbltranstime} SET {paidat} = ? WHERE {transid} = ?");
    return statement;
}

QString paidTimeOfSale()
{
    static const QString statement =
        named(u"SELECT {paidat} FROM {tbltranstime} WHERE {transid} = ?");
    return statement;
}

QString salesOfSession(QStringView storeOrder, bool money)
{
    return salesWhere(storeOrder, money,
                      u"t.{session} = ? ORDER BY t.{openedat}, t.%1"_s.arg(storeOrder));
}

// A sale without times was paid before the register kept anything but its record.
QString salesWithoutSession(QStringView storeOrder)
{
    return named(u"SELECT s.{transid}, NULL, NULL, s.{paid}, s.{Change}, s.{totalamount},"
                 " NULL, NULL, NULL FROM {tbltrans} s WHERE NOT EXISTS"
                 " (SELECT 1 FROM {tbltranstime} t WHERE t.{transid} = s.{transid})"
                 " ORDER BY s.%1"_s.arg(storeOrder));
}

QString salesBetween(QStringView storeOrder, bool money)
{
    return salesWhere(storeOrder, money, u"t.{paidat} >= ? AND t.{paidat} < ? UNION ALL "_s) +
           salesWhere(storeOrder, money,
                      u"t.{openedat} >= ? AND t.{openedat} < ? AND t.{paidat} IS NULL");
}

QString tendersOfSession(QStringView storeOrder)
{
    return named(u"SELECT d.{transid}, d.{tender}, d.{amount} FROM {tbltender} d"
                 " JOIN {tbltranstime} t ON t.{transid} = d.{transid}"
                 " WHERE t.{session} = ? ORDER BY d.%1"_s.arg(storeOrder));
}

QString tendersBetween(QStringView storeOrder)
{
    return named(u"SELECT d.{transid}, d.{tender}, d.{amount} FROM {tbltender} d"
                 " JOIN {tbltranstime} t ON t.{transid} = d.{transid}"
                 " WHERE t.{paidat} >= ? AND t.{paidat} < ? ORDER BY d.%1"_s.arg(storeOrder));
}

QString lineTotalsOfSale()
{
    static const QString statement = named(u"SELECT {total} FROM {tbltrans2} WHERE {transid} = ?");
    return statement;
}

QString drawerOfSession(QStringView storeOrder)
{
    return named(u"SELECT {kind}, {amount}, {reason}, {movedat} FROM {tbldrawer}"
                 " WHERE {session} = ? ORDER BY {movedat}, %1"_s.arg(storeOrder));
}

QString drawerBetween(QStringView storeOrder)
{
    return named(
        u"SELECT {kind}, {amount}, {reason}, {movedat} FROM {tbldrawer}"
        " WHERE {movedat} >= ? AND {movedat} < ? ORDER BY {movedat}, %1"_s.arg(storeOrder));
}

} // namespace sessions

// --- Refunds ---

namespace money {

QString saleToRefund(QStringView storeOrder)
{
    return named(
        u"SELECT t.{paid}, t.{Change}, t.{totalamount},"
        " EXISTS (SELECT 1 FROM {tblrefund} r WHERE r.{transid} = t.{transid}),"
        " EXISTS (SELECT 1 FROM {tblvoid} v WHERE v.{transid} = t.{transid})"
        " FROM {tbltrans} t WHERE t.{transid} = ? ORDER BY t.%1 LIMIT 1"_s.arg(storeOrder));
}

// A line is taken back only by refunds of its own sale; the index on the line finds them.
QString linesToRefund(QStringView storeOrder)
{
    return named(u"SELECT l.%1, l.{itemcode}, l.{itemname}, l.{qty}, l.{price}, l.{total},"
                 " coalesce((SELECT sum(b.{qty}) FROM {tblrefundline} b JOIN {tblrefund} r"
                 " ON r.{transid} = b.{transid} WHERE b.{line} = l.%1"
                 " AND r.{original} = l.{transid}), 0)"
                 " FROM {tbltrans2} l WHERE l.{transid} = ? ORDER BY l.%1"_s.arg(storeOrder));
}

QString tendersOf(QStringView storeOrder)
{
    return named(u"SELECT {tender}, {amount} FROM {tbltender} WHERE {transid} = ?"
                 " ORDER BY %1"_s.arg(storeOrder));
}

QString tendersGivenBack(QStringView storeOrder)
{
    return named(
        u"SELECT d.{tender}, d.{amount} FROM {tblrefund} r JOIN {tbltender} d"
        " ON d.{transid} = r.{transid} WHERE r.{original} = ? ORDER BY d.%1"_s.arg(storeOrder));
}

} // namespace money

// --- The catalogue's upkeep ---

namespace items {

// The mark is joined by the code in its stored form: a text code and a number code are never
// the same code here, as they never are in tblitem's unique index.
QString everyItem(QStringView storeOrder)
{
    return named(u"SELECT i.%1, i.{itemcode}, i.{itemname}, i.{price}, r.{itemcode} IS NULL"
                 " FROM {tblitem} AS i LEFT JOIN {tblitemretired} AS r"
                 " ON r.{itemcode} = i.{itemcode} ORDER BY i.%1"_s.arg(storeOrder));
}

QString itemsAt(QStringView storeOrder, int count)
{
    QStringList places(count, u"?"_s);
    return named(u"SELECT i.%1, i.{itemcode}, i.{itemname}, i.{price}, r.{itemcode} IS NULL"
                 " FROM {tblitem} AS i LEFT JOIN {tblitemretired} AS r"
                 " ON r.{itemcode} = i.{itemcode} WHERE i.%1 IN (%2) ORDER BY i.%1"_s.arg(
                     storeOrder, places.join(u", "_s)));
}

QString searchableItems(QStringView storeOrder)
{
    return named(u"SELECT %1, {itemcode}, {itemname} FROM {tblitem} ORDER BY %1"_s.arg(storeOrder));
}

QString retiredPlaces(QStringView storeOrder)
{
    return named(u"SELECT i.%1 FROM {tblitemretired} AS r JOIN {tblitem} AS i"
                 " ON i.{itemcode} = r.{itemcode} ORDER BY i.%1"_s.arg(storeOrder));
}

QString isRetired()
{
    static const QString statement = named(u"SELECT 1 FROM {tblitemretired} WHERE {itemcode} = ?");
    return statement;
}

// An item marked twice stays marked once.
QString retire()
{
    static const QString statement =
        named(u"INSERT OR IGNORE INTO {tblitemretired} ({itemcode}) VALUES (?)");
    return statement;
}

QString sellAgain()
{
    static const QString statement = named(u"DELETE FROM {tblitemretired} WHERE {itemcode} = ?");
    return statement;
}

QString removeItem(QStringView storeOrder)
{
    return deleteRecord(schema::table::tblitem, storeOrder);
}

QString addItem()
{
    static const QString statement =
        insertRecord(schema::table::tblitem, schema::columnsOf(schema::table::tblitem));
    return statement;
}

QString changeItem(QStringView storeOrder)
{
    return updateRecord(schema::table::tblitem,
                        {schema::column::itemname.toString(), schema::column::price.toString()},
                        storeOrder);
}

} // namespace items

// --- Transactions ---

const QString commit = u"COMMIT"_s;
const QString rollback = u"ROLLBACK"_s;

// --- What only SQLite understands ---

namespace sqlite {

const QString storeOrder = u"rowid"_s;
const QString indexNames = u"SELECT name FROM sqlite_master WHERE type = 'index'"_s;
const QString writeAheadLog = u"PRAGMA journal_mode = WAL"_s;
const QString fullSync = u"PRAGMA synchronous = FULL"_s;
const QString beginReading = u"BEGIN"_s;
const QString beginWriting = u"BEGIN IMMEDIATE"_s;
const QString readVersion = u"PRAGMA user_version"_s;

QString writeVersion(int version)
{
    return u"PRAGMA user_version = %1"_s.arg(version);
}

const QString walCheckpoint = u"PRAGMA wal_checkpoint(PASSIVE)"_s;
const QString noAutomaticCheckpoint = u"PRAGMA wal_autocheckpoint = 0"_s;

} // namespace sqlite

// --- What only PostgreSQL understands ---

namespace postgres {
namespace {

// Every value the register writes is kept as text there, as the register shows it: a column of
// a store file without a declared type keeps numbers too, which the register reads back as the
// same texts. The sessions keep their numbers as numbers, as in a store file.
QString typeOf(QStringView table, QStringView column)
{
    using namespace schema::column;
    if (table == schema::table::tblsession && column == session)
        return u"bigint GENERATED ALWAYS AS ({kelorder}) STORED PRIMARY KEY"_s;
    if (table == schema::table::tblsession && column == znumber)
        return u"bigint UNIQUE"_s;
    if (table == schema::table::tblsession && column == opened)
        return u"text NOT NULL"_s;
    if (table == schema::table::tblsession && column == openingfloat)
        return u"text NOT NULL DEFAULT '0'"_s;
    if (table == schema::table::tbltranstime && column == transid)
        return u"text PRIMARY KEY"_s;
    if (table == schema::table::tbltranstime && column == session)
        return u"bigint NOT NULL"_s;
    if (table == schema::table::tblitemretired && column == itemcode)
        return u"text PRIMARY KEY"_s;
    if ((table == schema::table::tblrefund || table == schema::table::tblvoid ||
         table == schema::table::tblparked) &&
        column == transid)
        return u"text PRIMARY KEY"_s;
    if ((table == schema::table::tblvoid || table == schema::table::tbldrawer ||
         table == schema::table::tblparked) &&
        column == session)
        return u"bigint NOT NULL"_s;
    if (table == schema::table::tblparked && column == parkedat)
        return u"text NOT NULL"_s;
    if (table == schema::table::tblrefundline && (column == line || column == qty))
        return u"bigint NOT NULL"_s;
    if ((table == schema::table::tbltender &&
         (column == transid || column == tender || column == amount)) ||
        (table == schema::table::tblrefundline && column == transid) ||
        (table == schema::table::tblvoid && (column == voidedat || column == reason)) ||
        (table == schema::table::tbldrawer &&
         (column == kind || column == reason || column == movedat)))
        return u"text NOT NULL"_s;
    return u"text"_s;
}

// The ordering key comes after the table's own columns, so that an insert that gives the values
// of those columns in their order, without naming them, fills the same columns as in a store file.
QString createTable(QStringView table)
{
    QStringList columns;
    for (const QString& column : schema::columnsOf(table))
        columns << name(column) + u' ' + named(typeOf(table, column));
    columns << named(u"{kelorder} bigint GENERATED ALWAYS AS IDENTITY UNIQUE");
    return u"CREATE TABLE %1 (%2)"_s.arg(name(table), columns.join(u", "_s));
}

// One after the highest transaction number the sales and their lines carry as a text of 1 to 18
// digits, as the register writes them; 1 when there is none.
QString afterNumbersInUse()
{
    return named(u"SELECT coalesce(max(CAST(n AS bigint)), 0) + 1 FROM"
                 " (SELECT {transid} FROM {tbltrans} UNION ALL SELECT {transid} FROM {tbltrans2})"
                 " AS used (n) WHERE n ~ '^[0-9]+$' AND length(n) <= 18");
}

} // namespace

// The indexes of the money tables and the guard that keeps a voided sale as it was voided, as a
// store file has them (upgrade::money).
QStringList moneyGuards()
{
    return {
        named(u"CREATE INDEX tbltender_by_transid ON {tbltender} ({transid})"),
        named(u"CREATE INDEX tblrefund_by_original ON {tblrefund} ({original})"),
        named(u"CREATE INDEX tblrefundline_by_line ON {tblrefundline} ({line})"),
        named(u"CREATE INDEX tblvoid_by_session ON {tblvoid} ({session})"),
        named(u"CREATE INDEX tbldrawer_by_session ON {tbldrawer} ({session})"),
        named(u"CREATE FUNCTION kel_voided_sale() RETURNS trigger LANGUAGE plpgsql AS $$"
              " DECLARE numbers text[]; BEGIN"
              " IF TG_OP = 'INSERT' THEN numbers := ARRAY[NEW.{transid}];"
              " ELSIF TG_OP = 'UPDATE' THEN numbers := ARRAY[OLD.{transid}, NEW.{transid}];"
              " ELSE numbers := ARRAY[OLD.{transid}]; END IF;"
              " IF EXISTS (SELECT 1 FROM {tblvoid} WHERE {transid} = ANY (numbers)) THEN"
              " RAISE EXCEPTION 'the sale was voided'; END IF;"
              " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$"),
        named(u"CREATE TRIGGER tbltrans_voided BEFORE UPDATE ON {tbltrans}"
              " FOR EACH ROW EXECUTE FUNCTION kel_voided_sale()"),
        named(u"CREATE TRIGGER tbltrans2_voided BEFORE INSERT OR UPDATE OR DELETE ON"
              " {tbltrans2} FOR EACH ROW EXECUTE FUNCTION kel_voided_sale()"),
    };
}

QStringList upgradeToMoney()
{
    QStringList statements;
    for (const QStringView table :
         {schema::table::tbltender, schema::table::tblrefund, schema::table::tblrefundline,
          schema::table::tblvoid, schema::table::tbldrawer})
        statements << createTable(table);
    return statements << moneyGuards();
}

// The guard that keeps a parked sale as it was parked, as a store file has it (upgrade::parking).
QStringList parkingGuards()
{
    return {
        named(u"CREATE FUNCTION kel_parked_sale() RETURNS trigger LANGUAGE plpgsql AS $$"
              " DECLARE numbers text[]; BEGIN"
              " IF TG_OP = 'INSERT' THEN numbers := ARRAY[NEW.{transid}];"
              " ELSIF TG_OP = 'UPDATE' THEN numbers := ARRAY[OLD.{transid}, NEW.{transid}];"
              " ELSE numbers := ARRAY[OLD.{transid}]; END IF;"
              " IF EXISTS (SELECT 1 FROM {tblparked} WHERE {transid} = ANY (numbers)) THEN"
              " RAISE EXCEPTION 'the sale is parked'; END IF;"
              " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$"),
        named(u"CREATE TRIGGER tbltrans_parked BEFORE UPDATE OR DELETE ON {tbltrans}"
              " FOR EACH ROW EXECUTE FUNCTION kel_parked_sale()"),
        named(u"CREATE TRIGGER tbltrans2_parked BEFORE INSERT OR UPDATE OR DELETE ON"
              " {tbltrans2} FOR EACH ROW EXECUTE FUNCTION kel_parked_sale()"),
    };
}

QStringList upgradeToParking()
{
    return QStringList{createTable(schema::table::tblparked)} << parkingGuards();
}

const QString storeOrder = schema::server::storeOrder.toString();
const QString returningPlace = u" RETURNING "_s + storeOrder;

// The indexes are those of a store file that keep values as stored; the numbering indexes are
// not needed, as the counter gives the numbers. A change to a sale of a closed day is refused
// whichever program tries it, as the triggers of a store file do.
QStringList createStore()
{
    QStringList statements;
    for (const QStringView table : schema::tables() + schema::laterTables())
        statements << createTable(table);
    for (const schema::Index& index : schema::indexes()) {
        if (index.key == schema::Index::Key::Values)
            statements << sql::createIndex(index);
    }
    statements
        << named(u"CREATE UNIQUE INDEX tblsession_one_open ON {tblsession} (({closed} IS NULL))"
                 " WHERE {closed} IS NULL")
        << named(u"CREATE INDEX tbltranstime_by_session ON {tbltranstime} ({session})")
        << named(u"CREATE INDEX tbltranstime_by_paidat ON {tbltranstime} ({paidat})")
        << named(u"CREATE INDEX tbltranstime_by_openedat ON {tbltranstime} ({openedat})")
        << named(u"CREATE FUNCTION kel_closed_day() RETURNS trigger LANGUAGE plpgsql AS $$"
                 " DECLARE numbers text[]; BEGIN"
                 " IF TG_OP = 'INSERT' THEN numbers := ARRAY[NEW.{transid}];"
                 " ELSIF TG_OP = 'UPDATE' THEN numbers := ARRAY[OLD.{transid}, NEW.{transid}];"
                 " ELSE numbers := ARRAY[OLD.{transid}]; END IF;"
                 " IF EXISTS (SELECT 1 FROM {tbltranstime} t JOIN {tblsession} s"
                 " ON s.{session} = t.{session} WHERE t.{transid} = ANY (numbers)"
                 " AND s.{closed} IS NOT NULL) THEN"
                 " RAISE EXCEPTION 'the sale belongs to a closed day'; END IF;"
                 " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
        << named(u"CREATE TRIGGER tbltrans_closed BEFORE UPDATE OR DELETE ON {tbltrans}"
                 " FOR EACH ROW EXECUTE FUNCTION kel_closed_day()")
        << named(u"CREATE TRIGGER tbltrans2_closed BEFORE INSERT OR UPDATE OR DELETE ON"
                 " {tbltrans2} FOR EACH ROW EXECUTE FUNCTION kel_closed_day()")
        << moneyGuards()
        << parkingGuards()
        // The counter starts after the highest number the store's sales carry, 1 in an empty
        // store; one row only.
        << named(u"CREATE TABLE {tblcounter} (one boolean PRIMARY KEY DEFAULT true CHECK (one),"
                 " {nexttransid} bigint NOT NULL)")
        << named(u"INSERT INTO {tblcounter} ({nexttransid}) "_s + afterNumbersInUse())
        << named(u"CREATE TABLE {tblstoreversion} (one boolean PRIMARY KEY DEFAULT true"
                 " CHECK (one), {version} integer NOT NULL)")
        // Version 0 until the version is written, with a bound value, in the same transaction.
        << named(u"INSERT INTO {tblstoreversion} ({version}) VALUES (0)");
    return statements;
}

// The casts of the reporting views. A number is written as the register shows it: digits
// with a point or a comma, maybe an exponent; a whole number has 1 to 18 digits; a time is
// UTC in ISO form. Anything else, however it came there, is NULL rather than an error, so one
// odd value never breaks a report. The guards come first in nested CASEs, which the server
// evaluates in order, so no cast ever sees a text it would refuse.
QStringList createReportingViews()
{
    QStringList statements{
        uR"(CREATE OR REPLACE FUNCTION kel_number(v text) RETURNS numeric LANGUAGE sql
 IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN v ~
 '^\s*[-+]?([0-9]{1,255}([.,][0-9]{0,255})?|[.,][0-9]{1,255})([eE][-+]?[0-9]{1,2})?\s*$'
 THEN replace(v, ',', '.')::numeric END $$)"_s,
        uR"(CREATE OR REPLACE FUNCTION kel_integer(v text) RETURNS bigint LANGUAGE sql
 IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN v ~ '^\s*[-+]?[0-9]{1,18}\s*$'
 THEN v::bigint END $$)"_s,
        uR"(CREATE OR REPLACE FUNCTION kel_time(v text) RETURNS timestamptz LANGUAGE sql
 STABLE PARALLEL SAFE AS $$ SELECT CASE WHEN v ~
 '^[1-9][0-9]{3}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9](\.[0-9]{1,6})?Z$'
 THEN CASE WHEN substr(v, 9, 2)::int <= extract(day FROM make_date(substr(v, 1, 4)::int,
 substr(v, 6, 2)::int, 1) + interval '1 month - 1 day') THEN v::timestamptz END END $$)"_s,
        named(u"CREATE OR REPLACE VIEW kel_items AS SELECT i.{itemcode} AS itemcode,"
              " i.{itemname} AS itemname, kel_number(i.{price}) AS price,"
              " NOT EXISTS (SELECT 1 FROM {tblitemretired} r WHERE r.{itemcode} = i.{itemcode})"
              " AS sold, i.{kelorder} AS kelorder FROM {tblitem} i"),
        named(u"CREATE OR REPLACE VIEW kel_sales AS SELECT t.{transid} AS transid,"
              " kel_integer(t.{transid}) AS number, tt.{session} AS session,"
              " kel_time(tt.{openedat}) AS opened_at, kel_time(tt.{paidat}) AS paid_at,"
              " kel_number(t.{totalamount}) AS total, kel_number(t.{paid}) AS paid,"
              " kel_number(t.{Change}) AS change, t.{kelorder} AS kelorder"
              " FROM {tbltrans} t LEFT JOIN {tbltranstime} tt ON tt.{transid} = t.{transid}"),
        named(u"CREATE OR REPLACE VIEW kel_sale_lines AS SELECT l.{transid} AS transid,"
              " kel_integer(l.{transid}) AS number, l.{itemcode} AS itemcode,"
              " l.{itemname} AS itemname, kel_number(l.{qty}) AS qty,"
              " kel_number(l.{price}) AS price, kel_number(l.{total}) AS total,"
              " l.{kelorder} AS kelorder FROM {tbltrans2} l"),
        named(u"CREATE OR REPLACE VIEW kel_sessions AS SELECT s.{session} AS session,"
              " kel_time(s.{opened}) AS opened_at, kel_time(s.{closed}) AS closed_at,"
              " s.{znumber} AS z_number, kel_number(s.{openingfloat}) AS opening_float,"
              " kel_number(s.{cashcounted}) AS cash_counted FROM {tblsession} s"),
        named(u"CREATE OR REPLACE VIEW kel_tenders AS SELECT t.{transid} AS transid,"
              " kel_integer(t.{transid}) AS number, t.{tender} AS tender,"
              " kel_number(t.{amount}) AS amount, t.{kelorder} AS kelorder FROM {tbltender} t"),
        named(u"CREATE OR REPLACE VIEW kel_refunds AS SELECT r.{transid} AS transid,"
              " kel_integer(r.{transid}) AS number, r.{original} AS original,"
              " kel_integer(r.{original}) AS original_number, l.{line} AS line,"
              " l.{qty} AS qty FROM {tblrefund} r LEFT JOIN {tblrefundline} l"
              " ON l.{transid} = r.{transid}"),
        named(u"CREATE OR REPLACE VIEW kel_voids AS SELECT v.{transid} AS transid,"
              " kel_integer(v.{transid}) AS number, v.{session} AS session,"
              " kel_time(v.{voidedat}) AS voided_at, v.{reason} AS reason FROM {tblvoid} v"),
        named(u"CREATE OR REPLACE VIEW kel_drawer AS SELECT d.{session} AS session,"
              " d.{kind} AS kind, kel_number(d.{amount}) AS amount, d.{reason} AS reason,"
              " kel_time(d.{movedat}) AS moved_at, d.{kelorder} AS kelorder FROM {tbldrawer} d"),
        // The server would write a view over one table through to its table: these are for
        // reading, and what the register keeps is written by the register alone.
        u"CREATE OR REPLACE FUNCTION kel_read_only() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'the view % is for reading; the register writes its tables',"
        " TG_TABLE_NAME; END $$"_s,
    };
    for (const QString& view :
         {u"kel_items"_s, u"kel_sales"_s, u"kel_sale_lines"_s, u"kel_sessions"_s, u"kel_tenders"_s,
          u"kel_refunds"_s, u"kel_voids"_s, u"kel_drawer"_s}) {
        // Made once: a view made anew keeps its trigger.
        statements << u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname ="
                      " '%1_read_only' AND tgrelid = '%1'::regclass) THEN CREATE TRIGGER"
                      " %1_read_only INSTEAD OF INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW"
                      " EXECUTE FUNCTION kel_read_only(); END IF; END $$"_s.arg(view);
    }
    return statements;
}

QString analyzeStore()
{
    QStringList names;
    for (const QStringView table : schema::tables() + schema::laterTables())
        names << name(table);
    for (const QStringView table : {schema::server::tblcounter, schema::server::tblstoreversion})
        names << name(table);
    return u"ANALYZE "_s + names.join(u", "_s);
}

QString tablesHeld()
{
    QStringList names;
    for (const QStringView table : schema::tables() + schema::laterTables())
        names << u"'"_s + table.toString() + u"'"_s;
    for (const QStringView table : {schema::server::tblcounter, schema::server::tblstoreversion})
        names << u"'"_s + table.toString() + u"'"_s;
    return u"SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"
           " AND tablename IN (%1)"_s.arg(names.join(u", "_s));
}

const QString indexNames =
    u"SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"_s;
const QString durableCommits = u"SET synchronous_commit = on"_s;
const QString lockTimeout = u"SELECT set_config('lock_timeout', ?, false)"_s;
const QString statementTimeout = u"SELECT set_config('statement_timeout', ?, false)"_s;
const QString serverTime = u"SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint"_s;
const QString beginReading = u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s;
const QString beginWriting = u"BEGIN ISOLATION LEVEL READ COMMITTED"_s;
const QString writeLock =
    u"SELECT txid_current(), (extract(epoch FROM clock_timestamp()) * 1000)::bigint"
    " FROM (SELECT pg_advisory_xact_lock(?)) AS l"_s;
const QString transactionId = u"SELECT txid_current()"_s;
const QString transactionStatus = u"SELECT txid_status(?)"_s;
const QString endBackend = u"SELECT pg_terminate_backend(?, ?)"_s;
const QString readVersion = named(u"SELECT {version} FROM {tblstoreversion}");
const QString writeVersion = named(u"UPDATE {tblstoreversion} SET {version} = ?");
const QString probeWrite = named(u"UPDATE {tblstoreversion} SET {version} = {version}");
const QString takeNumber =
    named(u"UPDATE {tblcounter} SET {nexttransid} = {nexttransid} + 1 RETURNING {nexttransid} - 1");
const QString readCounter = named(u"SELECT {nexttransid} FROM {tblcounter}");
const QString counterAfterNumbersInUse =
    named(u"UPDATE {tblcounter} SET {nexttransid} = ("_s + afterNumbersInUse() + u")"_s);
const QString counterAndNumbersInUse =
    named(u"SELECT {nexttransid}, ("_s + afterNumbersInUse() + u") FROM {tblcounter}"_s);

QString restartStoreOrder(QStringView table, qint64 next)
{
    return u"ALTER TABLE %1 ALTER COLUMN %2 RESTART WITH %3"_s.arg(name(table), name(storeOrder))
        .arg(next);
}

const QString indexCheckOffered =
    u"SELECT count(*) FROM pg_proc WHERE proname = 'bt_index_check'"_s;
const QString checkIndex = u"SELECT bt_index_check(to_regclass(?))"_s;

const QString retireItem =
    named(u"INSERT INTO {tblitemretired} ({itemcode}) VALUES (?) ON CONFLICT DO NOTHING");

} // namespace postgres

// --- Copying a store from one engine to another ---

namespace copy {

QString recordCount(QStringView table)
{
    return u"SELECT count(*) FROM %1"_s.arg(name(table));
}

QString highestPlace(QStringView table, QStringView storeOrder)
{
    return u"SELECT max(%1) FROM %2"_s.arg(storeOrder.toString(), name(table));
}

QString recordsAfter(QStringView table, const QStringList& columns, QStringView storeOrder)
{
    return u"SELECT %1, %2 FROM %3 WHERE %1 > ? ORDER BY %1 LIMIT ?"_s.arg(
        storeOrder.toString(), namesOf(columns), name(table));
}

QString addAtPlaces(QStringView table, const QStringList& columns, QStringView storeOrder, int rows,
                    bool placeIsGenerated)
{
    const QString record = u'(' + placeholders(columns.size() + 1) + u')';
    return u"INSERT INTO %1 (%2, %3)%4 VALUES %5"_s.arg(
        name(table), storeOrder.toString(), namesOf(columns),
        placeIsGenerated ? u" OVERRIDING SYSTEM VALUE"_s : QString(),
        QStringList(rows, record).join(u", "_s));
}

} // namespace copy

// --- The store check ---

namespace check {

// The engine's full check: every page, every record, every index entry against its table.
const QString integrity = u"PRAGMA integrity_check"_s;

const char* const currencySum = "kel_currency_sum";

// One pass over the sale lines, grouped by their sale along the index on (transid, ...): each
// sale with the number of its lines and their currency sum, then each group of lines whose
// sale number no sale has. A line belongs to a sale whose number is equal as stored, which is
// how the register's selections find the lines of a sale.
const QString salesWithTheirLines = named(
    u"WITH lines AS MATERIALIZED ("
    "  SELECT {transid}, COUNT(*) AS line_count, %1({total}) AS line_sum"
    "  FROM {tbltrans2} GROUP BY {transid}) "
    "SELECT t.rowid, t.{transid}, t.{paid}, t.{Change}, t.{totalamount}, lines.line_count,"
    "  lines.line_sum "
    "FROM {tbltrans} AS t LEFT JOIN lines ON lines.{transid} = t.{transid} "
    "UNION ALL "
    "SELECT NULL, lines.{transid}, NULL, NULL, NULL, lines.line_count, lines.line_sum "
    "FROM lines "
    "WHERE NOT EXISTS (SELECT 1 FROM {tbltrans} AS t WHERE t.{transid} = lines.{transid})"_s.arg(
        QLatin1String(currencySum)));

const QString linesOfSale =
    named(u"SELECT rowid, {total} FROM {tbltrans2} WHERE {transid} = ? ORDER BY rowid");

const char* const oddLine = "kel_odd_line";

// One pass over the lines in the engine; only the odd ones come back through the driver.
const QString oddLines =
    named(u"SELECT rowid, {transid}, {qty}, {total} FROM {tbltrans2} WHERE %1({qty}, {total})"
          " ORDER BY rowid"_s.arg(QLatin1String(oddLine)));

const QString refunds = named(u"SELECT {transid} FROM {tblrefund}");

const QString refundedLines =
    named(u"SELECT r.{line}, l.rowid, l.{transid}, l.{qty}, sum(r.{qty}),"
          " group_concat(DISTINCT r.{transid}) FROM {tblrefundline} r"
          " LEFT JOIN {tbltrans2} l ON l.rowid = r.{line} GROUP BY r.{line} ORDER BY r.{line}");

// A sale's record is its first with that number, as everywhere else in the register.
const QString tenderedSales =
    named(u"SELECT d.{transid}, t.rowid, t.{paid}, t.{Change}, t.{totalamount}, %1(d.{amount})"
          " FROM {tbltender} d LEFT JOIN {tbltrans} t"
          " ON t.rowid = (SELECT min(rowid) FROM {tbltrans} WHERE {transid} = d.{transid})"
          " GROUP BY d.{transid} ORDER BY min(d.rowid)"_s.arg(QLatin1String(currencySum)));

const QString voidedWithPayment =
    named(u"SELECT t.rowid, t.{transid}, t.{paid} FROM {tblvoid} v"
          " JOIN {tbltrans} t ON t.{transid} = v.{transid} WHERE t.{paid} IS NOT NULL"
          " OR t.{Change} IS NOT NULL OR t.{totalamount} IS NOT NULL ORDER BY t.rowid");

// A number and a real of the same value are one value.
QString repeatedValues(QStringView table, QStringView column)
{
    return u"SELECT %2, group_concat(rowid) FROM %1 GROUP BY %2 HAVING COUNT(*) > 1"_s.arg(
        name(table), name(column));
}

// Every number sorts before every text, so the index yields them alone. A store the register
// wrote has none, so looking each up as text costs nothing there.
QString heldAsNumbers(QStringView table, QStringView column)
{
    return u"SELECT rowid, %2 FROM %1 WHERE %2 < ''"_s.arg(name(table), name(column));
}

QString heldAsText(QStringView table, QStringView column)
{
    return u"SELECT rowid FROM %1 WHERE %2 = ? ORDER BY rowid"_s.arg(name(table), name(column));
}

} // namespace check

// --- Backups ---

namespace backup {

// A copy is written without a journal and without waiting for the disk: until it has its name
// it is nobody's store, a failed copy is removed, and it is flushed whole before it is named.
const char* const prepareCopy = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF";
// The copy carries the store's write-ahead mode in its header; a backup is one file that can be
// read where it lies, even on a medium that cannot be written. The register puts a restored
// store back into write-ahead mode when it opens it. The change waits for no disk either: the
// whole copy is flushed once, after it, before it is named.
const char* const oneFileCopy = "PRAGMA synchronous = OFF; PRAGMA journal_mode = DELETE";
// Only a program that has the store to itself gets the exclusive lock, and keeps it until it
// closes the store; the change of journal mode then merges the write-ahead log into the file.
const char* const exclusiveLock = "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT";
const char* const mergeLog = "PRAGMA journal_mode = DELETE";

} // namespace backup

} // namespace sql
