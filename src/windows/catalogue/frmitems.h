#pragma once

#include <QDialog>
#include <QSqlDatabase>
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
class frmitems : public QDialog
{
    Q_OBJECT

public:
    explicit frmitems(QSqlDatabase store, QWidget* parent = nullptr);
    ~frmitems() override;

    // Reads the catalogue; false (with the reason shown) when the store cannot give it.
    bool load();

    // The import and export behind their buttons, once a file is chosen.
    void importFile(const QString& path);
    void exportFile(const QString& path);

private:
    void txtsearch_Change();
    void cmdchange_Click();
    void cmdsold_Click();
    void cmddelete_Click();
    void cmdnew_Click();
    void cmdimport_Click();
    void cmdexport_Click();
    void selectionChanged();
    // The item of the selected row, if a row is selected.
    std::optional<sale::CatalogueItem> selected() const;
    // The place in the store of the selected row's item, if a row is selected.
    std::optional<qint64> selectedPlace() const;
    // Reads the catalogue again and selects the item at the place, if it is still shown.
    void reload(std::optional<qint64> place);

    QSqlDatabase m_store;
    ItemModel* m_model = nullptr;

    QLineEdit* txtsearch = nullptr;
    QTableView* tblitems = nullptr;
    QPushButton* cmdchange = nullptr;
    QPushButton* cmdsold = nullptr;
    QPushButton* cmddelete = nullptr;
    QPushButton* cmdnew = nullptr;
    QPushButton* cmdimport = nullptr;
    QPushButton* cmdexport = nullptr;
    QPushButton* cmdclose = nullptr;
};
