#pragma once

#include "sale/items.h"
#include "toolkit/formlayout.h"

#include <QDialog>

#include <span>

class QLabel;
class QLineEdit;
class QPushButton;

// The new item dialog: adds items to the catalogue, one after another, refusing empty fields,
// prices that are no plain amount and codes the catalogue already holds.
class frmadd : public QDialog
{
    Q_OBJECT

public:
    explicit frmadd(sale::Items items, QWidget* parent = nullptr);
    ~frmadd() override;

    // The window's controls as its layout table makes them.
    static std::span<const FormLayout::Control> layoutTable();

private:
    void cmdadd_Click();
    void focusPrice();
    void emptyBoxes();

    sale::Items m_items;

    QLabel* Label1 = nullptr;
    QLineEdit* txtitemcode = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtitemname = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtprice = nullptr;
    QPushButton* cmdadd = nullptr;
    QPushButton* cmdcancel = nullptr;
};
