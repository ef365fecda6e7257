#pragma once

#include "store/storebackup.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The backups the register writes at every Z report: a checked copy of the store in the folder
// backups/ beside the store file (where a link to the store leads), named after the Z number and
// the time, of which the last 30 are kept. A store on a server (named by its URL in place of a
// path) is copied into a store file in backups/ where the till's kel.ini is (beside the program,
// or where a link there leads): the till that closes the day keeps the copy. The folder is made
// with the modes of the store's own folder, so that where the cashiers share the store through
// their group, each of them can add the next backup and remove the oldest, whoever made the folder;
// a backup has the store's own modes.
namespace ZBackups {

// Done, or refused with the reason.
using Step = kel::Outcome<kel::Done>;

inline constexpr int kept = 30;

// The folder the backups of a store go into; storePath may be a server's URL.
QString folderOf(const QString& storePath);

// Writes the checked copy for a Z report, then removes all but the last `kept` of them. The
// outcome's refusal says why there is no copy; the closed day stands either way.
StoreBackup::Outcome write(const QString& storePath, qint64 znumber, const QDateTime& now);

// The Z backups of a store, oldest first: the finished copies only, never a partial one a crash
// left (which write removes).
QStringList list(const QString& storePath);

// At start-up, for a store file: when the store's last Z report has no backup (the register
// was killed between the close and its backup), writes it now: done when it was, or needed no
// writing; the refusal when it could not be written.
Step writeMissing(QSqlDatabase db, const QString& storePath, const QDateTime& now);

} // namespace ZBackups
