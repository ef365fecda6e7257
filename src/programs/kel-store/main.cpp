// kel-store: the store tool. It creates an empty store for the register, optionally with a
// small demo catalogue, checks a store, takes and restores backups, moves a store file onto a
// server and brings a server's store up to date. A STORE is a store file or the URL of a store
// on a server.
//
//   kel-store init PATH [--demo]
//   kel-store init postgresql://USER@HOST:PORT/DATABASE
//   kel-store migrate PATH URL
//   kel-store upgrade URL
//   kel-store check STORE
//   kel-store backup STORE DEST
//   kel-store restore BACKUP PATH
//   kel-store report STORE [--session N | --z N | --from DATE --to DATE] [--format text|csv|json]
//   kel-store items export STORE FILE [--format csv|xlsx] [--force]
//   kel-store items import STORE FILE [--dry-run | --skip-refused]
//   kel-store --help | --version
//   kel-store COMMAND --help
//
// It never writes over a file that exists already, so a shop's store cannot be overwritten by
// mistake; restore alone replaces a store, and keeps the one it replaced beside it, and an
// export replaces another file only when told to with --force, and never the store.
//
// Each command is in a file of its own; storetool.h has what they share.

#include "storetool.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    using Command = int (*)(const QStringList&);
    const QHash<QString, Command> commands = {
        {u"init"_s, storetool::init},       {u"migrate"_s, storetool::migrate},
        {u"upgrade"_s, storetool::upgrade}, {u"check"_s, storetool::check},
        {u"backup"_s, storetool::backup},   {u"restore"_s, storetool::restore},
        {u"report"_s, storetool::report},   {u"items"_s, storetool::items},
    };

    // The options before the command are the tool's own; everything after its name is the
    // command's to read.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption version(u"version"_s);
    if (const auto done =
            storetool::readArguments(parser, u"kel-store"_s, app.arguments().mid(1), {version}))
        return *done;
    if (parser.isSet(version)) {
        QTextStream(stdout) << "kel-store " << KEL_VERSION << Qt::endl;
        return storetool::exitDone;
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return storetool::usage();
    const Command command = commands.value(words.first());
    if (!command)
        return storetool::usage(u"there is no command %1"_s.arg(words.first()));
    return command(words.mid(1));
}
