// kel-store: the store tool. It creates an empty store for the register, optionally with a
// small demo catalogue, checks a store, takes and restores backups, and moves a store file onto
// a server. A STORE is a store file or the URL of a store on a server.
//
//   kel-store init PATH [--demo]
//   kel-store init postgresql://USER@HOST:PORT/DATABASE
//   kel-store migrate PATH URL
//   kel-store check STORE
//   kel-store backup STORE DEST
//   kel-store restore BACKUP PATH
//   kel-store report STORE [--session N | --z N | --from DATE --to DATE] [--format text|csv|json]
//   kel-store items export STORE FILE
//   kel-store items import STORE FILE [--dry-run]
//
// It never writes over a file that exists already, so a shop's store cannot be overwritten by
// mistake; restore alone replaces a store, and keeps the one it replaced beside it.

#include "sale/catalogue.h"
#include "sale/takings.h"
#include "sale/takingsreport.h"
#include "store/connection.h"
#include "store/ownconnection.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "store/servercheck.h"
#include "store/storebackup.h"
#include "store/storecheck.h"
#include "store/storemigration.h"
#include "store/upgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The tool runs one command per call: main picks it from the first argument, and each command
// function returns the exit code that main hands back. Failures go through fail or failedCopy to
// stderr with code 1, while a malformed command line ends in usage with code 2. The store work
// itself is done by the StoreConnection, StoreBackup, StoreCheck and sale calls; the functions
// here order those calls, choose the wording and clean up. The report and items commands each open
// a named database connection of their own, and every handle on it has to be gone before that name
// is removed.
struct DemoItem
{
    QString itemcode;
    QString itemname;
    QString price;
};

// Prices are kept as the cashier would type them into the new item dialog.
const DemoItem demoCatalogue[] = {
    {u"4001"_s, u"Bread, white loaf"_s, u"2.20"_s},
    {u"4002"_s, u"Milk 1 l"_s, u"1.15"_s},
    {u"4003"_s, u"Butter 250 g"_s, u"2.95"_s},
    {u"4004"_s, u"Eggs, box of 6"_s, u"2.40"_s},
    {u"4005"_s, u"Apples 1 kg"_s, u"3.10"_s},
    {u"4006"_s, u"Coffee beans 500 g"_s, u"7.85"_s},
    {u"4007"_s, u"Tea, 40 bags"_s, u"3.25"_s},
    {u"4008"_s, u"Chocolate bar"_s, u"1.50"_s},
    {u"4009"_s, u"Orange juice 1 l"_s, u"2.65"_s},
    {u"4010"_s, u"Cheddar 200 g"_s, u"3.45"_s},
    {u"4011"_s, u"Pasta 500 g"_s, u"1.35"_s},
    {u"O'H-12"_s, u"O'Hara's oat biscuits"_s, u"12.5"_s},
};

// Returns the exit code as well as printing, so a caller can end with "return fail(...)". The
// message goes to stderr, which keeps stdout for results such as a report or a list of faults.
int fail(const QString& message)
{
    QTextStream(stderr) << "kel-store: " << message << Qt::endl;
    return 1;
}

