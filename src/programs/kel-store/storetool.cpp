#include "storetool.h"

#include "store/storelocation.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace storetool {

int fail(const QString& message)
{
    QTextStream(stderr) << "kel-store: " << message << Qt::endl;
    return exitFailed;
}

namespace {

// A command as the usage tells of it.
struct CommandUsage
{
    const char* name;
    // Its lines of the synopsis, each after "kel-store "; a line that starts with blanks goes on
    // the one before it.
    const char* synopsis;
    // Its paragraph of the usage.
    const char* description;
};

const CommandUsage commandUsages[] = {
    {"init", "init PATH [--demo]\ninit postgresql://USER@HOST:PORT/DATABASE\n",
     "  init     creates an empty store at PATH; --demo adds a small catalogue. With a\n"
     "           URL, creates the store's tables in the server's database, which must\n"
     "           hold none of them.\n"},
    {"migrate", "migrate PATH URL\n",
     "  migrate  copies the store file at PATH, as it stands while the register may go on\n"
     "           selling, into the empty store that init URL made, in one transaction:\n"
     "           every record in its order, the sessions, the times and the items no\n"
     "           longer sold; the sale numbers go on after the highest in use. A store of\n"
     "           an earlier version is brought up to date on the way (the file is left as\n"
     "           it is). Commits only once every record has been read back as it is in\n"
     "           the file; otherwise the server's database is left as it was.\n"},
    {"upgrade", "upgrade URL\n",
     "  upgrade  brings the store on a server from version 4 or 5 up to this\n"
     "           register's version, in one transaction: the tables of tenders, refunds,\n"
     "           voids and the drawer's cash in and out, and of parked sales. The tills\n"
     "           refuse a store of another version than theirs, so upgrade the store when\n"
     "           the tills get this version. A store up to date is left as it is; one of\n"
     "           another version is refused, with nothing changed. A store file needs no\n"
     "           upgrade: the register brings it up to date when it starts on it.\n"},
    {"check", "check STORE\n",
     "  check    checks the store's pages and the register's own rules (each paid sale's\n"
     "           total is the sum of its lines and no more than was paid, no sale number\n"
     "           or item code twice, no line without its sale); prints a line per fault.\n"
     "           On a server, the faults name records by their place (kelorder), the\n"
     "           sale-number counter must be past every number in use, and the server\n"
     "           checks its indexes too where it offers amcheck.\n"},
    {"backup", "backup STORE DEST\n",
     "  backup   writes a checked copy of the store to the new file DEST, which must not\n"
     "           exist, while the register may go on selling; a server's store becomes a\n"
     "           store file, which migrate brings back.\n"},
    {"restore", "restore BACKUP PATH\n",
     "  restore  puts a copy of BACKUP in place of the store file PATH once it passes the\n"
     "           check, and keeps the replaced store beside it as\n"
     "           PATH.replaced-YYYYMMDD-HHMMSS. Close the register first. A backup goes\n"
     "           onto a server with init URL and migrate BACKUP URL.\n"},
    {"report",
     "report STORE [--session N | --z N | --from DATE --to DATE]\n"
     "                 [--format text|csv|json]\n",
     "  report   the day's takings: of the open session by default, of session N, of the\n"
     "           session Z report N closed, or of the sales paid on the days from DATE to\n"
     "           DATE (YYYY-MM-DD, local time, both included). Session 0 holds the sales\n"
     "           from before the store kept sessions. JSON keys stay the same from version\n"
     "           to version.\n"},
    {"items",
     "items export STORE FILE [--format csv|xlsx] [--force]\n"
     "items import STORE FILE [--dry-run | --skip-refused]\n",
     "  items export  writes the catalogue to the new file FILE as CSV\n"
     "           (itemcode,itemname,price,sold), or with --format xlsx as a spreadsheet\n"
     "           whose codes are text; --force replaces an existing FILE, never the store.\n"
     "  items import  adds the file's new codes and gives existing codes the file's name,\n"
     "           price and, where it has a sold column, whether they are on sale, all in\n"
     "           one transaction, and only when every row can be taken; --dry-run only\n"
     "           says what it would do; --skip-refused imports the rows that can be taken\n"
     "           and writes the refused ones to FILE's name with .refused.csv. Prints the\n"
     "           encoding it read, the counts; exits 1 when a row is refused and nothing\n"
     "           was imported.\n"},
};

const char* const toolSynopsis = "--help | --version | COMMAND --help\n";

const char* const storeParagraph =
    "  A STORE is a store file, or a store on a PostgreSQL server named by its URL,\n"
    "  postgresql://USER@HOST:PORT/DATABASE; the password comes from ~/.pgpass or\n"
    "  PGPASSWORD, never from the URL.\n";

} // namespace

