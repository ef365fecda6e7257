#pragma once

#include "sale/items.h"

#include <QDialog>
#include <QString>

class ItemModel;
class QLineEdit;
class QTableView;

// The search by name at the counter: the list of items still sold narrows as the cashier types
// part of a name (or a code), and Enter takes the chosen item, the first one unless another was
// picked with the arrow keys or the mouse.
class FindItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindItemDialog(sale::Items items, QWidget* parent = nullptr);
    ~FindItemDialog() override;

    // Reads the catalogue; false (with the reason shown) when the store cannot give it.
    bool load();
    // The code of the item taken, once the dialog was accepted.
    QString chosenCode() const { return m_chosenCode; }

private:
    void nameChanged();
    void take();
    bool eventFilter(QObject* watched, QEvent* event) override;

    sale::Items m_items;
    ItemModel* m_model = nullptr;
    QString m_chosenCode;

    QLineEdit* m_nameBox = nullptr;
    QTableView* m_itemList = nullptr;
};
