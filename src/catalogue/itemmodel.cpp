/*
 * Holds the catalogue in memory and shows the part of it that passes the filter. Three lists work
 * together: the items, their folded search texts at the same indexes, and the indexes now shown,
 * through which each row is looked up. load() replaces all three and setFilter() just the last,
 * both inside a model reset, so views drop their selection each time.
 */
#include "catalogue/itemmodel.h"

#include "core/searchtext.h"

using namespace Qt::StringLiterals;

ItemModel::ItemModel(QObject* parent) : QAbstractTableModel(parent) {}

std::optional<sale::Refusal> ItemModel::load(QSqlDatabase store)
{
    // A refusal returns before the reset begins, so the earlier rows stay and no view is
    // disturbed.
    auto items = sale::readCatalogue(store);
    if (!items)
        return items.refusal();
    beginResetModel();
    m_items = items.value();
    m_folded.clear();
    m_folded.reserve(m_items.size());
    // A character no typed search holds keeps a search from matching across code and name.
    for (const sale::CatalogueItem& item : std::as_const(m_items))
        m_folded.push_back(searchtext::fold(item.itemcode) + QChar(0x1F) +
                           searchtext::fold(item.itemname));
    // The old indexes belong to the list just replaced, so the search has to start from all items.
    refilter(false);
    endResetModel();
    return std::nullopt;
}

void ItemModel::setFilter(const QString& text, bool soldOnly)
{
    const QString folded = searchtext::fold(text);
    // Text that folds to the same filter causes no reset, so the selection survives.
    if (folded == m_filter && soldOnly == m_soldOnly)
        return;
    // Going from "ap" to "app" can only lose items, since whatever holds "app" holds "ap"; going
    // back can regain some, and so can turning soldOnly off.
    const bool narrowing = folded.contains(m_filter) && (soldOnly || !m_soldOnly);
    beginResetModel();
    m_filter = folded;
    m_soldOnly = soldOnly;
    refilter(narrowing);
    endResetModel();
}

// Both ways visit indexes in rising order, so the rows keep the store's order. With narrowing, an
// item not shown now is never looked at.
void ItemModel::refilter(bool narrowing)
{
    std::vector<int> shown;
    const auto consider = [&](int i) {
        if (m_soldOnly && !m_items[i].sold)
            return;
        if (m_filter.isEmpty() || m_folded[std::size_t(i)].contains(m_filter))
            shown.push_back(i);
    };
    if (narrowing) {
        for (const int i : m_shown)
            consider(i);
    } else {
        shown.reserve(m_items.size());
        for (int i = 0; i < int(m_items.size()); ++i)
            consider(i);
    }
    m_shown = std::move(shown);
}

const sale::CatalogueItem& ItemModel::item(int row) const
{
    // With 2, 5 and 9 shown, row 1 is item 5. The row is not checked here, and the reference lasts
    // until the next load().
    return m_items[m_shown[std::size_t(row)]];
}

int ItemModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const sale::CatalogueItem& shown = item(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Code:
            return shown.itemcode;
        case Name:
            return shown.itemname;
        case Price:
            return shown.price;
        case Sold:
            return shown.sold ? u"Yes"_s : u"No"_s;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == Price)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Code:
        return u"Code"_s;
    case Name:
        return u"Name"_s;
    case Price:
        return u"Price"_s;
    case Sold:
        return u"On sale"_s;
    default:
        return {};
    }
}
