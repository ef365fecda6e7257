#include "catalogue/frmchange.h"

#include "sale/catalogue.h"
#include "toolkit/messagebox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmchange::frmchange(QSqlDatabase store, const QString& itemcode, const QString& itemname,
                     const QString& price, QWidget* parent)
    : QDialog(parent), m_store(std::move(store)), m_itemcode(itemcode)
{
    setObjectName(u"frmchange"_s);
    setWindowTitle(u"Change item"_s);

    auto* code = new QLabel(itemcode, this);
    code->setObjectName(u"lblitemcode"_s);
    txtitemname = new QLineEdit(itemname, this);
    txtitemname->setObjectName(u"txtitemname"_s);
    txtitemname->setAccessibleName(u"Item name"_s);
    txtprice = new QLineEdit(price, this);
    txtprice->setObjectName(u"txtprice"_s);
    txtprice->setAccessibleName(u"Price"_s);

    auto* buttons = new QDialogButtonBox(this);
    cmdok = buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole);
    cmdok->setObjectName(u"cmdok"_s);
    cmdcancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdcancel->setObjectName(u"cmdcancel"_s);

    auto* form = new QFormLayout(this);
    form->addRow(u"Item Code"_s, code);
    form->addRow(u"Item &Name"_s, txtitemname);
    form->addRow(u"&Price"_s, txtprice);
    form->addRow(buttons);

    connect(cmdok, &QPushButton::clicked, this, &frmchange::cmdok_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
    txtprice->setFocus();
    txtprice->selectAll();
}

frmchange::~frmchange() = default;

void frmchange::cmdok_Click()
{
    const auto changed =
        sale::changeItem(m_store, m_itemcode, txtitemname->text(), txtprice->text());
    if (!changed) {
        // The boxes keep what was typed, so a mistyped price is mended, not typed again.
        MessageBox::error(this, changed.refusal().message);
        return;
    }
    accept();
}
