#include "sale/catalogue.h"

#include "store/durablefile.h"
#include "store/itemstore.h"
#include "values/itemsheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace sale {
namespace {

Outcome<QList<itemfile::Item>> catalogueRows(QSqlDatabase store)
{
    const auto items = readCatalogue(store);
    if (!items)
        return items.refusal();
    QList<itemfile::Item> rows;
    rows.reserve(items->size());
    for (const CatalogueItem& item : items.value())
        rows.append({item.itemcode, item.itemname, item.price, item.sold});
    return rows;
}

Refusal notWritten(const QString& path, const QString& reason)
{
    return Refusal::because(Refusal::Reason::BadFile,
                            u"%1 was not written: %2"_s.arg(path, reason));
}

// Whether the two paths name the same file, by device and inode, through any link.
bool sameFile(const QString& a, const QString& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

Outcome<ItemExport> exportItems(QSqlDatabase store, ExportFormat format)
{
    const auto rows = catalogueRows(store);
    if (!rows)
        return rows.refusal();
    if (format == ExportFormat::Csv)
        return ItemExport{itemfile::write(rows.value()), rows->size()};
    // The spreadsheet library writes to a file only.
    QTemporaryFile sheet(QDir::temp().filePath(u"kel-items-XXXXXX.xlsx"_s));
    if (!sheet.open())
        return notWritten(u"The spreadsheet"_s, sheet.errorString());
    sheet.close();
    if (const auto written = itemsheet::write(rows.value(), sheet.fileName()); !written)
        return notWritten(u"The spreadsheet"_s, written.refusal().message);
    if (!sheet.open())
        return notWritten(u"The spreadsheet"_s, sheet.errorString());
    return ItemExport{sheet.readAll(), rows->size()};
}

Outcome<qsizetype> exportItemsTo(QSqlDatabase store, const QString& path, ExportFormat format,
                                 bool overwrite)
{
    QStringList storeFiles;
    if (const QSqlError error = itemstore::storeFiles(store, storeFiles); error.isValid())
        return Refusal::storeFailed(store, u"The catalogue was not exported."_s, error);
    // The store is refused even with overwrite: an export in its place is a lost shop.
    for (const QString& file : std::as_const(storeFiles)) {
        if (sameFile(path, file) ||
            QFileInfo(path).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
            return notWritten(
                path, u"it is %1, a file of the store; export to a file of its own"_s.arg(file));
    }
    const QFileInfo target(path);
    if (!overwrite && (target.exists() || target.isSymLink()))
        return notWritten(path, u"the file exists already"_s);
    if (target.exists() && !target.isFile())
        return notWritten(path, u"it is not a file"_s);

    const auto exported = exportItems(store, format);
    if (!exported)
        return exported.refusal();
    // Written whole or not at all, so a cut-short export never looks like a smaller catalogue;
    // without overwrite it takes its name only if no file has it by then.
    if (overwrite) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(exported->bytes) != exported->bytes.size() || !out.commit())
            return notWritten(path, out.errorString());
        return exported->items;
    }
    // A name of its own beside the target, created new (with the mode a new file gets), so the
    // finished file can take the target's name in one step.
    QFile out(target.absoluteDir().filePath(u".%1.%2"_s.arg(
        target.fileName(), QString::number(QRandomGenerator::global()->generate64(), 36))));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return notWritten(path, out.errorString());
    const bool whole = out.write(exported->bytes) == exported->bytes.size() && out.flush();
    DurableFile::Step written =
        whole ? DurableFile::Step(Done{}) : DurableFile::Step(Refusal::notDone(out.errorString()));
    out.close();
    if (written)
        written = DurableFile::syncFile(out.fileName());
    if (written)
        written = DurableFile::renameNew(out.fileName(), path);
    if (!written) {
        const bool taken = QFileInfo::exists(path);
        QFile::remove(out.fileName());
        return notWritten(path, taken ? u"the file exists already"_s : written.refusal().message);
    }
    return exported->items;
}

} // namespace sale