// Exit codes: 0 done (check: the store is sound), 1 failed or faults found, 2 usage.
int usage()
{
    QTextStream(stderr)
        << "usage: kel-store init PATH [--demo]\n"
           "       kel-store init postgresql://USER@HOST:PORT/DATABASE\n"
           "       kel-store migrate PATH URL\n"
           "       kel-store check STORE\n"
           "       kel-store backup STORE DEST\n"
           "       kel-store restore BACKUP PATH\n"
           "       kel-store report STORE [--session N | --z N | --from DATE --to DATE]\n"
           "                        [--format text|csv|json]\n"
           "       kel-store items export STORE FILE\n"
           "       kel-store items import STORE FILE [--dry-run]\n"
           "  A STORE is a store file, or a store on a PostgreSQL server named by its URL,\n"
           "  postgresql://USER@HOST:PORT/DATABASE; the password comes from ~/.pgpass or\n"
           "  PGPASSWORD, never from the URL.\n"
           "  init     creates an empty store at PATH; --demo adds a small catalogue. With a\n"
           "           URL, creates the store's tables in the server's database, which must\n"
           "           hold none of them.\n"
           "  migrate  copies the store file at PATH, as it stands while the register may go on\n"
           "           selling, into the empty store that init URL made, in one transaction:\n"
           "           every record in its order, the sessions, the times and the items no\n"
           "           longer sold; the sale numbers go on after the highest in use. A store of\n"
           "           an earlier version is brought up to date on the way (the file is left as\n"
           "           it is). Commits only once every record has been read back as it is in\n"
           "           the file; otherwise the server's database is left as it was.\n"
           "  check    checks the store's pages and the register's own rules (each paid sale's\n"
           "           total is the sum of its lines and no more than was paid, no sale number\n"
           "           or item code twice, no line without its sale); prints a line per fault.\n"
           "           On a server, the faults name records by their place (kelorder), the\n"
           "           sale-number counter must be past every number in use, and the server\n"
           "           checks its indexes too where it offers amcheck.\n"
           "  backup   writes a checked copy of the store to the new file DEST, which must not\n"
           "           exist, while the register may go on selling; a server's store becomes a\n"
           "           store file, which migrate brings back.\n"
           "  restore  puts a copy of BACKUP in place of the store file PATH once it passes the\n"
           "           check, and keeps the replaced store beside it as\n"
           "           PATH.replaced-YYYYMMDD-HHMMSS. Close the register first. A backup goes\n"
           "           onto a server with init URL and migrate BACKUP URL.\n"
           "  report   the day's takings: of the open session by default, of session N, of the\n"
           "           session Z report N closed, or of the sales paid on the days from DATE to\n"
           "           DATE (YYYY-MM-DD, local time, both included). Session 0 holds the sales\n"
           "           from before the store kept sessions. JSON keys stay the same from version\n"
           "           to version.\n"
           "  items export  writes the catalogue to FILE as CSV (itemcode,itemname,price).\n"
           "  items import  adds the file's new codes and gives existing codes the file's name\n"
           "           and price, all in one transaction, and only when every row can be taken;\n"
           "           --dry-run only says what it would do. Prints the counts; exits 1 when\n"
           "           any row is refused.\n";
    return 2;
}

// Writes the demo items one record at a time and stops at the first error. Items before the
// failing one may already be in the store by then; the caller, init, deals with that by removing
// the whole file.
QSqlError addDemoCatalogue(const QString& path)
{
    OwnConnection store;
    if (const QSqlError error = store.open(path, StoreConnection::busyTimeoutMs); error.isValid())
        return error;
    for (const DemoItem& item : demoCatalogue) {
        // A fresh record set is opened for each item, on a selection meant for new records. The
        // order matters: addNew starts the record, setField fills it, and only update reports
        // whether it was stored.
        RecordSet items(store.db());
        if (const QSqlError error = items.open(selections::newRecords(schema::table::tblitem));
            error.isValid())
            return error;
        items.addNew();
        items.setField(schema::column::itemcode, item.itemcode);
        items.setField(schema::column::itemname, item.itemname);
        items.setField(schema::column::price, item.price);
        if (const QSqlError error = items.update(); error.isValid())
            return error;
    }
    return {};
}

// A store on a server: the tables, the counter and the version, in one transaction, in a
// database that holds none of them yet.
int initServer(const QString& url, bool demo)
{
    // Refused before the server is contacted, so a wrong --demo leaves the database untouched.
    if (demo)
        return fail(u"--demo is for a store file; add the items to a server's store with the "
                    "items window or kel-store items import"_s);
    if (const QSqlError error = StoreConnection::createServerStore(url); error.isValid())
        return fail(u"could not create the store: %1 (%2)"_s.arg(error.driverText(),
                                                                 error.databaseText().trimmed()));
    QString problem;
    // The parse result is used without a test, which relies on createServerStore having just
    // succeeded with the same url. Keep this line after that call. The message prints the
    // address's shown() form, not the url as typed.
    QTextStream(stdout) << "created the store on " << ServerAddress::parse(url, problem)->shown()
                        << Qt::endl;
    return 0;
}

