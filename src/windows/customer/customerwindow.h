#pragma once

#include <QWidget>

class CustomerDisplay;
class QLabel;

// The customer's window on a screen of its own, turned to the customer: the display's texts in
// large type, in light on dark as shop displays are, over the whole screen.
class CustomerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CustomerWindow(const CustomerDisplay& display, QWidget* parent = nullptr);

private:
    void refresh();

    const CustomerDisplay& m_display;
    QLabel* m_shop = nullptr;
    QLabel* m_item = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_payment = nullptr;
    QLabel* m_welcome = nullptr;
};
