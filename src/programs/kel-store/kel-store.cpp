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
//   kel-store items export STORE FILE [--format csv|xlsx] [--force]
//   kel-store items import STORE FILE [--dry-run | --skip-refused]
//   kel-store --help | --version
//
// It never writes over a file that exists already, so a shop's store cannot be overwritten by
// mistake; restore alone replaces a store, and keeps the one it replaced beside it, and an
// export replaces another file only when told to with --force, and never the store.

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
#include <QHash>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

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

int fail(const QString& message)
{
    QTextStream(stderr) << "kel-store: " << message << Qt::endl;
    return 1;
}

// What --help prints, and what a command line that is not understood gets after its problem.
constexpr const char* usageText =
    "usage: kel-store init PATH [--demo]\n"
    "       kel-store init postgresql://USER@HOST:PORT/DATABASE\n"
    "       kel-store migrate PATH URL\n"
    "       kel-store check STORE\n"
    "       kel-store backup STORE DEST\n"
    "       kel-store restore BACKUP PATH\n"
    "       kel-store report STORE [--session N | --z N | --from DATE --to DATE]\n"
    "                        [--format text|csv|json]\n"
    "       kel-store items export STORE FILE [--format csv|xlsx] [--force]\n"
    "       kel-store items import STORE FILE [--dry-run | --skip-refused]\n"
    "       kel-store --help | --version\n"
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
    "  items export  writes the catalogue to the new file FILE as CSV\n"
    "           (itemcode,itemname,price,sold), or with --format xlsx as a spreadsheet\n"
    "           whose codes are text; --force replaces an existing FILE, never the store.\n"
    "  items import  adds the file's new codes and gives existing codes the file's name,\n"
    "           price and, where it has a sold column, whether they are on sale, all in\n"
    "           one transaction, and only when every row can be taken; --dry-run only\n"
    "           says what it would do; --skip-refused imports the rows that can be taken\n"
    "           and writes the refused ones to FILE's name with .refused.csv. Prints the\n"
    "           encoding it read, the counts; exits 1 when a row is refused and nothing\n"
    "           was imported.\n";

// Exit codes: 0 done (check: the store is sound), 1 failed or faults found, 2 usage.
int usage(const QString& problem = {})
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "kel-store: " << problem << '\n';
    err << usageText;
    err.flush();
    return 2;
}

QSqlError addDemoCatalogue(const QString& path)
{
    OwnConnection store;
    if (const QSqlError error = store.open(path, StoreConnection::busyTimeoutMs); error.isValid())
        return error;
    for (const DemoItem& item : demoCatalogue) {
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
    if (demo)
        return fail(u"--demo is for a store file; add the items to a server's store with the "
                    "items window or kel-store items import"_s);
    if (const QSqlError error = StoreConnection::createServerStore(url); error.isValid())
        return fail(u"could not create the store: %1 (%2)"_s.arg(error.driverText(),
                                                                 error.databaseText().trimmed()));
    QString problem;
    QTextStream(stdout) << "created the store on " << ServerAddress::parse(url, problem)->shown()
                        << Qt::endl;
    return 0;
}

int init(const QString& path, bool demo)
{
    // A store file's path never holds "://"; a server's address always does.
    if (path.contains(u"://"_s))
        return initServer(path, demo);
    // Creating the file first, exclusively, is what makes "never overwrite" hold even if two
    // tools race for the same path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(u"will not create %1: %2"_s.arg(
            path, file.exists() ? u"the file exists already"_s : file.errorString()));
    file.close();

    QSqlError error = StoreConnection::createStore(path);
    if (!error.isValid() && demo)
        error = addDemoCatalogue(path);
    if (error.isValid()) {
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
    if (outcome.faults.isEmpty()) {
        QTextStream(stderr) << "kel-store: " << path << ": no faults found" << Qt::endl;
        return 0;
    }
    const qsizetype count = outcome.faults.size();
    return fail(
        u"%1: %2 %3 found"_s.arg(path).arg(count).arg(count == 1 ? u"fault"_s : u"faults"_s));
}

// The first faults say what is wrong; `check` lists them all.
constexpr qsizetype faultsShown = 20;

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

struct ReportRequest
{
    QString store;
    std::optional<qint64> session;
    std::optional<qint64> znumber;
    QDate from;
    QDate to;
    QString format = u"text"_s;
};