// Creates a store file in three steps: claim the path with an empty file, build the store in it,
// then add the demo items if asked. An error in either of the later steps removes the file, so a
// failed init can be run again with the same path.
int init(const QString& path, bool demo)
{
    // A store file's path never holds "://"; a server's address always does.
    if (path.contains(u"://"_s))
        return initServer(path, demo);
    // Creating the file first, exclusively, is what makes "never overwrite" hold even if two
    // tools race for the same path.
    QFile file(path);
    // NewOnly makes the open fail if the file exists, in one step with creating it. The exists()
    // call below only chooses the wording of the message; it decides nothing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(u"will not create %1: %2"_s.arg(
            path, file.exists() ? u"the file exists already"_s : file.errorString()));
    // Only the claim on the path is needed, so the handle is given up before createStore opens the
    // same path. SQLite takes a file of zero length as a new, empty database.
    file.close();

    QSqlError error = StoreConnection::createStore(path);
    if (!error.isValid() && demo)
        error = addDemoCatalogue(path);
    if (error.isValid()) {
        // Removing is right only because the NewOnly open succeeded above, so this file was made
        // by this very call. Do not move this ahead of that open, or it could delete a store that
        // was there before.
        QFile::remove(path);
        return fail(u"could not create the store %1: %2"_s.arg(path, error.text()));
    }
    QTextStream(stdout) << "created " << path << (demo ? " with the demo catalogue" : "")
                        << Qt::endl;
    return 0;
}

// A store named by a URL is on a server; anything else names a store file.
bool onServer(const QString& store)
{
    return store.contains(u"://"_s);
}

// The store as messages name it: a file by its path, a server by HOST:PORT/DATABASE, never by
// the URL's text, which may hold a password.
QString shownStore(const QString& store)
{
    if (!onServer(store))
        return store;
    QString problem;
    const auto address = ServerAddress::parse(store, problem);
    return address ? address->shown() : u"the server"_s;
}

int migrate(const QString& path, const QString& url)
{
    if (onServer(path))
        return fail(u"migrate copies a store file onto a server: kel-store migrate PATH URL"_s);
    if (!onServer(url))
        return fail(
            u"%1 is not a server's URL: write it as postgresql://USER@HOST:PORT/DATABASE"_s.arg(
                url));
    const StoreMigration::Outcome outcome = StoreMigration::migrate(path, url);
    if (!outcome.ok()) {
        QTextStream err(stderr);
        err << "kel-store: nothing copied to " << shownStore(url) << ": " << outcome.failure
            << '\n';
        for (const QString& difference : outcome.differences)
            err << "  " << difference << '\n';
        err.flush();
        return 1;
    }
    QTextStream out(stdout);
    out << "copied " << path << " to " << shownStore(url);
    if (outcome.upgradedFrom >= 0)
        out << ", brought up to date on the way from store version " << outcome.upgradedFrom
            << " to " << StoreUpgrade::currentVersion();
    out << '\n';
    for (const StoreCopy::TableCount& count : outcome.copied)
        out << "  " << count.table.toString() << ": " << count.records
            << (count.records == 1 ? " record" : " records") << '\n';
    out << "every record read back from the server as the file holds it; the next sale number is "
        << outcome.nextNumber << Qt::endl;
    return 0;
}

int check(const QString& store)
{
    const QString path = shownStore(store);
    const StoreCheck::Outcome outcome =
        onServer(store) ? ServerCheck::check(store) : StoreCheck::checkFile(store);
    if (!outcome.failure.isEmpty())
        return fail(u"could not check %1: %2"_s.arg(path, outcome.failure));
    QTextStream out(stdout);
    for (const QString& fault : outcome.faults)
        out << fault << '\n';
    out.flush();
    if (!onServer(store)) {
        if (const QString leftovers =
                StoreBackup::unfinishedRestoresText(StoreBackup::unfinishedRestores(store));
            !leftovers.isEmpty())
            QTextStream(stderr) << "kel-store: " << leftovers << Qt::endl;
    }
    if (outcome.faults.isEmpty())
        return 0;
    const qsizetype count = outcome.faults.size();
    return fail(
        u"%1: %2 %3 found"_s.arg(path).arg(count).arg(count == 1 ? u"fault"_s : u"faults"_s));
}

