#pragma once

#include "sale/money.h"
#include "sale/register.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

// Paid in or paid out: the cash put into the drawer or taken from it, with its amount and why.
// OK keeps it in the store; a refusal (no plain amount, no reason) is told and the boxes keep
// what was typed, the focus on the one to mend.
class CashMoveDialog : public QDialog
{
    Q_OBJECT

public:
    CashMoveDialog(sale::Register shop, sale::DrawerMoveKind kind, QWidget* parent = nullptr);
    ~CashMoveDialog() override;

    // The move as the store kept it, once OK has kept one.
    const std::optional<sale::DrawerMoved>& moved() const { return m_moved; }

private:
    void keep();

    sale::Register m_register;
    sale::DrawerMoveKind m_kind;
    std::optional<sale::DrawerMoved> m_moved;
    QLineEdit* m_amountBox = nullptr;
    QLineEdit* m_reasonBox = nullptr;
    QPushButton* m_okButton = nullptr;
};
