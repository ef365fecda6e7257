// kel-store items: export and import share their options' reading, so that an option of the
// one given to the other is named as such.

#include "storetool.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace storetool {

int items(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption dryRunOption(u"dry-run"_s);
    const QCommandLineOption skipRefusedOption(u"skip-refused"_s);
    const QCommandLineOption forceOption(u"force"_s);
    const QCommandLineOption formatOption(u"format"_s, u"csv or xlsx"_s, u"FORMAT"_s);
    if (const auto done =
            readArguments(parser, u"items"_s, arguments,
                          {dryRunOption, skipRefusedOption, forceOption, formatOption}))
        return *done;
    const bool dryRun = parser.isSet(dryRunOption);
    const bool skipRefused = parser.isSet(skipRefusedOption);
    const bool force = parser.isSet(forceOption);
    const bool formatGiven = parser.isSet(formatOption);
    const QString format = parser.value(formatOption);
    if (formatGiven && format != u"csv"_s && format != u"xlsx"_s)
        return usage(u"--format %1 is no format of the export: write csv or xlsx"_s.arg(format));
    const QStringList rest = parser.positionalArguments();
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
    if (force || formatGiven)
        return usage(u"--force and --format are for items export"_s);
    if (dryRun && skipRefused)
        return usage(u"--dry-run imports nothing, so it takes no --skip-refused"_s);
    return importItems(rest[1], rest[2],
                       dryRun        ? ImportMode::DryRun
                       : skipRefused ? ImportMode::SkipRefused
                                     : ImportMode::Import);
}

} // namespace storetool
