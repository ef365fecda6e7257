#pragma once

#include "sale/catalogue.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <vector>

// The catalogue as a table (code, name, price, on sale), read from the store once and filtered
// in memory as the user types: each item's code and name are folded once when loaded, so a
// keystroke is a substring test per item, and a keystroke that only lengthens the search looks
// only at the items the shorter one left.
class ItemModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Code, Name, Price, Sold, ColumnCount };

    explicit ItemModel(QObject* parent = nullptr);

    // Reads the whole catalogue again, keeping the search; a refusal when the store cannot.
    std::optional<sale::Refusal> load(QSqlDatabase store);
    // Shows only the items whose code or name holds the text, ignoring case and accents; with
    // soldOnly, only the items still sold.
    void setFilter(const QString& text, bool soldOnly = false);

    // The item a row shows; rows count from 0 within the filtered list.
    const sale::CatalogueItem& item(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void refilter(bool narrowing);

    QList<sale::CatalogueItem> m_items;
    std::vector<QString> m_folded; // code and name of each item, folded, with a separator
    std::vector<int> m_shown;      // indexes into m_items, in store order
    QString m_filter;              // folded
    bool m_soldOnly = false;
};
