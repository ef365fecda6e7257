#pragma once

#include "store/storecheck.h"
#include "values/outcome.h"

#include <QString>
#include <QStringList>

// Copies of the store that a shop can trust: a backup taken while the register writes, and the
// way back from one. Every copy is checked before it takes its name, and a name only ever names
// a whole file.
namespace StoreBackup {

// A copy that backup or restore wrote and gave its name.
struct Copy
{
    // The faults of the register's bookkeeping that the check found in a sound and complete
    // copy (a total that is not the sum of its lines, written by another program): the copy is
    // written all the same, as the store holds them, and these are told as a warning.
    QStringList warnings;
    // restore: where the replaced store was kept; empty when there was no store to replace.
    QString replaced;
};

// The copy written, or the refusal that says why the command did not complete; nothing was
// changed then. When the copy failed its check, the refusal's details are the check's faults,
// those of the file itself first.
using Outcome = kel::Outcome<Copy>;

// The store file a name leads to: the file a link points to (where it points, even when no file is
// there yet), or the name itself. The installed register reaches its store through a link in the
// program folder, where cashiers may not write; what is kept beside the store goes beside this.
QString storeFileOf(const QString& namedStore);

// How the name of a partial copy ends, while backup writes it beside its destination (DEST-XXXXXX
// .partial): a crash leaves it under that name, never under one of a finished copy.
inline const QString partialEnd = QStringLiteral(".partial");

// Writes a consistent copy of the store at storePath to destPath, while a register may go on
// writing to it, checks the copy and only then gives it its name. Never replaces a file. A copy
// that is physically sound and complete is written whatever the bookkeeping faults of its
// records, which come back as warnings: a shop needs its backup most when something is odd.
// The check is the whole store check by default; a copy that keeps a store as it stands before the
// register changes it (an upgrade) needs only to be a sound copy of it.
Outcome backup(const QString& storePath, const QString& destPath,
               StoreCheck::Scope scope = StoreCheck::Scope::Everything);

// Writes a copy of the store on the server the url names to destPath as a new store file, read
// in one state of the server's store while its tills go on selling, every record at its place,
// then checks it as backup does, and that it holds every record as the server does, before it
// gives the copy its name. Never replaces a file. kel-store migrate brings such a copy back.
Outcome backupServer(const QString& url, const QString& destPath,
                     StoreCheck::Scope scope = StoreCheck::Scope::Everything);

// A sound copy of a store (a store file's path, or a server's URL), read in one state while its
// registers go on selling, written as kel.mdb into folder, for a tool that works on the store as
// it stood: the copy's path, or the refusal, whose message ends with the first fault that failed
// the copy's check.
kel::Outcome<QString> soundCopyInto(const QString& folder, const QString& store);

// Puts a copy of the backup in place of the store at storePath, once the copy has passed the
// check, and keeps the replaced store beside it as storePath.replaced-YYYYMMDD-HHMMSS with all
// its sales: its write-ahead log merged into it, or, for a store the engine cannot read, moved
// along under the same new name. Nothing the replaced store left beside it stays beside the new
// one, where it would be read as part of it. Refuses, and changes nothing, while another
// program has the store open. A store named through a link is restored where the link points,
// and the link is left as it is. Run it in a process that has the store open nowhere else.
Outcome restore(const QString& backupPath, const QString& storePath);

// The files a restore that did not finish (killed between its copy and its last rename) left
// beside the store at storePath, under its temporary name storePath.restoring-XXXXXX: each
// holds either the store the restore replaced or the copy of the backup. Empty when there is
// none.
QStringList unfinishedRestores(const QString& storePath);

// What to tell of them, in one sentence each; empty when there is none.
QString unfinishedRestoresText(const QStringList& leftovers);

} // namespace StoreBackup
