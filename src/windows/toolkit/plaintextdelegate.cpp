#include "toolkit/plaintextdelegate.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

void PlainTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    const int margin =
        (style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) : 0) + 1;
    const int top = option.rect.top() + (option.rect.height() - option.fontMetrics.height()) / 2;
    const QStaticText& laidOutText = laidOut(text, option.font);
    const QPoint at(option.rect.left() + margin, top);
    const QColor colour =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // Most texts fit their cell with room to spare and need no clip, which is most of the cost
    // of drawing a short text; a longer one is cut at the cell's edge.
    const bool fits = laidOutText.size().width() + margin + 2 < option.rect.width();
    if (fits && painter->font() == option.font) {
        const QPen pen = painter->pen();
        painter->setPen(colour);
        painter->drawStaticText(at, laidOutText);
        painter->setPen(pen);
        return;
    }
    painter->save();
    if (!fits)
        painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setFont(option.font);
    painter->setPen(colour);
    painter->drawStaticText(at, laidOutText);
    painter->restore();
}

const QStaticText& PlainTextDelegate::laidOut(const QString& text, const QFont& font) const
{
    if (m_font != font) {
        m_texts.clear();
        m_font = font;
    }
    // Receipts repeat the same few texts; the cache only has to hold those of a few receipts.
    if (m_texts.size() > 2048)
        m_texts.clear();
    auto cached = m_texts.find(text);
    if (cached == m_texts.end()) {
        QStaticText staticText(text);
        staticText.setTextFormat(Qt::PlainText);
        staticText.setPerformanceHint(QStaticText::AggressiveCaching);
        staticText.prepare(QTransform(), font);
        cached = m_texts.insert(text, staticText);
    }
    return *cached;
}
