#include "store/zbackups.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ZBackups {
namespace {

// The Z number is padded so the names sort as the reports were made.
QString nameFilter(const QString& storePath)
{
    return QFileInfo(storePath).fileName() + u".z*"_s;
}

} // namespace

QString folderOf(const QString& storePath)
{
    return QFileInfo(storePath).absoluteDir().filePath(u"backups"_s);
}

QStringList list(const QString& storePath)
{
    QDir folder(folderOf(storePath));
    QStringList names = folder.entryList({nameFilter(storePath)}, QDir::Files, QDir::Name);
    // A copy that is still being written has a name of its own, never this one.
    for (QString& name : names)
        name = folder.filePath(name);
    return names;
}

StoreBackup::Outcome write(const QString& storePath, qint64 znumber, const QDateTime& now)
{
    const QString folder = folderOf(storePath);
    if (!QDir().mkpath(folder))
        return {u"the folder %1 could not be made"_s.arg(folder), {}, {}};
    const QString dest = QDir(folder).filePath(
        QFileInfo(storePath).fileName() + u".z%1-%2"_s.arg(znumber, 6, 10, QChar(u'0'))
                                              .arg(now.toUTC().toString(u"yyyyMMdd-HHmmss"_s)));
    StoreBackup::Outcome outcome = StoreBackup::backup(storePath, dest);
    if (!outcome.ok())
        return outcome;
    const QStringList all = list(storePath);
    for (qsizetype i = 0; i + kept < all.size(); ++i)
        QFile::remove(all[i]);
    return outcome;
}

} // namespace ZBackups
