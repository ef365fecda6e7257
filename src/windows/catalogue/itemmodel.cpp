#include "catalogue/itemmodel.h"

#include "values/searchtext.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A block is allocated at this size once, so loading never copies what it has packed already.
constexpr std::size_t blockBytes = std::size_t(1) << 20;
// Rows read from the store in one go, and how many such pages are kept.
constexpr int pageRows = 128;
constexpr std::size_t pagesKept = 8;

// A character no typed search holds keeps a search from matching across code and name.
constexpr char codeEnd = '\x1F';

const std::optional<sale::CatalogueItem> noItem;

} // namespace

ItemModel::ItemModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {

// The text folded as a search folds it, in UTF-8: plain ASCII (most of a catalogue) is only put
// in lower case, byte by byte, with nothing allocated on the way.
void appendFolded(std::string& to, const QString& text)
{
    const std::size_t from = to.size();
    to.resize(from + std::size_t(text.size()));
    char* out = to.data() + from;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            to.resize(from);
            const QByteArray folded = searchtext::fold(text).toUtf8();
            to.append(folded.constData(), std::size_t(folded.size()));
            return;
        }
        *out++ = char(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit);
    }
}

// How many bytes the text takes folded, at least; exact for plain ASCII.
std::size_t foldedSize(const QString& text)
{
    return std::size_t(text.size());
}

} // namespace

void ItemModel::Index::add(qint64 place, const QString& itemcode, const QString& itemname)
{
    const std::size_t size = foldedSize(itemcode) + 1 + foldedSize(itemname);
    const bool fresh =
        blocks.empty() || blocks.back().texts.size() + size > blockBytes ||
        place < blocks.back().firstPlace ||
        place - blocks.back().firstPlace > qint64(std::numeric_limits<std::uint32_t>::max());
    if (fresh) {
        finish();
        blocks.push_back({{}, {}, place, items});
        blocks.back().texts.reserve(std::max(blockBytes, size));
    }
    Block& block = blocks.back();
    block.items.push_back(
        {std::uint32_t(block.texts.size()), std::uint32_t(place - block.firstPlace)});
    appendFolded(block.texts, itemcode);
    block.texts.push_back(codeEnd);
    appendFolded(block.texts, itemname);
    ++items;
}

void ItemModel::Index::finish()
{
    if (blocks.empty())
        return;
    blocks.back().items.shrink_to_fit();
}

std::size_t ItemModel::Index::blockOf(int item) const
{
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), item,
                                        [](int i, const Block& b) { return i < b.firstItem; });
    return std::size_t(after - blocks.begin()) - 1;
}

const ItemModel::Packed& ItemModel::Index::packed(int item, std::size_t block) const
{
    return blocks[block].items[std::size_t(item - blocks[block].firstItem)];
}

qint64 ItemModel::Index::placeOf(int item) const
{
    const std::size_t block = blockOf(item);
    return blocks[block].firstPlace + qint64(packed(item, block).placeFromFirst);
}

std::size_t ItemModel::Index::endOf(int item, std::size_t block) const
{
    const std::size_t next = std::size_t(item - blocks[block].firstItem) + 1;
    return next == blocks[block].items.size() ? blocks[block].texts.size()
                                              : blocks[block].items[next].start;
}

std::string_view ItemModel::Index::textOf(int item) const
{
    const std::size_t block = blockOf(item);
    const std::size_t start = packed(item, block).start;
    return std::string_view(blocks[block].texts).substr(start, endOf(item, block) - start);
}

int ItemModel::Index::itemOf(qint64 place) const
{
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), place,
                                        [](qint64 p, const Block& b) { return p < b.firstPlace; });
    if (after == blocks.begin())
        return -1;
    const Block& block = *(after - 1);
    const qint64 distance = place - block.firstPlace;
    const auto found =
        std::lower_bound(block.items.begin(), block.items.end(), distance,
                         [](const Packed& p, qint64 d) { return qint64(p.placeFromFirst) < d; });
    if (found == block.items.end() || qint64(found->placeFromFirst) != distance)
        return -1;
    return block.firstItem + int(found - block.items.begin());
}

std::optional<sale::Refusal> ItemModel::load(const sale::Items& items)
{
    Index index;
    const sale::Outcome<QList<qint64>> retired =
        items.readSearchable([&](qint64 place, const QString& itemcode, const QString& itemname) {
            index.add(place, itemcode, itemname);
        });
    if (!retired)
        return retired.refusal();
    index.finish();
    index.retired.assign(std::size_t(index.count()), false);
    for (const qint64 place : *retired) {
        if (const int item = index.itemOf(place); item >= 0)
            index.retired[std::size_t(item)] = true;
    }
    beginResetModel();
    m_items = items;
    m_index = std::move(index);
    m_pages.clear();
    m_saidUnreadable = false;
    refilter(false);
    endResetModel();
    return std::nullopt;
}