// The first faults say what is wrong; `check` lists them all.
constexpr qsizetype faultsShown = 20;

// Shared by backup and restore. It prints the reason, then at most faultsShown faults: with 25
// faults, 20 are listed and the last line says "... and 5 more". With no faults only the reason
// appears, since mid on an empty list gives an empty list.
int failedCopy(const QString& what, const StoreBackup::Outcome& outcome)
{
    QTextStream err(stderr);
    err << "kel-store: " << what << ": " << outcome.failure << '\n';
    for (const QString& fault : outcome.faults.mid(0, faultsShown))
        err << "  " << fault << '\n';
    if (outcome.faults.size() > faultsShown)
        err << "  ... and " << outcome.faults.size() - faultsShown
            << " more; kel-store check lists them all\n";
    err.flush();
    return 1;
}

// The faults of the register's bookkeeping that a written copy keeps as the store holds them.
void warnOfBookkeeping(const StoreBackup::Outcome& outcome)
{
    if (outcome.warnings.isEmpty())
        return;
    QTextStream err(stderr);
    const qsizetype count = outcome.warnings.size();
    err << "kel-store: warning: the copy is sound and complete, but the check found " << count
        << (count == 1 ? " fault" : " faults")
        << " in the register's bookkeeping, kept in the copy as the store holds "
        << (count == 1 ? "it" : "them") << ":\n";
    for (const QString& fault : outcome.warnings.mid(0, faultsShown))
        err << "  " << fault << '\n';
    if (count > faultsShown)
        err << "  ... and " << count - faultsShown << " more; kel-store check lists them all\n";
    err.flush();
}

int backup(const QString& store, const QString& dest)
{
    if (onServer(dest))
        return fail(u"a backup is a new store file; a store goes onto a server with kel-store "
                    "init URL and kel-store migrate PATH URL"_s);
    const StoreBackup::Outcome outcome =
        onServer(store) ? StoreBackup::backupServer(store, dest) : StoreBackup::backup(store, dest);
    if (!outcome.ok())
        return failedCopy(u"no backup of %1 written"_s.arg(shownStore(store)), outcome);
    if (outcome.warnings.isEmpty())
        QTextStream(stderr) << "kel-store: backed up " << shownStore(store) << " to " << dest
                            << ", and the copy passed its check" << Qt::endl;
    else
        QTextStream(stderr) << "kel-store: backed up " << shownStore(store) << " to " << dest
                            << Qt::endl;
    warnOfBookkeeping(outcome);
    return 0;
}

int restore(const QString& backupPath, const QString& store)
{
    // A server's store is never replaced under its tills: a backup goes onto a server as a
    // migration does, into an empty database.
    if (onServer(store))
        return fail(u"restore replaces a store file; a backup goes onto a server with kel-store "
                    "migrate BACKUP URL, into a database that kel-store init URL has just made"_s);
    if (onServer(backupPath))
        return fail(u"a backup is a store file; kel-store backup URL DEST makes one of a "
                    "server's store"_s);
    const StoreBackup::Outcome outcome = StoreBackup::restore(backupPath, store);
    if (!outcome.ok())
        return failedCopy(u"%1 not restored"_s.arg(store), outcome);
    QTextStream err(stderr);
    err << "kel-store: restored " << store << " from " << backupPath;
    if (!outcome.replaced.isEmpty())
        err << "; the replaced store is kept as " << outcome.replaced;
    err << Qt::endl;
    warnOfBookkeeping(outcome);
    return 0;
}

// At most one of session, znumber and the pair from/to is set once parseReport has accepted the
// arguments. With none of them set, report asks for the open session.
struct ReportRequest
{
    QString store;
    std::optional<qint64> session;
    std::optional<qint64> znumber;
    QDate from;
    QDate to;
    QString format = u"text"_s;
};

