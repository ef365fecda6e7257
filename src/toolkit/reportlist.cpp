#include "toolkit/reportlist.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <utility>

namespace {

const QEvent::Type settleEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// A row of the receipt that can be written anew in place. While it is being rewritten it reads
// back only what was written since (as a new row would); what it held before stays with the
// view until the rewrite is settled, and only the cells whose contents differ then are reported
// as changed. A receipt rebuilt with most of its rows unchanged is so repainted only where it
// changed.
class ReportList::Row final : public QTreeWidgetItem
{
    using Cell = std::pair<int, int>; // column, role
    using Cells = QList<std::pair<Cell, QVariant>>;

public:
    static constexpr int rowType = QTreeWidgetItem::UserType + 1;

    Row() : QTreeWidgetItem(rowType), m_newRowFlags(flags()) {}

    QVariant data(int column, int role) const override
    {
        if (!m_rewriting)
            return QTreeWidgetItem::data(column, role);
        const QVariant* value = find(m_rewritten, {column, storedRole(role)});
        return value ? *value : QVariant();
    }

    void setData(int column, int role, const QVariant& value) override
    {
        const Cell cell{column, storedRole(role)};
        if (!m_rewriting) {
            remember(cell);
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        if (QVariant* written = find(m_rewritten, cell))
            *written = value;
        else
            m_rewritten.append({cell, value});
    }

    bool isRewriting() const { return m_rewriting; }

    void beginRewrite()
    {
        m_rewriting = true;
        m_rewritten.clear();
        if (childCount() > 0)
            qDeleteAll(takeChildren());
        if (flags() != m_newRowFlags)
            setFlags(m_newRowFlags);
        if (isHidden())
            setHidden(false);
    }

    // Gives the row what was written since the rewrite began, cell by cell; a cell left
    // unwritten is emptied.
    void settle()
    {
        m_rewriting = false;
        Cells rewritten = std::move(m_rewritten);
        m_rewritten.clear();
        for (const auto& entry : rewritten)
            remember(entry.first);
        const QList<Cell> cells = m_cells;
        for (const Cell& cell : cells) {
            const QVariant* written = find(rewritten, cell);
            const QVariant value = written ? *written : QVariant();
            if (QTreeWidgetItem::data(cell.first, cell.second) != value)
                QTreeWidgetItem::setData(cell.first, cell.second, value);
        }
    }

private:
    // Text is kept once for both roles.
    static int storedRole(int role) { return role == Qt::EditRole ? Qt::DisplayRole : role; }

    static QVariant* find(Cells& cells, const Cell& cell)
    {
        for (auto& entry : cells) {
            if (entry.first == cell)
                return &entry.second;
        }
        return nullptr;
    }
    static const QVariant* find(const Cells& cells, const Cell& cell)
    {
        return find(const_cast<Cells&>(cells), cell);
    }

    void remember(const Cell& cell)
    {
        if (!m_cells.contains(cell))
            m_cells.append(cell);
    }

    const Qt::ItemFlags m_newRowFlags;
    bool m_rewriting = false;
    QList<Cell> m_cells; // every cell the row has held
    Cells m_rewritten;
};

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A receipt cuts a long text at the column's edge; an ellipsis would turn the rule of
    // dashes under the lines into "---...".
    setTextElideMode(Qt::ElideNone);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);

    // Rows taken away all at once (QTreeWidget::clear) take the spare rows with them.
    m_resetConnection =
        connect(model(), &QAbstractItemModel::modelReset, this, [this] { m_spareRows = 0; });

    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { emit itemClick(item); });
    // Enter (or a double click) on a row picks it too, so the cashier can pick with the
    // keyboard alone.
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { emit itemClick(item); });
}

ReportList::~ReportList()
{
    // The model outlives this part of the list and resets itself as it goes.
    disconnect(m_resetConnection);
}

void ReportList::setColumns(const QList<Column>& columns)
{
    setColumnCount(int(columns.size()));
    QStringList captions;
    for (const Column& column : columns)
        captions << column.caption;
    setHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].width);
}

// When the list gains or loses the focus, only the current row looks different (its focus frame)
// and perhaps the list's border; the item view would repaint the whole receipt. A repaint of
// the whole receipt came on every click of a button after picking a row, inside the click's
// handling, since the pressed button is repainted at once and takes the list's pending repaint
// with it.
template <typename Handler> void ReportList::repaintFocusChangeOnly(Handler handler)
{
    const QModelIndex before = currentIndex();
    const bool listQuiet = testAttribute(Qt::WA_UpdatesDisabled);
    const bool viewportQuiet = viewport()->testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
    handler();
    setAttribute(Qt::WA_UpdatesDisabled, listQuiet);
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, viewportQuiet);
    update(QRegion(rect()).subtracted(QRegion(contentsRect())));
    updateRow(before);
    if (currentIndex() != before)
        updateRow(currentIndex());
}

void ReportList::updateRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QRect cell = visualRect(index);
    if (cell.isValid())
        viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
}

void ReportList::focusInEvent(QFocusEvent* event)
{
    repaintFocusChangeOnly([&] { QTreeWidget::focusInEvent(event); });
}

