#pragma once

#include <QRegion>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <array>

class CustomerDisplay;

// The customer's window on a screen of its own, turned to the customer: the display's texts in
// large type, light on dark as shop displays are, over the whole screen. Each line rung up
// repaints only the rows whose text changed, with their text laid out once, so that the cashier
// never waits for the customer's screen.
class CustomerWindow : public QWidget
{
    Q_OBJECT

public:
    // The rows from the top: the shop's name, the welcome between customers, the line just rung
    // up (two lines: its name, then its quantity, price and total), the running total, and after
    // payment the tenders and the change (a line each).
    enum class Row { Shop, Welcome, Item, Total, Payment };

    explicit CustomerWindow(const CustomerDisplay& display, QWidget* parent = nullptr);

    // The row's text as shown, its lines joined by line breaks; empty when it shows nothing.
    QString text(Row row) const;
    // The row's type, in pixels.
    int pixelSize(Row row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int rowCount = 5;
    struct Shown
    {
        QFont font;
        int lines = 1;
        QString text;
        // One laid-out text a line.
        QList<QStaticText> laidOut;
        QRect rect;
    };

    void refresh();
    void setRow(Row row, const QString& text);
    void placeRows();
    // Where a line of the row stands, and all its lines.
    QRect lineRect(const Shown& shown, int line) const;
    QRegion linesRegion(const Shown& shown) const;

    const CustomerDisplay& m_display;
    std::array<Shown, rowCount> m_rows;
};
