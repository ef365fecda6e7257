#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class QLineEdit;
class QPushButton;

// Changes the name and price of one item. The price must be a plain amount; the item keeps its
// code, and lines already posted keep the name and price they were posted with.
class frmchange : public QDialog
{
    Q_OBJECT

public:
    frmchange(QSqlDatabase store, const QString& itemcode, const QString& itemname,
              const QString& price, QWidget* parent = nullptr);
    ~frmchange() override;

private:
    void cmdok_Click();

    QSqlDatabase m_store;
    QString m_itemcode;
    QLineEdit* txtitemname = nullptr;
    QLineEdit* txtprice = nullptr;
    QPushButton* cmdok = nullptr;
    QPushButton* cmdcancel = nullptr;
};
