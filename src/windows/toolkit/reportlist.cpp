#include "toolkit/reportlist.h"

#include "toolkit/plaintextdelegate.h"

#include <QHeaderView>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>
#include <utility>

namespace {

// A scroll bar that keeps its last drawing and draws again only what changed: all of it when
// its look changed (size, state, palette, style), the slider's old and new place when only the
// slider moved, nothing when it is only asked to repaint. The item view's layout stacks both
// scroll bars anew each time, which repaints them whole although nothing in them changed, and
// the style draws a scroll bar with gradient fills that cost more than the rest of the receipt's
// repaint.
class CachedScrollBar final : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        // Hovered and pressed parts are drawn from the scroll bar's own state; it draws itself as
        // usual then.
        if (underMouse() || isSliderDown() || repeatAction() != SliderNoAction ||
            style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this)) {
            m_drawing = QImage();
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            QScrollBar::paintEvent(event);
            return;
        }

        const Look look{option.rect,
                        devicePixelRatio(),
                        style(),
                        option.palette.cacheKey(),
                        option.state,
                        option.direction,
                        option.orientation,
                        option.upsideDown};
        const Slider slider{option.minimum, option.maximum, option.sliderPosition, option.pageStep};
        if (m_drawing.isNull() || look != m_look) {
            m_drawing =
                QImage(option.rect.size() * look.pixelRatio, QImage::Format_ARGB32_Premultiplied);
            m_drawing.setDevicePixelRatio(look.pixelRatio);
            draw(option, option.rect);
            // A scroll bar the style fills to its edges hides what lies under it, so a repaint of
            // what is under it (the item view stacking its scroll bars anew on every layout) need
            // not reach it.
            setAttribute(Qt::WA_OpaquePaintEvent, isOpaque(m_drawing));
        } else if (slider != m_slider) {
            // The slider's outline reaches a pixel beyond its rectangle.
            draw(option, (m_sliderRect | sliderRect(option)).adjusted(-2, -2, 2, 2) & option.rect);
        }
        m_look = look;
        m_slider = slider;
        m_sliderRect = sliderRect(option);

        QPainter painter(this);
        painter.drawImage(0, 0, m_drawing);
    }

private:
    struct Look
    {
        QRect rect;
        qreal pixelRatio;
        const QStyle* style;
        qint64 palette;
        QStyle::State state;
        Qt::LayoutDirection direction;
        Qt::Orientation orientation;
        bool upsideDown;

        friend bool operator==(const Look&, const Look&) = default;
    };
    struct Slider
    {
        int minimum;
        int maximum;
        int position;
        int pageStep;

        friend bool operator==(const Slider&, const Slider&) = default;
    };

    QRect sliderRect(const QStyleOptionSlider& option) const
    {
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       this);
    }

    static bool isOpaque(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (!std::all_of(line, line + image.width(),
                             [](QRgb pixel) { return qAlpha(pixel) == 255; }))
                return false;
        }
        return true;
    }

    // Draws a part of the scroll bar into the kept drawing, a band at a time across its length.
    // The painter's clip of each band is its system clip, the one a widget's paint event is
    // given, which the style's own clips stay within. A short band keeps the painter's fills
    // and lines on this thread; a long one is handed to the painter's thread pool, at a cost
    // far above the drawing itself.
    void draw(const QStyleOptionSlider& option, const QRect& part)
    {
        constexpr int bandLength = 64;
        const qreal ratio = m_drawing.devicePixelRatio();
        const bool vertical = option.orientation == Qt::Vertical;
        QPaintEngine* engine = m_drawing.paintEngine();
        const int end = vertical ? part.bottom() + 1 : part.right() + 1;
        for (int from = vertical ? part.top() : part.left(); from < end; from += bandLength) {
            const int length = std::min(bandLength, end - from);
            const QRect band = vertical ? QRect(part.left(), from, part.width(), length)
                                        : QRect(from, part.top(), length, part.height());
            engine->setSystemClip(
                QRegion(QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio)
                            .toAlignedRect()));
            QPainter painter(&m_drawing);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(band, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
            painter.end();
            engine->setSystemClip(QRegion());
        }
    }

    QImage m_drawing;
    Look m_look{};
    Slider m_slider{};
    QRect m_sliderRect;
};

// Widgets whose repaints are held back while they are in scope; whatever asked for one then is
// repainted by the holder as far as it changed.
class HeldRepaints
{
public:
    explicit HeldRepaints(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            m_held.append({widget, widget->testAttribute(Qt::WA_UpdatesDisabled)});
        for (QWidget* widget : widgets)
            widget->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    ~HeldRepaints()
    {
        for (const auto& [widget, quiet] : m_held)
            widget->setAttribute(Qt::WA_UpdatesDisabled, quiet);
    }
    HeldRepaints(const HeldRepaints&) = delete;
    HeldRepaints& operator=(const HeldRepaints&) = delete;

private:
    QList<std::pair<QWidget*, bool>> m_held;
};

} // namespace

