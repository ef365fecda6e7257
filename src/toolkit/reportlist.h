#pragma once

#include <QStringList>
#include <QTreeWidget>

#include <QFont>
#include <QHash>
#include <QList>
#include <QStaticText>

// A list of rows with four text columns side by side, kept in the order they were added, like
// a paper receipt. It never sorts and never edits; a click or Enter on a row is reported as
// itemClick.
class ReportList : public QTreeWidget
{
    Q_OBJECT

public:
    struct Column
    {
        QString caption;
        int width; // pixels
    };

    explicit ReportList(QWidget* parent = nullptr);
    ~ReportList() override;

    void setColumns(const QList<Column>& columns);

    void removeAllRows();
    // Appends a row with its column-0 text and gives it back.
    QTreeWidgetItem* addRow(const QString& text);
    static void setSubItem(QTreeWidgetItem* row, int column, const QString& text);

    int rowCount() const;
    QTreeWidgetItem* row(int index) const;

signals:
    void itemClick(QTreeWidgetItem* row);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                 const QModelIndex& index) const override;

private:
    class Row;

    // Writes the rewritten rows through to the view and removes the rows not written again.
    void settleRows();

    template <typename Handler> void repaintFocusChangeOnly(Handler handler);
    void updateRow(const QModelIndex& index);

    // Every text drawn so far, laid out once in the font it was drawn in.
    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_textFont;

    // Rows of the receipt before the last removeAllRows that were not written again yet; they
    // follow the receipt's rows.
    int m_spareRows = 0;
    bool m_settlePosted = false;
    QMetaObject::Connection m_resetConnection;
};
