#pragma once

#include "sale/register.h"
#include "toolkit/formlayout.h"

#include <QDialog>

#include <optional>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class SaleHost;

// The line editor: shows one line of the open sale as stored and saves a new quantity and
// total for it, moving the sale's running total by the difference.
class frmedit : public QDialog
{
    Q_OBJECT

public:
    enum class LoadOutcome { Loaded, NoSuchLine, StoreFailed };

    frmedit(sale::Register shop, SaleHost& sale, QWidget* parent = nullptr);
    ~frmedit() override;

    // The window's controls as its layout table makes them.
    static std::span<const FormLayout::Control> layoutTable();

    // Fills the boxes from the picked line. A store failure has been reported when it returns
    // StoreFailed; for NoSuchLine the caller tells the cashier.
    LoadOutcome load();

private:
    void txtnqty_Change();
    void txtntotal_LostFocus();
    void txtototal_Change();
    void cmdchange_Click();

    sale::Register m_register;
    SaleHost& m_sale;
    std::optional<qint64> m_line;

    QLabel* Label1 = nullptr;
    QLineEdit* txtitemcode = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtitemname = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txtprice = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtoqty = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtnqty = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtototal = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtntotal = nullptr;
    QPushButton* cmdchange = nullptr;
    QPushButton* cmdcancel = nullptr;
};
