#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class ItemModel;
class QLineEdit;
class QTableView;

// The search by name at the counter: the list of items still sold narrows as the cashier types
// part of a name (or a code), and Enter takes the chosen item, the first one unless another was
// picked with the arrow keys or the mouse.
class frmfind : public QDialog
{
    Q_OBJECT

public:
    explicit frmfind(QSqlDatabase store, QWidget* parent = nullptr);
    ~frmfind() override;

    // Reads the catalogue; false (with the reason shown) when the store cannot give it.
    bool load();
    // The code of the item taken, once the dialog was accepted.
    QString chosenCode() const { return m_chosenCode; }

private:
    void txtname_Change();
    void take();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QSqlDatabase m_store;
    ItemModel* m_model = nullptr;
    QString m_chosenCode;

    QLineEdit* txtname = nullptr;
    QTableView* lstitems = nullptr;
};
