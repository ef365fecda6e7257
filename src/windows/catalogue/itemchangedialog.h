#pragma once

#include "sale/items.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// Changes the name and price of one item. The price must be a plain amount; the item keeps its
// code, and lines already posted keep the name and price they were posted with.
class ItemChangeDialog : public QDialog
{
    Q_OBJECT

public:
    ItemChangeDialog(sale::Items items, const QString& itemcode, const QString& itemname,
                     const QString& price, QWidget* parent = nullptr);
    ~ItemChangeDialog() override;

private:
    void save();

    sale::Items m_items;
    QString m_itemcode;
    QLineEdit* m_nameBox = nullptr;
    QLineEdit* m_priceBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