QString usageText(const QString& command)
{
    QList<const CommandUsage*> told;
    for (const CommandUsage& usage : commandUsages) {
        if (command.isEmpty() || command == QLatin1StringView(usage.name))
            told << &usage;
    }
    // A name that is no command's, the tool's own, gets the whole usage.
    if (told.isEmpty())
        return usageText();
    QString synopsis;
    for (const CommandUsage* usage : std::as_const(told))
        synopsis += QString::fromUtf8(usage->synopsis);
    if (told.size() > 1)
        synopsis += QString::fromUtf8(toolSynopsis);
    QString text;
    for (const QString& line : synopsis.split(u'\n', Qt::SkipEmptyParts)) {
        const char* const start = text.isEmpty() ? "usage: " : "       ";
        text += QLatin1StringView(start) + (line.startsWith(u' ') ? QString() : u"kel-store "_s) +
                line + u'\n';
    }
    text += QString::fromUtf8(storeParagraph);
    for (const CommandUsage* usage : std::as_const(told))
        text += QString::fromUtf8(usage->description);
    return text;
}

int usage(const QString& problem)
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "kel-store: " << problem << '\n';
    err << usageText();
    err.flush();
    return exitUsage;
}

namespace {

// The option of the command line that the parser knows by name, as it was written there
// ("-x", "--x" or "--x=value"), so that a problem names it as the user typed it.
QString writtenOption(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments) {
        if (argument == u"--"_s)
            break;
        if (!argument.startsWith(u'-'))
            continue;
        QString written = argument.section(u'=', 0, 0);
        QStringView bare(written);
        while (bare.startsWith(u'-'))
            bare = bare.mid(1);
        if (bare == name)
            return written;
    }
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

} // namespace

std::optional<int> readArguments(QCommandLineParser& parser, const QString& command,
                                 const QStringList& arguments,
                                 const QList<QCommandLineOption>& options)
{
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    parser.addOption(help);
    parser.addOptions(options);
    // -demo is the option demo, not the options d, e, m and o.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(QStringList{u"kel-store"_s} + arguments)) {
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
            return usage(
                u"%1 has no option %2"_s.arg(command, writtenOption(arguments, unknown.first())));
        // The parser reads an option's value from the argument after it, so an option that
        // lacks its value is the last argument; a switch given a value has it after '='.
        for (const QCommandLineOption& option : options) {
            for (const QString& name : option.names()) {
                const QString written = writtenOption(arguments, name);
                if (!option.valueName().isEmpty() && arguments.last() == written)
                    return usage(
                        option.description().isEmpty()
                            ? u"%1 needs a value"_s.arg(written)
                            : u"%1 needs a value: %2"_s.arg(written, option.description()));
                if (option.valueName().isEmpty() &&
                    std::any_of(arguments.begin(), arguments.end(), [&](const QString& argument) {
                        return argument.startsWith(written + u'=');
                    }))
                    return usage(u"%1 takes no value"_s.arg(written));
            }
        }
        return usage(parser.errorText());
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << usageText(command);
        return exitDone;
    }
    return std::nullopt;
}

bool onServer(const QString& store)
{
    return StoreLocation::fromText(store).isServer();
}

QString shownStore(const QString& store)
{
    return StoreLocation::fromText(store).shown();
}

} // namespace storetool
