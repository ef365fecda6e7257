#pragma once

#include "core/itemfile.h"
#include "sale/outcome.h"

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

struct ImportPlan
{
    QList<itemfile::Item> added;
    QList<itemfile::Item> changed; // with the file's name and price
    int unchanged = 0;
    QList<itemfile::Refusal> refused;
    // For a file that cannot be read at all (empty, not text, a bad header line), what is wrong.
    QString problem;

    bool canImport() const { return problem.isEmpty() && refused.isEmpty(); }
};

// What importing the file would do, writing nothing.
Outcome<ImportPlan> planImport(QSqlDatabase store, const QByteArray& file);

// Imports the file when every row can be taken, in one transaction; otherwise writes nothing and
// gives the plan with its refusals (check canImport()). afterWrite is for tests that stop it.
Outcome<ImportPlan> importItems(QSqlDatabase store, const QByteArray& file,
                                const std::function<void(int written)>& afterWrite = {});

// The catalogue as a file, in store order.
Outcome<QByteArray> exportItems(QSqlDatabase store);

} // namespace sale
