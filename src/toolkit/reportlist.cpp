#include "toolkit/reportlist.h"

#include "toolkit/plaintextdelegate.h"

#include <QHeaderView>

ReportList::ReportList(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A receipt cuts a long text at the column's edge; an ellipsis would turn the rule of
    // dashes under the lines into "---...".
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new PlainTextDelegate(this));
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);

    connect(this, &QAbstractItemView::clicked, this, &ReportList::itemClick);
    // Enter (or a double click) on a row picks it too, so the cashier can pick with the
    // keyboard alone.
    connect(this, &QAbstractItemView::activated, this, &ReportList::itemClick);
}

ReportList::~ReportList() = default;

void ReportList::setColumnWidths(const QList<int>& widths)
{
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);
}

// When the list gains or loses the focus, only the current row looks different (its focus frame
// and the colour of its selection) and perhaps the list's border; the item view would repaint
// the whole receipt. A repaint of the whole receipt came on every click of a button after
// picking a row, inside the click's handling, since the pressed button is repainted at once and
// takes the list's pending repaint with it.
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
    repaintFocusChangeOnly([&] { QTreeView::focusInEvent(event); });
}

void ReportList::focusOutEvent(QFocusEvent* event)
{
    repaintFocusChangeOnly([&] { QTreeView::focusOutEvent(event); });
}