// Reads the report's arguments; what is wrong with them, or an empty text.
QString parseReport(const QStringList& args, ReportRequest& request)
{
    bool rangeGiven = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(u'-')) {
            if (!request.store.isEmpty())
                return u"report takes one store; %1 is one more"_s.arg(arg);
            request.store = arg;
            continue;
        }
        const bool known = arg == u"--session"_s || arg == u"--z"_s || arg == u"--from"_s ||
                           arg == u"--to"_s || arg == u"--format"_s;
        if (!known)
            return u"report has no option %1"_s.arg(arg);
        if (i + 1 >= args.size())
            return u"%1 needs a value"_s.arg(arg);
        const QString value = args[++i];
        if (arg == u"--session"_s) {
            bool ok = false;
            request.session = value.toLongLong(&ok);
            if (!ok || *request.session < 0)
                return u"--session %1 is no session number: write 0 or more"_s.arg(value);
        } else if (arg == u"--z"_s) {
            bool ok = false;
            request.znumber = value.toLongLong(&ok);
            if (!ok || *request.znumber <= 0)
                return u"--z %1 is no Z report number: write 1 or more"_s.arg(value);
        } else if (arg == u"--from"_s || arg == u"--to"_s) {
            QDate& date = arg == u"--from"_s ? request.from : request.to;
            date = QDate::fromString(value, Qt::ISODate);
            rangeGiven = true;
            if (!date.isValid())
                return u"%1 %2 is no date: write it as YYYY-MM-DD"_s.arg(arg, value);
        } else {
            request.format = value;
            if (value != u"text"_s && value != u"csv"_s && value != u"json"_s)
                return u"--format %1 is no format of the report: write text, csv or json"_s.arg(
                    value);
        }
    }
    if (request.store.isEmpty())
        return u"report needs the store"_s;
    const int choices =
        int(request.session.has_value()) + int(request.znumber.has_value()) + int(rangeGiven);
    if (choices > 1)
        return u"report takes one of --session, --z and --from with --to"_s;
    if (rangeGiven && (!request.from.isValid() || !request.to.isValid()))
        return u"a range needs both --from and --to"_s;
    if (rangeGiven && request.to < request.from)
        return u"the range ends (--to %1) before it starts (--from %2)"_s.arg(
            request.to.toString(Qt::ISODate), request.from.toString(Qt::ISODate));
    return {};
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

    QSqlDatabase db() const { return m_db; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QSqlError m_error;
};

int exportItems(const QString& store, const QString& path, sale::ExportFormat format,
                bool overwrite)
{
    const ItemStore items(store);
    if (items.error().isValid())
        return fail(u"could not open %1: %2"_s.arg(shownStore(store), items.error().text()));
    const auto written = sale::exportItemsTo(items.db(), path, format, overwrite);
    if (!written)
        return fail(written.refusal().message);
    const qsizetype count = written.value();
    QTextStream(stdout) << "exported " << count << (count == 1 ? " item" : " items") << " to "
                        << path << Qt::endl;
    return 0;
}

enum class ImportMode { Import, DryRun, SkipRefused };

int importItems(const QString& store, const QString& path, ImportMode mode)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail(u"could not read %1: %2"_s.arg(path, in.errorString()));
    const QByteArray bytes = in.readAll();
    const ItemStore items(store);
    if (items.error().isValid())
        return fail(u"could not open %1: %2"_s.arg(shownStore(store), items.error().text()));
    // The refused lines are written before the import, so that the rows left out are in a file
    // whenever the others are in the store.
    QString refusedPath;
    if (mode == ImportMode::SkipRefused) {
        const auto plan = sale::planImport(items.db(), bytes);
        if (!plan)
            return fail(plan.refusal().message);
        if (!plan->problem.isEmpty())
            return fail(u"%1: %2"_s.arg(path, plan->problem));
        if (!plan->refused.isEmpty()) {
            refusedPath = sale::refusedFilePath(path);
            QSaveFile out(refusedPath);
            const QByteArray refused = plan->refusedFile();
            if (!out.open(QIODevice::WriteOnly) || out.write(refused) != refused.size() ||
                !out.commit())
                return fail(u"nothing imported: could not write the refused lines to %1: %2"_s.arg(
                    refusedPath, out.errorString()));
        }
    }
    const auto plan =
        mode == ImportMode::DryRun
            ? sale::planImport(items.db(), bytes)
            : sale::importItems(items.db(), bytes,
                                mode == ImportMode::SkipRefused ? sale::ImportRows::GoodOnly
                                                                : sale::ImportRows::All);
    if (!plan)
        return fail(plan.refusal().message);
    if (!plan->problem.isEmpty())
        return fail(u"%1: %2"_s.arg(path, plan->problem));
    QTextStream out(stdout);
    out << path << ": read as " << itemfile::encodingName(plan->encoding) << '\n';
    for (const itemfile::Refusal& refusal : plan->refused)
        out << path << ":" << refusal.line << ": " << refusal.reason << '\n';
    for (const sale::ImportWarning& warning : plan->warnings)
        out << path << ":" << warning.line << ": warning: " << warning.text << '\n';
    const bool written =
        mode == ImportMode::SkipRefused || (mode == ImportMode::Import && plan->canImport());
    out << (written                      ? "imported"
            : mode == ImportMode::DryRun ? "would import"
                                         : "nothing imported")
        << ": " << plan->added.size() << " added, " << plan->changed.size() << " changed, "
        << plan->unchanged << " unchanged, " << plan->refused.size() << " refused";
    if (!refusedPath.isEmpty())
        out << "; the refused lines are in " << refusedPath;
    out << Qt::endl;
    return written || plan->refused.isEmpty() ? 0 : 1;
}

