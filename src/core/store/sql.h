#pragma once

#include "store/schema.h"
#include "store/selections.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

// Every statement the program gives the store, in one place: each is a named constant here, or
// built here from the schema's names. Values are bound to a ?, never written into a statement,
// so no text a cashier types can become part of one; only the statements that take no bound
// value (two pragmas, and the restart of a server's ordering key) are written with a whole number
// of the program's (a store version, a timeout, a place). The sections follow the code that runs
// them.
class PreparedStatement;

namespace sql {

// A statement and the values for its ?, in order.
struct Statement
{
    QString text;
    QVariantList values;
};

// A name of the schema as the statements write it, quoted.
QString name(QStringView identifier);

// Prepares a statement on the query, binds the values in order and runs it; the store's error
// when any of it fails. The query then holds the statement's records.
[[nodiscard]] QSqlError run(QSqlQuery& query, const QString& statement,
                            const QVariantList& values = {});
// Runs a statement that takes no value and gives the first column of its records, as texts.
[[nodiscard]] QSqlError readTexts(QSqlDatabase db, const QString& statement, QStringList& texts);
// The same on a query of its own, for a statement whose records nobody reads.
[[nodiscard]] QSqlError run(QSqlDatabase db, const QString& statement,
                            const QVariantList& values = {});
// Runs a statement prepared for one use (which a connection that keeps its statements prepares
// once) with bound values; its query holds the rows.
[[nodiscard]] QSqlError run(PreparedStatement& statement, const QVariantList& values);

// --- The schema: the tables and their indexes (schema::create, the store upgrade) ---

QString createTable(QStringView table);
// Creates the index unless the store has it already, so that the store upgrade can run it on a
// store made before the index came (schema::Index::since).
QString createIndex(const schema::Index& index);

// --- Opening a store: the probes of its trees (StoreConnection::open) ---

// The first and the last record of a table in store order.
QStringList tableProbes(QStringView table, QStringView storeOrder);
// The first and the last entry of an index.
QStringList indexProbes(const schema::Index& index);

// --- Record sets (RecordSet) ---

// The records a selection chooses, each with its place in the store first, in store order.
Statement selectRecords(const Selection& selection, QStringView storeOrder);
// A new record with the columns, in that order; a record of missing values without any.
QString insertRecord(QStringView table, const QStringList& columns);
// rows new records with the columns (at least one), in one statement: the values of the first
// record, then of the next.
QString insertRecords(QStringView table, const QStringList& columns, int rows);
// Sets the columns, in that order, of the record at the place bound last.
QString updateRecord(QStringView table, const QStringList& columns, QStringView storeOrder);
QString deleteRecord(QStringView table, QStringView storeOrder);

// --- Numbering a new sale (sale::nextTransactionNumber) ---

// Whether a record of the table carries a transaction number, bound as its text and as the
// number it spells.
QString numberInUse(QStringView table);
// The highest whole number below 10^18 that a record of the tables carries as its transaction
// number, as a number or as a text of digits; null when there is none.
QString highestWholeNumberInUse(const QList<QStringView>& tables);

// --- The store upgrade's steps (StoreUpgrade) ---

namespace upgrade {

// Version 1, the day's takings: the cash sessions, the times and session of each sale, and the
// triggers that keep a closed session's sales as they were closed.
QStringList takings();
// Version 2: the items no longer sold.
QStringList retiredItems();
// Version 4: the sales a close carried from its session into the next.
QStringList carryOver();
// Version 5: the tenders of each sale, refunds and what they took back, voided sales and the
// cash moved in and out of the drawer without a sale.
QStringList money();
// Version 6: the sales parked at the counter, and the guard that keeps each as it was parked.
QStringList parking();

} // namespace upgrade

// --- Parked sales (sale::parkSale, sale::recallSale) ---

namespace parking {

// Every parked sale (number, session, time parked), the one parked last first.
QString parkedSales(QStringView storeOrder);

} // namespace parking

// --- Cash sessions and the times of sales (Sessions) ---

namespace sessions {

// A session's columns, in the order Sessions reads them: the open one, one by its number, one by
// its Z number (bound).
QString openSession();
QString sessionByNumber();
QString sessionOfZ();
// A new open session with its opening time and float.
QString startSession();
// The number the next Z report gets.
QString nextZNumber();
// Closes the open session bound last: its close time, Z number and cash counted.
QString closeSession();
QString setOpeningFloat();
// The sales of the session bound that hold no payment, in the order they were opened, for the
// close to carry over into the next session: a sale recorded as carried (its number, the session
// closed, the next session), then moved into the next session (bound first) from the closed one.
// A store that keeps the money beyond cash (money) carries no voided sale over: it is done with.
QString openSalesOfSession(QStringView storeOrder, bool money);
QString recordCarryOver();
QString moveToSession();
// The sales a close carried from the session bound into the next, with the times they were opened
// and the session they went into, in the order they were opened.
QString carriedFrom(QStringView storeOrder);
// A sale's times: when it was opened and in which session, when it was paid.
QString recordOpened();
QString recordOpenedAndPaid();
QString recordPaid();
// The time a sale was paid, by its number (bound).
QString paidTimeOfSale();
// The sales of a session, each with its times and its record's amounts, in the order they were
// opened; the sales without times (session 0), in store order; the sales paid between two
// times, and those opened between them and not paid. Each then with whether it is a refund and,
// for a voided sale, when and why it was voided: a store that keeps the money beyond cash
// (money) says so, one of an earlier version gives none of it.
QString salesOfSession(QStringView storeOrder, bool money);
QString salesWithoutSession(QStringView storeOrder);
QString salesBetween(QStringView storeOrder, bool money);
// The tender rows (number, tender, amount) of the sales of a session (bound), and of those paid
// between two times, in store order.
QString tendersOfSession(QStringView storeOrder);
QString tendersBetween(QStringView storeOrder);
// The line totals of the sale whose number is bound.
QString lineTotalsOfSale();
// The cash moved in and out of the drawer without a sale (kind, amount, reason, time), in a
// session (bound) and between two times, in time order.
QString drawerOfSession(QStringView storeOrder);
QString drawerBetween(QStringView storeOrder);

} // namespace sessions

// --- Refunds (sale::refund) ---

namespace money {

// The sale's record as a refund reads it, the first of that number: paid, change and total, then
// whether it is a refund itself and whether it was voided.
QString saleToRefund(QStringView storeOrder);
// The sale's lines, each its place, code, name, quantity, price and total, and what the refunds
// of that sale took back of it so far.
QString linesToRefund(QStringView storeOrder);
// The tender rows of a transaction, and those of every refund of a sale, in the order saved.
QString tendersOf(QStringView storeOrder);
QString tendersGivenBack(QStringView storeOrder);

} // namespace money

// --- The catalogue's upkeep (itemstore) ---

namespace items {

// Every item in store order with its place first and, last, whether it is still sold.
QString everyItem(QStringView storeOrder);
// The same columns for the items at the count places bound, in store order.
QString itemsAt(QStringView storeOrder, int count);
// What a search reads of every item, in store order: its place, code and name.
QString searchableItems(QStringView storeOrder);
// The places of the items no longer sold, in store order.
QString retiredPlaces(QStringView storeOrder);
QString isRetired();
QString retire();
QString sellAgain();
QString removeItem(QStringView storeOrder);
QString addItem();
// The name and the price of the item at the place bound last.
QString changeItem(QStringView storeOrder);

} // namespace items

// --- Transactions ---

extern const QString commit;
extern const QString rollback;

// --- What only SQLite understands (SqliteEngine) ---

namespace sqlite {

// The column that every table has without declaring it: a record's place, in the order the
// records were added.
extern const QString storeOrder;
extern const QString indexNames;
extern const QString writeAheadLog;
extern const QString fullSync;
// A transaction that takes no lock until it reads, and reads one state of the store from then on.
extern const QString beginReading;
// A transaction that takes the write lock at once, not at its first write.
extern const QString beginWriting;
extern const QString readVersion;
QString writeVersion(int version);
// Moves as much of the log into the store file as no other connection still reads, waiting for
// none; the log itself is left to the next commit to start over.
extern const QString walCheckpoint;
// Leaves every checkpoint of the log to the register's own moves, off its window's thread.
extern const QString noAutomaticCheckpoint;

} // namespace sqlite

// --- What only PostgreSQL understands (PostgresEngine) ---

namespace postgres {

// The ordering key every table has there, and the clause that hands an insert's back.
extern const QString storeOrder;
extern const QString returningPlace;
// The tables, their indexes, the closed day's guard, the counter and the version rows of a new
// store on the server, in order; the caller writes the version.
QStringList createStore();
// The money tables' indexes and the voided sale's guard (part of createStore), and what takes a
// server's store of version 4 to version 5: the money tables with them.
QStringList moneyGuards();
QStringList upgradeToMoney();
// The parked sale's guard (part of createStore), and what takes a server's store of version 5 to
// version 6: the table of parked sales with it.
QStringList parkingGuards();
QStringList upgradeToParking();
// The read-only views with typed columns for reporting tools (kel_items, kel_sales,
// kel_sale_lines, kel_sessions) and the casts they read the texts with, made anew where they
// are already: a text that is no number (or no time) reads as NULL there, never as an error.
QStringList createReportingViews();
// The statistics of every table of the store, which the server's planner needs for the
// takings queries once the tables were filled.
QString analyzeStore();
// How many of the store's tables the database holds already.
QString tablesHeld();
extern const QString indexNames;
// Every commit waits until the server has it on disk; a lock is waited for as long as bound
// (in ms).
extern const QString durableCommits;
extern const QString lockTimeout;
// The longest the server works on one statement (in ms, bound).
extern const QString statementTimeout;
// The server's clock now, as milliseconds since the epoch.
extern const QString serverTime;
extern const QString beginReading;
extern const QString beginWriting;
// The store's write lock (the number bound), held to the end of the transaction, the
// transaction's id, and the server's clock once the lock is held (ms since the epoch).
extern const QString writeLock;
extern const QString transactionId;
// Whether the transaction whose id is bound committed.
extern const QString transactionStatus;
// Ends the server process with the id bound first and waits for it as long as bound second (ms).
extern const QString endBackend;
extern const QString readVersion;
extern const QString writeVersion;
// A write that changes nothing, to learn whether the store can be written.
extern const QString probeWrite;
// The counter's number, the counter moved on.
extern const QString takeNumber;
// The next number the counter hands out, and the counter set after the highest number the
// store's sales carry (a store copied in from a file).
extern const QString readCounter;
extern const QString counterAfterNumbersInUse;
// The counter's next number beside the one after the highest number in use.
extern const QString counterAndNumbersInUse;
// The table's ordering key, set to go on at the place given: a whole number of the program's
// (one after the highest place in use), as the server takes no bound value there.
QString restartStoreOrder(QStringView table, qint64 next);
// Whether the server offers its own check of an index's tree (amcheck), and that check of the
// index whose name is bound.
extern const QString indexCheckOffered;
extern const QString checkIndex;
// An item marked twice as no longer sold stays marked once.
extern const QString retireItem;

} // namespace postgres

// --- Copying a store from one engine to another (StoreCopy) ---

namespace copy {

// How many records the table holds, and its highest place (null when it holds none).
QString recordCount(QStringView table);
QString highestPlace(QStringView table, QStringView storeOrder);
// The records of the table after the place bound first, at most as many as bound second, in
// store order: each its place first, then the columns.
QString recordsAfter(QStringView table, const QStringList& columns, QStringView storeOrder);
// rows new records, each given its place first and then the columns. Where the engine fills the
// ordering key itself (placeIsGenerated), the statement says that the places are given.
QString addAtPlaces(QStringView table, const QStringList& columns, QStringView storeOrder, int rows,
                    bool placeIsGenerated);

} // namespace copy

// --- The store check (StoreCheck) ---

namespace check {

extern const QString integrity;
// The name of the currency sum the check gives the engine, for the statements that call it.
extern const char* const currencySum;
// Each sale with the count and the currency sum of its lines, then each group of lines whose
// sale no sale record has.
extern const QString salesWithTheirLines;
extern const QString linesOfSale;
// The name of the test of one line the check gives the engine: true for a line whose quantity is
// no number or whose total is below zero.
extern const char* const oddLine;
// Every line that test picks, in store order.
extern const QString oddLines;
// The money beyond cash, in a store that keeps it: the numbers of the refunds; each sale line
// that refunds took back (the place named first), with the line's place, sale and quantity (null
// for a place no line has), the quantity the refunds took of it and which refunds, in order of
// the place; each sale that has tender rows, with its record's place and payment and the currency
// sum of the rows (null for a number no sale record has); each voided sale whose record holds a
// payment, in store order.
extern const QString refunds;
extern const QString refundedLines;
extern const QString tenderedSales;
extern const QString voidedWithPayment;
// Each value that records of the table hold more than once, with those records.
QString repeatedValues(QStringView table, QStringView column);
// The records that hold the column as a number.
QString heldAsNumbers(QStringView table, QStringView column);
// The records that hold the column as the text bound.
QString heldAsText(QStringView table, QStringView column);

} // namespace check

// --- Backups (StoreBackup), run through the engine's own interface ---

namespace backup {

extern const char* const prepareCopy;
extern const char* const oneFileCopy;
extern const char* const exclusiveLock;
extern const char* const mergeLog;

} // namespace backup

} // namespace sql
