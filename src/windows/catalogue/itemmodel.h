#pragma once

#include "sale/catalogue.h"
#include "sale/items.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The catalogue as a table (code, name, price, on sale) that keeps in memory only what the search
// needs: each item's place in the store and its code and name folded once when loaded, packed
// together, so a catalogue of a million items costs tens of megabytes rather than hundreds. A
// keystroke is a substring test over that (one that only lengthens the search looks only at the
// items the shorter one left), and the rows the list shows are read from the store a page at a
// time as it scrolls to them.
class ItemModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Code, Name, Price, Sold, ColumnCount };

    explicit ItemModel(QObject* parent = nullptr);

    // Reads the whole catalogue again, keeping the search; a refusal when the store cannot.
    std::optional<sale::Refusal> load(const sale::Items& items);
    // Shows only the items whose code or name holds the text, ignoring case and accents; with
    // soldOnly, only the items still sold.
    void setFilter(const QString& text, bool soldOnly = false);

    // The item a row shows, as the store holds it now; none when it has gone from the store since
    // the catalogue was loaded, or the store could not give it. Rows count from 0 within the
    // filtered list.
    std::optional<sale::CatalogueItem> item(int row) const;
    // The place in the store of the item a row shows, and the row that shows the item at a place
    // (-1 when none does).
    qint64 place(int row) const;
    int rowOf(qint64 place) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The rows the list came to could not be read; said once for each load.
    void unreadable(const QString& message) const;

private:
    // Items are packed in blocks: each block holds the folded texts of a run of items one after
    // the other, and for each item its text's start in the block and its place as a distance from
    // the block's first place, 8 bytes an item besides its text. A block is made at its full size
    // and filled, so loading does not copy what it has read already as it grows.
    struct Packed
    {
        std::uint32_t start = 0;
        std::uint32_t placeFromFirst = 0;
    };
    struct Block
    {
        std::string texts;
        std::vector<Packed> items;
        qint64 firstPlace = 0;
        int firstItem = 0;
    };
    struct Page
    {
        int number = -1;
        std::vector<std::optional<sale::CatalogueItem>> rows;
    };

    struct Index
    {
        std::vector<Block> blocks;
        std::vector<bool> retired;
        int items = 0;

        void add(qint64 place, const QString& itemcode, const QString& itemname);
        std::size_t blockOf(int item) const;
        qint64 placeOf(int item) const;
        const Packed& packed(int item, std::size_t block) const;
        std::size_t endOf(int item, std::size_t block) const;
        std::string_view textOf(int item) const;
        // The item at the place, or -1.
        int itemOf(qint64 place) const;
        // Gives back what the last block holds in reserve.
        void finish();
        int count() const { return items; }
    };

    int itemAt(int row) const;
    void refilter(bool narrowing);
    const std::optional<sale::CatalogueItem>& shown(int row) const;

    std::optional<sale::Items> m_items;
    Index m_index;
    // The items shown, as indexes into m_items in store order; every item when m_all.
    std::vector<int> m_shown;
    bool m_all = true;
    QByteArray m_filter; // folded, as UTF-8
    bool m_soldOnly = false;

    // The pages of rows read last, the one read most recently first.
    mutable std::vector<Page> m_pages;
    mutable bool m_saidUnreadable = false;
};