// Reads the report's arguments; false for anything it does not know, or a half-given range.
bool parseReport(const QStringList& args, ReportRequest& request)
{
    bool rangeGiven = false;
    // Starts at 1 because args[0] is the word "report" itself. The store and the options may come
    // in any order.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(u'-')) {
            // A second word without a dash is refused rather than replacing the first store.
            if (!request.store.isEmpty())
                return false;
            request.store = arg;
            continue;
        }
        // Every option takes a value, so one standing last is an error. The value is taken as it
        // is, even if it starts with a dash: "--session --z" fails on the number, not here.
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        bool ok = true;
        if (arg == u"--session"_s) {
            request.session = value.toLongLong(&ok);
            // Session 0 is a valid choice, so the limit is 0 here, while --z starts at 1. The ok
            // && matters because toLongLong returns 0 for text that is no number, and that would
            // otherwise pass as session 0.
            ok = ok && *request.session >= 0;
        } else if (arg == u"--z"_s) {
            request.znumber = value.toLongLong(&ok);
            ok = ok && *request.znumber > 0;
        } else if (arg == u"--from"_s) {
            request.from = QDate::fromString(value, Qt::ISODate);
            ok = request.from.isValid();
            // Set by either end of the range, so that --from and --to together count as one choice
            // below, and one without the other is caught.
            rangeGiven = true;
        } else if (arg == u"--to"_s) {
            request.to = QDate::fromString(value, Qt::ISODate);
            ok = request.to.isValid();
            rangeGiven = true;
        } else if (arg == u"--format"_s) {
            request.format = value;
            ok = value == u"text"_s || value == u"csv"_s || value == u"json"_s;
        } else {
            ok = false;
        }
        if (!ok)
            return false;
    }
    // For example, --session 3 with --from and --to gives 1 + 0 + 1 = 2 and is refused, while
    // --from with --to gives 1. Repeating one option still counts once, and its last value holds.
    const int choices =
        int(request.session.has_value()) + int(request.znumber.has_value()) + int(rangeGiven);
    // A missing end is a default QDate, which is not valid, so "--from 2024-05-01" alone fails
    // here. Equal dates pass and mean a single day.
    if (rangeGiven &&
        (!request.from.isValid() || !request.to.isValid() || request.to < request.from))
        return false;
    return !request.store.isEmpty() && choices <= 1;
}

