#pragma once

#include "sale/catalogue.h"
#include "store/storebackup.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

// What the commands of kel-store share: how they read their arguments, how they fail and how
// they name a store. Each command is a function of its arguments (those after its name) that
// returns the tool's exit code: 0 done (check: the store is sound), 1 failed or faults found,
// 2 usage.
namespace storetool {

inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;

// Says what went wrong on the standard error, after "kel-store: ", and gives exitFailed.
int fail(const QString& message);

// The usage: of every command, which --help prints and a command line that is not understood gets
// after its problem, or of the one named, which COMMAND --help prints.
QString usageText(const QString& command = {});

// Prints the problem, if any, and the usage on the standard error, and gives exitUsage.
int usage(const QString& problem = {});

// Reads a command's arguments with its options and --help; an option's description, where it
// has one, says what its value may be. The exit code to end with when the command goes no
// further (exitDone after the usage that --help asks for, exitUsage after an option the command
// does not have or one without its value), or nothing when it goes on with the parser's values.
// The problem names the command as `command` says: "backup has no option --demo".
std::optional<int> readArguments(QCommandLineParser& parser, const QString& command,
                                 const QStringList& arguments,
                                 const QList<QCommandLineOption>& options = {});

// A store named by a URL is on a server; anything else names a store file.
bool onServer(const QString& store);

// The store as messages name it: a file by its path, a server by HOST:PORT/DATABASE, never by
// the URL's text, which may hold a password.
QString shownStore(const QString& store);

// The commands, in the order the usage lists them.
int init(const QStringList& arguments);
int migrate(const QStringList& arguments);
int upgrade(const QStringList& arguments);
int check(const QStringList& arguments);
int backup(const QStringList& arguments);
int restore(const QStringList& arguments);
int report(const QStringList& arguments);
// items export and items import, which share their options' reading.
int items(const QStringList& arguments);
int exportItems(const QString& store, const QString& path, sale::ExportFormat format,
                bool overwrite);
enum class ImportMode { Import, DryRun, SkipRefused };
int importItems(const QString& store, const QString& path, ImportMode mode);

// What backup and restore say of the copy they could not write (what, and the refusal with its
// first faults; gives exitFailed), and of the bookkeeping faults of one they wrote.
int failedCopy(const QString& what, const kel::Refusal& refused);
void warnOfBookkeeping(const StoreBackup::Copy& copy);

} // namespace storetool
