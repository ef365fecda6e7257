#include "customer/customerwindow.h"

#include "customer/customerdisplay.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The largest type Qt draws from its cache of glyphs, in pixels: larger type is drawn from the
// glyphs' outlines at every repaint, which cost a millisecond at each line rung up.
constexpr int largest = 64;

const QColor background(0x10, 0x18, 0x20);
const QColor foreground(0xf0, 0xf0, 0xf0);

} // namespace

CustomerWindow::CustomerWindow(const CustomerDisplay& display, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_display(display)
{
    setObjectName(u"CustomerWindow"_s);
    setWindowTitle(u"Customer display"_s);
    // It never takes the keys meant for the register.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted here, so nothing beneath is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const struct
    {
        Row row;
        int pixels;
        bool bold;
        int lines;
    } rows[] = {{Row::Shop, 48, true, 1},
                {Row::Welcome, largest, false, 1},
                {Row::Item, 56, false, 2},
                {Row::Total, largest, true, 1},
                {Row::Payment, 56, false, 4}};
    for (const auto& each : rows) {
        Shown& shown = m_rows[size_t(each.row)];
        shown.font = font();
        shown.font.setPixelSize(each.pixels);
        shown.font.setBold(each.bold);
        shown.lines = each.lines;
    }
    connect(&display, &CustomerDisplay::changed, this, &CustomerWindow::refresh);
    refresh();
}

QString CustomerWindow::text(Row row) const
{
    return m_rows[size_t(row)].text;
}

int CustomerWindow::pixelSize(Row row) const
{
    return m_rows[size_t(row)].font.pixelSize();
}

void CustomerWindow::refresh()
{
    // A row with nothing to show is left empty, so that the rows stay where the customer's eye
    // found them.
    const CustomerDisplay& shown = m_display;
    const bool idle = shown.state() == CustomerDisplay::State::Idle;
    setRow(Row::Shop, shown.shopName());
    setRow(Row::Welcome, idle ? shown.welcome() : QString());
    setRow(Row::Item, shown.itemName().isEmpty() ? QString()
                                                 : shown.itemName() + u'\n' + shown.itemQuantity() +
                                                       u"   "_s + shown.itemTotal());
    setRow(Row::Total, idle ? QString() : u"Total "_s + shown.total());
    QStringList payment;
    for (const CustomerDisplay::Tendered& tendered : shown.tendered())
        payment << tendered.name + u' ' + tendered.amount;
    if (shown.state() == CustomerDisplay::State::Paid)
        payment << u"Change "_s + shown.change();
    setRow(Row::Payment, payment.join(u'\n'));
}

void CustomerWindow::setRow(Row row, const QString& text)
{
    Shown& shown = m_rows[size_t(row)];
    if (shown.text == text)
        return;
    // Only where the old text stood and the new one stands is painted again.
    QRegion changed = linesRegion(shown);
    shown.text = text;
    shown.laidOut.clear();
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts).mid(0, shown.lines)) {
        QStaticText laidOut(line);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), shown.font);
        shown.laidOut << laidOut;
    }
    update(changed + linesRegion(shown));
}

QRect CustomerWindow::lineRect(const Shown& shown, int line) const
{
    const int lineHeight = QFontMetrics(shown.font).height();
    const int width = int(std::ceil(shown.laidOut.at(line).size().width()));
    return QRect((this->width() - width) / 2, shown.rect.top() + line * lineHeight, width + 1,
                 lineHeight);
}

QRegion CustomerWindow::linesRegion(const Shown& shown) const
{
    QRegion region;
    for (int line = 0; line < int(shown.laidOut.size()); ++line)
        region += lineRect(shown, line);
    return region;
}

void CustomerWindow::placeRows()
{
    // The shop's name at the top, the rest below it in the middle of the screen.
    int top = height() / 20;
    const auto place = [&](Shown& shown, int y) {
        const int lineHeight = QFontMetrics(shown.font).height();
        shown.rect = QRect(0, y, width(), lineHeight * shown.lines);
        return shown.rect.bottom() + 1;
    };
    top = place(m_rows[size_t(Row::Shop)], top);
    int middle = 0;
    for (const Row row : {Row::Welcome, Row::Item, Row::Total, Row::Payment})
        middle += QFontMetrics(m_rows[size_t(row)].font).height() * m_rows[size_t(row)].lines;
    int y = std::max(top, (height() - middle) / 2);
    for (const Row row : {Row::Welcome, Row::Item, Row::Total, Row::Payment})
        y = place(m_rows[size_t(row)], y);
}

void CustomerWindow::resizeEvent(QResizeEvent* event)
{
    placeRows();
    QWidget::resizeEvent(event);
}

void CustomerWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), background);
    painter.setPen(foreground);
    for (const Shown& shown : m_rows) {
        if (!event->rect().intersects(shown.rect))
            continue;
        painter.setFont(shown.font);
        for (int line = 0; line < int(shown.laidOut.size()); ++line) {
            const QRect rect = lineRect(shown, line);
            if (event->region().intersects(rect))
                painter.drawStaticText(rect.topLeft(), shown.laidOut.at(line));
        }
    }
}
