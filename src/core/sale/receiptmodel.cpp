#include "sale/receiptmodel.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sale {

namespace {

const QEvent::Type commitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// What a row of the receipt stands for, to line a rebuilt receipt up with the one shown: a row
// of a line stands for its line, wherever the line now falls; a row before the first line (the
// header) for its place from the top, a row after the last line (the footer) for its place from
// the bottom. A row that stands for the same as before is changed in place if its texts differ;
// only rows that stand for something new are inserted, only rows whose line is gone removed.
struct RowKey
{
    enum class Kind { Line, FromTop, FromBottom };
    Kind kind;
    qint64 value;

    friend bool operator==(const RowKey&, const RowKey&) = default;
};

QList<RowKey> keysOf(const QList<ReceiptRow>& rows)
{
    const qsizetype count = rows.size();
    qsizetype firstLine = count;
    qsizetype lastLine = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (rows[i].line) {
            firstLine = std::min(firstLine, i);
            lastLine = i;
        }
    }
    QList<RowKey> keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (rows[i].line)
            keys.append({RowKey::Kind::Line, *rows[i].line});
        else if (i > lastLine && lastLine >= 0)
            keys.append({RowKey::Kind::FromBottom, count - 1 - i});
        else
            keys.append({RowKey::Kind::FromTop, i});
    }
    return keys;
}

} // namespace

ReceiptModel::ReceiptModel(QObject* parent) : QAbstractTableModel(parent) {}

ReceiptModel::~ReceiptModel() = default;

void ReceiptModel::clear()
{
    m_written.emplace();
    postCommit();
}

void ReceiptModel::append(const QList<ReceiptRow>& rows)
{
    if (!m_written)
        m_written = m_shown;
    m_written->append(rows);
    postCommit();
}

void ReceiptModel::postCommit()
{
    if (m_commitPosted)
        return;
    m_commitPosted = true;
    QCoreApplication::postEvent(this, new QEvent(commitEvent));
}

void ReceiptModel::commit()
{
    if (!m_written)
        return;
    const QList<ReceiptRow> written = std::move(*m_written);
    m_written.reset();

    // The rows that stand for the same from the top, and then from the bottom; what lies between
    // is changed in place as far as both receipts have rows there, and the rest is inserted or
    // removed. Every signal leaves the shown rows as the views now believe them to be.
    const QList<RowKey> shownKeys = keysOf(m_shown);
    const QList<RowKey> writtenKeys = keysOf(written);
    const qsizetype before = m_shown.size();
    const qsizetype after = written.size();
    qsizetype head = 0;
    while (head < before && head < after && shownKeys[head] == writtenKeys[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before - head && tail < after - head &&
           shownKeys[before - 1 - tail] == writtenKeys[after - 1 - tail])
        ++tail;
    const qsizetype changedInPlace = std::min(before, after) - head - tail;
    const qsizetype firstMoved = head + changedInPlace;

    for (qsizetype row = 0; row < firstMoved; ++row)
        changeRow(int(row), written[row]);
    if (after > before) {
        beginInsertRows({}, int(firstMoved), int(firstMoved + after - before - 1));
        m_shown = m_shown.first(firstMoved) + written.mid(firstMoved, after - before) +
                  m_shown.sliced(firstMoved);
        endInsertRows();
    } else if (before > after) {
        beginRemoveRows({}, int(firstMoved), int(firstMoved + before - after - 1));
        m_shown.remove(firstMoved, before - after);
        endRemoveRows();
    }
    for (qsizetype row = after - tail; row < after; ++row)
        changeRow(int(row), written[row]);
}

// Tells the views of the cells of a row that differ, from the first to the last of them; a row
// that comes to show another line changes as a whole.
void ReceiptModel::changeRow(int row, const ReceiptRow& written)
{
    ReceiptRow& shown = m_shown[row];
    if (shown == written)
        return;
    int first = 0;
    int last = columns - 1;
    if (shown.line == written.line) {
        while (shown.cells[first] == written.cells[first])
            ++first;
        while (shown.cells[last] == written.cells[last])
            --last;
    }
    shown = written;
    emit dataChanged(index(row, first), index(row, last));
}

const QList<ReceiptRow>& ReceiptModel::rows()
{
    commit();
    return m_shown;
}

bool ReceiptModel::event(QEvent* event)
{
    if (event->type() == commitEvent) {
        m_commitPosted = false;
        commit();
        return true;
    }
    return QAbstractTableModel::event(event);
}

int ReceiptModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ReceiptModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant ReceiptModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReceiptRow& row = m_shown[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[std::size_t(index.column())];
    case LineRole:
        return row.line ? QVariant::fromValue(*row.line) : QVariant();
    default:
        return {};
    }
}

QVariant ReceiptModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString captions[columns] = {u"QTY"_s, u"Item"_s, u"Price"_s, u"Total"_s};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columns)
        return {};
    return captions[section];
}

Qt::ItemFlags ReceiptModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace sale
