#include "toolkit/reportlist.h"

#include <QHeaderView>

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

    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { emit itemClick(item); });
    // Enter (or a double click) on a row picks it too, so the cashier can pick with the
    // keyboard alone.
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { emit itemClick(item); });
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

void ReportList::removeAllRows()
{
    QTreeWidget::clear();
}

QTreeWidgetItem* ReportList::addRow(const QString& text)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, text);
    return item;
}

void ReportList::setSubItem(QTreeWidgetItem* row, int column, const QString& text)
{
    row->setText(column, text);
}

int ReportList::rowCount() const
{
    return topLevelItemCount();
}

QTreeWidgetItem* ReportList::row(int index) const
{
    return topLevelItem(index);
}
