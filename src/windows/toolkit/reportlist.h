#pragma once

#include <QList>
#include <QTreeView>

#include <optional>

// A list of rows with text columns side by side, kept in the order its model gives them, like a
// paper receipt. It never sorts and never edits; a click or Enter on a row is reported as
// itemClick. The captions come from the model, the widths from setColumnWidths.
//
// It repaints only what its model changed: the cells changed, the rows from the first one that
// came or went downwards, and the scroll bar's slider.
class ReportList : public QTreeView
{
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);
    ~ReportList() override;

    void setModel(QAbstractItemModel* model) override;
    // Pixels, left to right; the model must be set first.
    void setColumnWidths(const QList<int>& widths);

    void doItemsLayout() override;

signals:
    void itemClick(const QModelIndex& row);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void layOutRowsFrom(int row);
    bool scrollBarsToShowOrHide() const;
    template <typename Handler> void repaintFocusChangeOnly(Handler handler);
    void updateRow(const QModelIndex& index);

    // The first row that came or went since the rows were last laid out.
    std::optional<int> m_firstMovedRow;
    QMetaObject::Connection m_rowsRemoved;
};
