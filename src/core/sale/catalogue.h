#pragma once

#include "sale/outcome.h"
#include "values/itemfile.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// The catalogue's upkeep without a window: the whole catalogue to show and search, changing an
// item's name and price, taking an item out of sale and back, deleting an item never sold, and
// the catalogue as a file. Items are named by their code as the cashier types it; a code finds
// the item whatever form another program stored it in, as a lookup does.
namespace sale {

struct CatalogueItem
{
    QString itemcode;
    QString itemname;
    QString price;
    bool sold = true;
};

// --- Reading (catalogueread.cpp) ---

// Every item in store order, each value as text.
Outcome<QList<CatalogueItem>> readCatalogue(QSqlDatabase store);

// What a search of the catalogue needs, for a reader that keeps less than the whole catalogue:
// each item's place in the store (which names the item for as long as it is there), code and
// name, handed to take one at a time in store order; the places of the items no longer sold are
// what it gives back.
Outcome<QList<qint64>>
readSearchable(QSqlDatabase store, const std::function<void(qint64 place, const QString& itemcode,
                                                            const QString& itemname)>& take);

struct PlacedItem
{
    qint64 place = 0;
    CatalogueItem item;
};

// The items at the places (in store order), in store order; a place whose item has gone since
// gives none.
Outcome<QList<PlacedItem>> readCatalogueAt(QSqlDatabase store, const QList<qint64>& places);

// --- Price rule (pricerule.cpp) ---

// The refusal of a price that is not a plain amount the register can hold, or none.
std::optional<Refusal> refusePrice(const QString& price);

// --- Changing an item (itemchange.cpp) ---

// Gives the item a new name and price. Lines already posted keep the name and price they were
// posted with; the next lookup reads the new ones.
Outcome<Done> changeItem(QSqlDatabase store, const QString& itemcode, const QString& itemname,
                         const QString& price);

// --- Out of sale and back (itemsold.cpp) ---

// An item no longer sold stays in the catalogue and in every past sale, but a lookup refuses it.
Outcome<Done> setItemSold(QSqlDatabase store, const QString& itemcode, bool sold);

// --- Deleting an item (itemdeletion.cpp) ---

// Deletes an item that no sale line carries; an item once sold can only be taken out of sale.
Outcome<Done> deleteItem(QSqlDatabase store, const QString& itemcode);

// --- The catalogue as a file (itemimport.cpp, itemexport.cpp) ---

// A row that can be taken but may not do what the file meant, such as a new code that equals an
// item's code without its leading zeros.
struct ImportWarning
{
    int line = 0;
    QString text;
};

struct ImportPlan
{
    QList<itemfile::Item> added;
    QList<itemfile::Item> changed; // with the file's name, price and, where it says, sold
    int unchanged = 0;
    QList<itemfile::RefusedLine> refused;
    QList<ImportWarning> warnings;
    // For a file that cannot be read at all (empty, not text, a bad header line), what is wrong.
    QString problem;
    // How the file was read, for the preview to say.
    itemfile::Encoding encoding = itemfile::Encoding::Utf8;
    QChar separator = u',';
    QStringList header;

    bool canImport() const { return problem.isEmpty() && refused.isEmpty(); }
    // Whether the rows that can be taken change anything, the refused ones left out.
    bool hasGoodRows() const
    {
        return problem.isEmpty() && (!added.isEmpty() || !changed.isEmpty());
    }
    // The refused lines as a file to correct and import again.
    QByteArray refusedFile() const;
};

// Whether an import takes the file only when every row can be taken, or takes the rows that can
// be and leaves the refused ones out.
enum class ImportRows { All, GoodOnly };

// What importing the file would do, writing nothing.
Outcome<ImportPlan> planImport(QSqlDatabase store, const QByteArray& file);

// Imports the file in one transaction: with ImportRows::All only when every row can be taken
// (otherwise it writes nothing and gives the plan with its refusals: check canImport()), with
// GoodOnly every row that can be taken. afterWrite is for tests that stop it.
Outcome<ImportPlan> importItems(QSqlDatabase store, const QByteArray& file,
                                ImportRows rows = ImportRows::All,
                                const std::function<void(int written)>& afterWrite = {});

// The name beside the imported file that its refused lines are written to: items.csv gives
// items.refused.csv.
QString refusedFilePath(const QString& importedPath);

enum class ExportFormat { Csv, Xlsx };

// The catalogue as a file, in store order, and how many items it holds.
struct ItemExport
{
    QByteArray bytes;
    qsizetype items = 0;
};
Outcome<ItemExport> exportItems(QSqlDatabase store, ExportFormat format = ExportFormat::Csv);

// Writes the export to path, whole or not at all, and never over the store or its log and index
// (the same file by device and inode, however it is named); over another existing file only
// with overwrite.
Outcome<qsizetype> exportItemsTo(QSqlDatabase store, const QString& path, ExportFormat format,
                                 bool overwrite);

} // namespace sale