int items(const QStringList& args)
{
    QStringList rest;
    bool dryRun = false;
    bool skipRefused = false;
    bool force = false;
    std::optional<QString> format;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--dry-run"_s) {
            dryRun = true;
        } else if (arg == u"--skip-refused"_s) {
            skipRefused = true;
        } else if (arg == u"--force"_s) {
            force = true;
        } else if (arg == u"--format"_s) {
            if (i + 1 >= args.size())
                return usage(u"--format needs a value: csv or xlsx"_s);
            format = args[++i];
            if (*format != u"csv"_s && *format != u"xlsx"_s)
                return usage(
                    u"--format %1 is no format of the export: write csv or xlsx"_s.arg(*format));
        } else if (arg.startsWith(u'-')) {
            return usage(u"items has no option %1"_s.arg(arg));
        } else {
            rest << arg;
        }
    }
    const QString command = rest.value(0);
    if (command != u"export"_s && command != u"import"_s)
        return usage(u"items takes export or import"_s);
    if (rest.size() != 3)
        return usage(u"items %1 takes a store and a file"_s.arg(command));
    if (command == u"export"_s) {
        if (dryRun || skipRefused)
            return usage(u"--dry-run and --skip-refused are for items import"_s);
        return exportItems(rest[1], rest[2],
                           format == u"xlsx"_s ? sale::ExportFormat::Xlsx : sale::ExportFormat::Csv,
                           force);
    }
    if (force || format)
        return usage(u"--force and --format are for items export"_s);
    if (dryRun && skipRefused)
        return usage(u"--dry-run imports nothing, so it takes no --skip-refused"_s);
    return importItems(rest[1], rest[2],
                       dryRun        ? ImportMode::DryRun
                       : skipRefused ? ImportMode::SkipRefused
                                     : ImportMode::Import);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (args.size() == 1 && (command == u"--help"_s || command == u"-h"_s)) {
        QTextStream(stdout) << usageText;
        return 0;
    }
    if (args.size() == 1 && command == u"--version"_s) {
        QTextStream(stdout) << "kel-store " << KEL_VERSION << Qt::endl;
        return 0;
    }
    QStringList initArgs = args;
    const bool demo = initArgs.removeAll(u"--demo"_s) > 0;
    if (initArgs.value(0) == u"init"_s)
        return initArgs.size() == 2 ? init(initArgs[1], demo)
                                    : usage(u"init takes one PATH or URL, and --demo"_s);
    if (command == u"report"_s) {
        ReportRequest request;
        const QString problem = parseReport(args, request);
        return problem.isEmpty() ? report(request) : usage(problem);
    }
    if (command == u"items"_s)
        return items(args.mid(1));
    // Only init, report and items take options; a word that looks like one is no path here.
    const QHash<QString, QString> operands = {{u"migrate"_s, u"PATH URL"_s},
                                              {u"check"_s, u"STORE"_s},
                                              {u"backup"_s, u"STORE DEST"_s},
                                              {u"restore"_s, u"BACKUP PATH"_s}};
    if (command.isEmpty())
        return usage();
    if (!operands.contains(command))
        return usage(u"there is no command %1"_s.arg(command));
    for (const QString& arg : args.mid(1)) {
        if (arg.startsWith(u'-'))
            return usage(u"%1 has no option %2"_s.arg(command, arg));
    }
    const qsizetype wanted = operands[command].count(u' ') + 2;
    if (args.size() != wanted)
        return usage(u"%1 takes %2"_s.arg(command, operands[command]));
    if (command == u"migrate"_s)
        return migrate(args[1], args[2]);
    if (command == u"check"_s)
        return check(args[1]);
    if (command == u"backup"_s)
        return backup(args[1], args[2]);
    return restore(args[1], args[2]);
}
