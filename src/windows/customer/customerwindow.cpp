#include "customer/customerwindow.h"

#include "customer/customerdisplay.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* makeLabel(QWidget* parent, const QString& name, int points, bool bold)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

CustomerWindow::CustomerWindow(const CustomerDisplay& display, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_display(display)
{
    setObjectName(u"CustomerWindow"_s);
    setWindowTitle(u"Customer display"_s);
    // It never takes the keys meant for the register.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(u"QWidget#CustomerWindow { background: #101820; } QLabel { color: #f0f0f0; }"_s);
    auto* layout = new QVBoxLayout(this);
    m_shop = makeLabel(this, u"customerShop"_s, 36, true);
    m_item = makeLabel(this, u"customerItem"_s, 40, false);
    m_total = makeLabel(this, u"customerTotal"_s, 72, true);
    m_payment = makeLabel(this, u"customerPayment"_s, 40, false);
    m_welcome = makeLabel(this, u"customerWelcome"_s, 56, false);
    layout->addWidget(m_shop);
    layout->addStretch();
    layout->addWidget(m_welcome);
    layout->addWidget(m_item);
    layout->addWidget(m_total);
    layout->addWidget(m_payment);
    layout->addStretch();
    connect(&display, &CustomerDisplay::changed, this, &CustomerWindow::refresh);
    refresh();
}

void CustomerWindow::refresh()
{
    const CustomerDisplay& shown = m_display;
    m_shop->setText(shown.shopName());
    const bool idle = shown.state() == CustomerDisplay::State::Idle;
    m_welcome->setVisible(idle);
    m_welcome->setText(shown.welcome());
    m_item->setVisible(!shown.itemName().isEmpty());
    m_item->setText(shown.itemName() + u"\n"_s + shown.itemQuantity() + u"   "_s +
                    shown.itemTotal());
    m_total->setVisible(!idle);
    m_total->setText(u"Total "_s + shown.total());
    QStringList payment;
    for (const CustomerDisplay::Tendered& tendered : shown.tendered())
        payment << tendered.name + u" "_s + tendered.amount;
    if (shown.state() == CustomerDisplay::State::Paid)
        payment << u"Change "_s + shown.change();
    m_payment->setVisible(!payment.isEmpty());
    m_payment->setText(payment.join(u'\n'));
}
