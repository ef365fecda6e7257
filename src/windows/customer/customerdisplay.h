#pragma once

#include "sale/receiptrows.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// What the customer sees of the sale: the shop's name, the line just rung up, the running total,
// after payment what was tendered and the change, and between customers a word of welcome. The
// register tells it of each step; the customer's window and the pole display show its texts.
class CustomerDisplay : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,    // between customers: the shop's name and the welcome
        Ringing, // a sale being rung up: the line last rung up and the running total
        Paid,    // the sale just paid: its total, what was tendered and the change
    };

    // A tender and its amount, as the customer reads them: "Cash", "20.00".
    struct Tendered
    {
        QString name;
        QString amount;
    };

    explicit CustomerDisplay(QObject* parent = nullptr);

    // The shop's name (the receipt header's first line) and the welcome between customers (the
    // receipt footer's first line, or "Welcome").
    void setShop(const QStringList& header, const QStringList& footer);

    // The sale's lines as the receipt shows them, after a line was posted, changed or deleted,
    // and its running total. The line just rung up is the one that is new or differs from what
    // was shown before; after a deletion no line is, and the total stands alone.
    void showLines(const QList<sale::ReceiptRow>& lines, const QString& total);
    // The sale was paid: each tender with its amount (cash alone is one), and the change.
    void showPaid(const QString& total, const QList<Tendered>& tendered, const QString& change);
    // Between customers: a new sale opened with no line yet, a sale voided, the register started.
    void showIdle();

    State state() const { return m_state; }
    const QString& shopName() const { return m_shop; }
    const QString& welcome() const { return m_welcome; }
    // The line just rung up: "Bread", "2 x 1.50", "3.00"; empty when there is none.
    const QString& itemName() const { return m_itemName; }
    const QString& itemQuantity() const { return m_itemQuantity; }
    const QString& itemTotal() const { return m_itemTotal; }
    const QString& total() const { return m_total; }
    const QList<Tendered>& tendered() const { return m_tendered; }
    const QString& change() const { return m_change; }

    // The two lines of a 2 x 20 pole display: the item (or "Total") above, the amount below.
    std::array<QString, 2> poleLines() const;

signals:
    void changed();

private:
    State m_state = State::Idle;
    QString m_shop;
    QString m_welcome = QStringLiteral("Welcome");
    QList<sale::ReceiptRow> m_lines;
    QString m_itemName;
    QString m_itemQuantity;
    QString m_itemTotal;
    QString m_total;
    QList<Tendered> m_tendered;
    QString m_change;
};