int report(const ReportRequest& request)
{
    int code = 0;
    {
        const bool server = onServer(request.store);
        QSqlDatabase db =
            QSqlDatabase::addDatabase(server ? u"QPSQL"_s : u"QSQLITE"_s, u"kel-store-report"_s);
        QSqlError error = server ? StoreConnection::openServer(db, request.store)
                                 : StoreConnection::openPath(db, request.store);
        int version = 0;
        if (!error.isValid())
            error = StoreUpgrade::versionOf(db, version);
        if (error.isValid()) {
            code = fail(u"could not open %1: %2"_s.arg(shownStore(request.store), error.text()));
        } else if (version < 1) {
            code = fail(u"%1 keeps no sessions yet: start the register on it once to bring it "
                        "up to date"_s.arg(request.store));
        } else {
            const sale::Outcome<sale::Takings> takings =
                request.from.isValid() ? sale::takingsBetween(db, request.from, request.to)
                : request.znumber      ? sale::takingsOfZ(db, *request.znumber)
                                       : sale::takingsOfSession(db, request.session);
            if (!takings) {
                code = fail(takings.refusal().message);
            } else if (request.znumber && !takings->session) {
                code = fail(
                    u"no Z report %1 in %2"_s.arg(*request.znumber).arg(shownStore(request.store)));
            } else if (request.session && !takings->session) {
                code = fail(
                    u"no session %1 in %2"_s.arg(*request.session).arg(shownStore(request.store)));
            } else {
                QFile out;
                if (!out.open(stdout, QIODevice::WriteOnly))
                    code = fail(u"cannot write the report"_s);
                else if (request.format == u"json"_s)
                    out.write(sale::reportJson(takings.value()));
                else if (request.format == u"csv"_s)
                    out.write(sale::reportCsv(takings.value()));
                else
                    out.write((sale::reportLines(takings.value()).join(u'\n') + u'\n').toUtf8());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"kel-store-report"_s);
    return code;
}

// The catalogue commands work on the store as the register does: an earlier version's store
// file is first brought up to date, after a copy of it; a server's store opens only at the
// register's version.
class ItemStore
{
public:
    explicit ItemStore(const QString& store)
    {
        if (onServer(store)) {
            m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"kel-store-items"_s);
            m_error = StoreConnection::openServer(m_db, store);
            return;
        }
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kel-store-items"_s);
        m_error = StoreConnection::openPath(m_db, store);
        if (!m_error.isValid())
            m_error = StoreUpgrade::bringUpToDate(m_db, store);
    }
    ~ItemStore()
    {
        m_db.close();
        m_db = {};
        QSqlDatabase::removeDatabase(u"kel-store-items"_s);
    }
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    // Hands out a second handle on the same connection. It must not be kept beyond the life of
    // this object.
    QSqlDatabase db() const { return m_db; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QSqlError m_error;
};

int exportItems(const QString& store, const QString& path)
{
    const ItemStore items(store);
    if (items.error().isValid())
        return fail(u"could not open %1: %2"_s.arg(shownStore(store), items.error().text()));
    const auto file = sale::exportItems(items.db());
    if (!file)
        return fail(file.refusal().message);
    // Written whole or not at all, so an export cut short never looks like a smaller catalogue.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file->size() || !out.commit())
        return fail(u"could not write %1: %2"_s.arg(path, out.errorString()));
    const qsizetype lines = file->count('\n') - 1;
    QTextStream(stdout) << "exported " << lines << (lines == 1 ? " item" : " items") << " to "
                        << path << Qt::endl;
    return 0;
}

int importItems(const QString& store, const QString& path, bool dryRun)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail(u"could not read %1: %2"_s.arg(path, in.errorString()));
    const QByteArray bytes = in.readAll();
    const ItemStore items(store);
    if (items.error().isValid())
        return fail(u"could not open %1: %2"_s.arg(shownStore(store), items.error().text()));
    const auto plan =
        dryRun ? sale::planImport(items.db(), bytes) : sale::importItems(items.db(), bytes);
    if (!plan)
        return fail(plan.refusal().message);
    if (!plan->problem.isEmpty())
        return fail(u"%1: %2"_s.arg(path, plan->problem));
    QTextStream out(stdout);
    for (const itemfile::Refusal& refusal : plan->refused)
        out << path << ":" << refusal.line << ": " << refusal.reason << '\n';
    const bool written = !dryRun && plan->canImport();
    out << (written  ? "imported"
            : dryRun ? "would import"
                     : "nothing imported")
        << ": " << plan->added.size() << " added, " << plan->changed.size() << " changed, "
        << plan->unchanged << " unchanged, " << plan->refused.size() << " refused" << Qt::endl;
    return plan->refused.isEmpty() ? 0 : 1;
}

// Takes the words after "items". The option is taken out first, so it may stand anywhere, and what
// remains must be exactly the action and two paths. With --dry-run, export matches neither branch
// and ends in usage.
int items(const QStringList& args)
{
    QStringList rest = args;
    const bool dryRun = rest.removeAll(u"--dry-run"_s) > 0;
    for (const QString& arg : std::as_const(rest)) {
        if (arg.startsWith(u'-'))
            return usage();
    }
    if (rest.size() != 3)
        return usage();
    if (rest[0] == u"export"_s && !dryRun)
        return exportItems(rest[1], rest[2]);
    if (rest[0] == u"import"_s)
        return importItems(rest[1], rest[2], dryRun);
    return usage();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    QStringList initArgs = args;
    const bool demo = initArgs.removeAll(u"--demo"_s) > 0;
    if (initArgs.value(0) == u"init"_s)
        return initArgs.size() == 2 ? init(initArgs[1], demo) : usage();
    if (command == u"report"_s) {
        ReportRequest request;
        return parseReport(args, request) ? report(request) : usage();
    }
    if (command == u"items"_s)
        return items(args.mid(1));
    // Only init, report and items import take options; a word that looks like one is no path here.
    for (const QString& arg : args.mid(1)) {
        if (arg.startsWith(u'-'))
            return usage();
    }
    if (command == u"migrate"_s && args.size() == 3)
        return migrate(args[1], args[2]);
    if (command == u"check"_s && args.size() == 2)
        return check(args[1]);
    if (command == u"backup"_s && args.size() == 3)
        return backup(args[1], args[2]);
    if (command == u"restore"_s && args.size() == 3)
        return restore(args[1], args[2]);
    return usage();
}
