#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws a cell as a receipt needs it: its text on one line from the cell's left margin, cut at
// the cell's edge, on the selection colour when the row is picked. The general item drawing
// asks the style for the cell's panel and lays the text out anew on every paint, which made a
// repaint of a long receipt cost several times the saving of a sale line; here a text is laid
// out once and drawn from then on. Sizes come from the general delegate, so rows keep their
// height.
class PlainTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const QStaticText& laidOut(const QString& text, const QFont& font) const;

    // Every text drawn so far, laid out once in the font it was drawn in.
    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font;
};
