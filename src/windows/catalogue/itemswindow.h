#pragma once

#include "sale/items.h"

#include <QDialog>
#include <QString>

#include <optional>

class ItemModel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace sale {
struct CatalogueItem;
}

// The items window: the whole catalogue in a table with a search box that filters as the user
// types, by code or any part of the name. From it an item's name and price are changed, an item
// is taken out of sale and put back, an item never sold is deleted, items are added with the new
// item dialog, and the catalogue is imported from a file (after a preview) and exported.
class ItemsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ItemsWindow(sale::Items items, QWidget* parent = nullptr);
    ~ItemsWindow() override;

    // Reads the catalogue; false (with the reason shown) when the store cannot give it.
    bool load();

    // The import and export behind their buttons, once a file is chosen.
    void importFile(const QString& path);
    void exportFile(const QString& path);

private:
    void searchChanged();
    void changeItem();
    void toggleSold();
    void deleteItem();
    void addItem();
    void chooseImportFile();
    void chooseExportFile();
    void selectionChanged();
    // The item of the selected row, if a row is selected.
    std::optional<sale::CatalogueItem> selected() const;
    // The place in the store of the selected row's item, if a row is selected.
    std::optional<qint64> selectedPlace() const;
    // Reads the catalogue again and selects the item at the place, if it is still shown.
    void reload(std::optional<qint64> place);

    sale::Items m_items;
    ItemModel* m_model = nullptr;

    QLineEdit* m_searchBox = nullptr;
    QTableView* m_itemTable = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_soldButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