void ReportList::focusOutEvent(QFocusEvent* event)
{
    repaintFocusChangeOnly([&] { QTreeWidget::focusOutEvent(event); });
}

// The rows are kept for the next receipt, which is most often the same receipt with one line
// more or changed: the view is then told only what differs. As far as this list's callers see,
// the list is empty; the rows not written again are removed before the list is next painted or
// handles any event.
void ReportList::removeAllRows()
{
    selectionModel()->clear();
    m_spareRows = topLevelItemCount();
    if (m_spareRows > 0 && !m_settlePosted) {
        m_settlePosted = true;
        QCoreApplication::postEvent(this, new QEvent(settleEvent));
    }
}

QTreeWidgetItem* ReportList::addRow(const QString& text)
{
    Row* row = nullptr;
    if (m_spareRows > 0) {
        QTreeWidgetItem* spare = topLevelItem(rowCount());
        --m_spareRows;
        if (spare && spare->type() == Row::rowType) {
            row = static_cast<Row*>(spare);
            row->beginRewrite();
        } else {
            delete spare;
        }
    }
    if (!row) {
        row = new Row;
        insertTopLevelItem(rowCount(), row);
    }
    row->setText(0, text);
    return row;
}

void ReportList::settleRows()
{
    m_settlePosted = false;
    for (int i = 0; i < rowCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->type() == Row::rowType && static_cast<Row*>(item)->isRewriting())
            static_cast<Row*>(item)->settle();
    }
    for (; m_spareRows > 0; --m_spareRows)
        delete takeTopLevelItem(topLevelItemCount() - 1);
}

bool ReportList::event(QEvent* event)
{
    if (event->type() == settleEvent) {
        if (m_settlePosted)
            settleRows();
        return true;
    }
    if (m_settlePosted)
        settleRows();
    return QTreeWidget::event(event);
}

bool ReportList::viewportEvent(QEvent* event)
{
    if (m_settlePosted)
        settleRows();
    return QTreeWidget::viewportEvent(event);
}

void ReportList::setSubItem(QTreeWidgetItem* row, int column, const QString& text)
{
    row->setText(column, text);
}

int ReportList::rowCount() const
{
    return std::max(0, topLevelItemCount() - m_spareRows);
}

QTreeWidgetItem* ReportList::row(int index) const
{
    return index < rowCount() ? topLevelItem(index) : nullptr;
}

// Draws a row as the receipt needs it: each cell's text on one line from the cell's left margin,
// cut at the cell's edge, on the selection colour when the row is picked. The general item
// drawing asks the style for every cell's panel and lays every text out anew on each paint,
// which made a repaint of a long receipt cost several times the saving of a sale line; here a
// text is laid out once and drawn from then on. Row heights still come from the general item
// delegate, so the rows keep their size.
void ReportList::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                         const QModelIndex& index) const
{
    QPalette::ColorGroup group = QPalette::Normal;
    if (!isEnabled())
        group = QPalette::Disabled;
    else if (!(options.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = selectionModel()->isSelected(index);
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (m_textFont != options.font) {
        m_texts.clear();
        m_textFont = options.font;
    }
    // Receipts repeat the same few texts; the cache only has to hold those of a few receipts.
    if (m_texts.size() > 2048)
        m_texts.clear();

    const QHeaderView* head = header();
    const QFontMetrics& metrics = options.fontMetrics;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int top = options.rect.top() + (options.rect.height() - metrics.height()) / 2;
    const int columns = item ? columnCount() : 0;
    painter->setFont(options.font);
    painter->setPen(
        options.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    for (int column = 0; column < columns; ++column) {
        if (head->isSectionHidden(column))
            continue;
        const QRect cell(head->sectionViewportPosition(column), options.rect.top(),
                         head->sectionSize(column), options.rect.height());
        if (selected)
            painter->fillRect(cell, options.palette.brush(group, QPalette::Highlight));
        const QString text = item->text(column);
        if (text.isEmpty())
            continue;
        auto cached = m_texts.find(text);
        if (cached == m_texts.end()) {
            QStaticText laidOut(text);
            laidOut.setTextFormat(Qt::PlainText);
            laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
            laidOut.prepare(QTransform(), options.font);
            cached = m_texts.insert(text, laidOut);
        }
        painter->save();
        painter->setClipRect(cell);
        painter->drawStaticText(QPoint(cell.left() + margin, top), *cached);
        painter->restore();
    }

    // The focus frame of the current row, drawn as the general item drawing does.
    if ((hasFocus() || viewport()->hasFocus()) && currentIndex().row() == index.row() &&
        currentIndex().parent() == index.parent()) {
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(options);
        frame.state |= QStyle::State_KeyboardFocusChange;
        const QPalette::ColorGroup frameGroup =
            options.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        frame.backgroundColor =
            options.palette.color(frameGroup, selected ? QPalette::Highlight : QPalette::Window);
        const int x = options.showDecorationSelected ? 0 : head->sectionPosition(0);
        const QRect rect(x - head->offset(), options.rect.top(), head->length() - x,
                         options.rect.height());
        frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), rect);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter);
    }
}