void ItemModel::setFilter(const QString& text, bool soldOnly)
{
    const QByteArray folded = searchtext::fold(text).toUtf8();
    if (folded == m_filter && soldOnly == m_soldOnly)
        return;
    const bool narrowing = folded.contains(m_filter) && (soldOnly || !m_soldOnly);
    beginResetModel();
    m_filter = folded;
    m_soldOnly = soldOnly;
    m_pages.clear();
    refilter(narrowing);
    endResetModel();
}

void ItemModel::refilter(bool narrowing)
{
    const bool wasAll = m_all;
    m_all = m_filter.isEmpty() && !m_soldOnly;
    if (m_all) {
        m_shown = {};
        return;
    }
    const std::string_view needle(m_filter.constData(), std::size_t(m_filter.size()));
    std::vector<int> shown;
    const auto sold = [&](int i) { return !m_soldOnly || !m_index.retired[std::size_t(i)]; };
    if (narrowing && !wasAll) {
        for (const int i : m_shown) {
            if (sold(i) && m_index.textOf(i).find(needle) != std::string_view::npos)
                shown.push_back(i);
        }
    } else if (needle.empty()) {
        shown.reserve(std::size_t(m_index.count()));
        for (int i = 0; i < m_index.count(); ++i) {
            if (sold(i))
                shown.push_back(i);
        }
    } else {
        // Each block is searched whole; a match is its item's when it lies within the item's
        // text, and the search goes on after that item.
        for (std::size_t b = 0; b < m_index.blocks.size(); ++b) {
            const Block& block = m_index.blocks[b];
            const std::string_view texts(block.texts);
            std::size_t at = 0;
            while ((at = texts.find(needle, at)) != std::string_view::npos) {
                const auto holder =
                    std::upper_bound(block.items.begin(), block.items.end(), at,
                                     [](std::size_t a, const Packed& p) { return a < p.start; }) -
                    1;
                const int item = block.firstItem + int(holder - block.items.begin());
                const std::size_t end = m_index.endOf(item, b);
                if (at + needle.size() <= end) {
                    if (sold(item))
                        shown.push_back(item);
                    at = end;
                } else {
                    ++at;
                }
            }
        }
    }
    m_shown = std::move(shown);
}

int ItemModel::itemAt(int row) const
{
    return m_all ? row : m_shown[std::size_t(row)];
}

const std::optional<sale::CatalogueItem>& ItemModel::shown(int row) const
{
    if (row < 0 || row >= rowCount())
        return noItem;
    const int number = row / pageRows;
    const auto cached = std::find_if(m_pages.begin(), m_pages.end(),
                                     [&](const Page& page) { return page.number == number; });
    if (cached != m_pages.end()) {
        std::rotate(m_pages.begin(), cached, cached + 1);
        return m_pages.front().rows[std::size_t(row - number * pageRows)];
    }
    const int first = number * pageRows;
    const int end = std::min(rowCount(), first + pageRows);
    QList<qint64> places;
    places.reserve(end - first);
    for (int r = first; r < end; ++r)
        places.append(place(r));
    Page page{number, std::vector<std::optional<sale::CatalogueItem>>(std::size_t(end - first))};
    const auto read = m_items->readAt(places);
    if (read) {
        // Both are in store order; an item gone since the load leaves its row empty.
        qsizetype next = 0;
        for (int r = 0; r < end - first; ++r) {
            while (next < read->size() && read->at(next).place < places[r])
                ++next;
            if (next < read->size() && read->at(next).place == places[r])
                page.rows[std::size_t(r)] = read->at(next).item;
        }
    } else if (!m_saidUnreadable) {
        m_saidUnreadable = true;
        emit unreadable(read.refusal().message);
    }
    if (m_pages.size() == pagesKept)
        m_pages.pop_back();
    m_pages.insert(m_pages.begin(), std::move(page));
    return m_pages.front().rows[std::size_t(row - first)];
}

std::optional<sale::CatalogueItem> ItemModel::item(int row) const
{
    return shown(row);
}

qint64 ItemModel::place(int row) const
{
    return m_index.placeOf(itemAt(row));
}

int ItemModel::rowOf(qint64 place) const
{
    const int item = m_index.itemOf(place);
    if (item < 0 || m_all)
        return item;
    const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), item);
    return found != m_shown.end() && *found == item ? int(found - m_shown.begin()) : -1;
}

int ItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_all ? m_index.count() : int(m_shown.size());
}

int ItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        const std::optional<sale::CatalogueItem>& shownItem = shown(index.row());
        if (!shownItem)
            return {};
        switch (index.column()) {
        case Code:
            return shownItem->itemcode;
        case Name:
            return shownItem->itemname;
        case Price:
            return shownItem->price;
        case Sold:
            return shownItem->sold ? u"Yes"_s : u"No"_s;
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