ReportList::ReportList(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    // The rows have no branches to draw; the tree would still ask the style for them.
    setIndentation(0);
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

    // The item view follows its scroll bars through connections it makes to the first ones.
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal));
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            &ReportList::verticalScrollbarAction);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ReportList::verticalScrollbarValueChanged);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            &ReportList::horizontalScrollbarAction);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ReportList::horizontalScrollbarValueChanged);

    connect(this, &QAbstractItemView::clicked, this, &ReportList::itemClick);
    // Enter (or a double click) on a row picks it too, so the cashier can pick with the
    // keyboard alone.
    connect(this, &QAbstractItemView::activated, this, &ReportList::itemClick);
}

ReportList::~ReportList() = default;

void ReportList::setModel(QAbstractItemModel* model)
{
    disconnect(m_rowsRemoved);
    QTreeView::setModel(model);
    // After the tree's own handler, which only schedules the layout.
    if (model) {
        m_rowsRemoved = connect(model, &QAbstractItemModel::rowsRemoved, this,
                                [this](const QModelIndex& parent, int first) {
                                    if (parent == rootIndex())
                                        layOutRowsFrom(first);
                                });
    }
}

void ReportList::setColumnWidths(const QList<int>& widths)
{
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);
}

// Rows that come or go are laid out at once, so the change is drawn in the same paint as the
// cells that changed with it. The item view would lay the list out later and then repaint all
// of it, its header and both scroll bars; the rows above the first one that came or went look
// the same, and the header does not change at all.
void ReportList::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (parent != rootIndex()) {
        QTreeView::rowsInserted(parent, start, end);
        return;
    }
    // A layout pending for another reason is done first, with its full repaint.
    executeDelayedItemsLayout();
    QTreeView::rowsInserted(parent, start, end);
    layOutRowsFrom(start);
}

void ReportList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (parent == rootIndex())
        executeDelayedItemsLayout();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void ReportList::layOutRowsFrom(int row)
{
    m_firstMovedRow = row;
    executeDelayedItemsLayout();
    m_firstMovedRow.reset();
}

void ReportList::doItemsLayout()
{
    if (!m_firstMovedRow) {
        QTreeView::doItemsLayout();
        return;
    }
    const int firstMoved = *std::exchange(m_firstMovedRow, std::nullopt);
    const QSize viewportSize = viewport()->size();
    const int horizontal = horizontalOffset();
    const int vertical = verticalOffset();
    {
        const HeldRepaints held{viewport(), header()->viewport()};
        QTreeView::doItemsLayout();
        // A scroll bar that comes or goes with the rows is shown or hidden now rather than after
        // the next paint, which would draw it once more for nothing.
        for (int pass = 0; pass < 2 && scrollBarsToShowOrHide(); ++pass)
            updateGeometries();
    }
    if (viewport()->size() != viewportSize || horizontalOffset() != horizontal) {
        viewport()->update();
        header()->viewport()->update();
        return;
    }
    // Rows taken away at the end of a list scrolled to its end pull the rest down.
    if (verticalOffset() != vertical)
        viewport()->scroll(0, vertical - verticalOffset());

    const QAbstractItemModel* rows = model();
    const int count = rows->rowCount(rootIndex());
    int top = 0;
    if (firstMoved < count)
        top = visualRect(rows->index(firstMoved, 0, rootIndex())).top();
    else if (count > 0)
        top = visualRect(rows->index(count - 1, 0, rootIndex())).bottom() + 1;
    top = std::max(top, 0);
    if (top < viewport()->height())
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

bool ReportList::scrollBarsToShowOrHide() const
{
    const auto differs = [this](const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
        return policy == Qt::ScrollBarAsNeeded &&
               bar->isVisibleTo(this) != (bar->minimum() < bar->maximum());
    };
    return differs(verticalScrollBar(), verticalScrollBarPolicy()) ||
           differs(horizontalScrollBar(), horizontalScrollBarPolicy());
}

void ReportList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                             const QList<int>& roles)
{
    // The item view leaves changed cells to the repaint of a pending layout; the layout is done
    // first, so the cells are repainted as they change.
    executeDelayedItemsLayout();
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

// When the list gains or loses the focus, only the current row looks different (its focus frame
// and the colour of its selection) and perhaps the list's border; the item view would repaint
// the whole receipt. A repaint of the whole receipt came on every click of a button after
// picking a row, inside the click's handling, since the pressed button is repainted at once and
// takes the list's pending repaint with it.
template <typename Handler> void ReportList::repaintFocusChangeOnly(Handler handler)
{
    const QModelIndex before = currentIndex();
    {
        const HeldRepaints held{this, viewport()};
        handler();
    }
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
