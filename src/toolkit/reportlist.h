#pragma once

#include <QList>
#include <QTreeView>

// A list of rows with text columns side by side, kept in the order its model gives them, like a
// paper receipt. It never sorts and never edits; a click or Enter on a row is reported as
// itemClick. The captions come from the model, the widths from setColumnWidths.
class ReportList : public QTreeView
{
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);
    ~ReportList() override;

    // Pixels, left to right; the model must be set first.
    void setColumnWidths(const QList<int>& widths);

signals:
    void itemClick(const QModelIndex& row);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    template <typename Handler> void repaintFocusChangeOnly(Handler handler);
    void updateRow(const QModelIndex& index);
};
