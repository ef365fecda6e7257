#pragma once

#include "sale/money.h"
#include "sale/register.h"
#include "values/tenders.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Sale > Refund...: the cashier types or scans the number of the sale being brought back (Enter),
// sees its lines with what was sold, what earlier refunds took back and what may still be, types
// how many of each to take back, and refunds. The money goes back as the shop's rules say. Where
// the rules allow it, "Without receipt" takes items back by code at their price now. Every
// refusal is told, nothing is written, and the focus goes back where it was.
class RefundDialog : public QDialog
{
    Q_OBJECT

public:
    RefundDialog(sale::Register shop, const Tenders::Rules& rules, QWidget* parent = nullptr);
    ~RefundDialog() override;

    // The refund as the store saved it, once Refund has made one.
    const std::optional<sale::Refunded>& refunded() const { return m_refunded; }

    // The columns of the sale's lines; Take back is the one the cashier types in.
    enum Column {
        ItemColumn,
        PriceColumn,
        SoldColumn,
        RefundedColumn,
        RefundableColumn,
        TakeBackColumn
    };

private:
    // Reads the sale the number box names and lists its lines.
    void load();
    // The number box changed: the lines listed are no longer of the sale it names.
    void forget();
    void showWithoutReceipt();
    void nextLine(QTableWidgetItem* typed);
    void refundNow();
    void refused(const sale::Refusal& refusal, QWidget* focusBefore);

    sale::Register m_register;
    Tenders::Rules m_rules;
    std::optional<sale::RefundableSale> m_sale;
    std::optional<sale::Refunded> m_refunded;
    bool m_withoutReceipt = false;

    QLineEdit* m_saleBox = nullptr;
    QLabel* m_saleLabel = nullptr;
    QTableWidget* m_linesTable = nullptr;
    QComboBox* m_tenderBox = nullptr;
    QLabel* m_tenderLabel = nullptr;
    QPushButton* m_refundButton = nullptr;
    QPushButton* m_withoutReceiptButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
