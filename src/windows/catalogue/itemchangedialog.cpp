#include "catalogue/itemchangedialog.h"

#include "sale/catalogue.h"
#include "toolkit/messagebox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

ItemChangeDialog::ItemChangeDialog(sale::Items items, const QString& itemcode,
                                   const QString& itemname, const QString& price, QWidget* parent)
    : QDialog(parent), m_items(std::move(items)), m_itemcode(itemcode)
{
    setObjectName(u"ItemChangeDialog"_s);
    setWindowTitle(u"Change item"_s);

    auto* code = new QLabel(itemcode, this);
    code->setObjectName(u"codeLabel"_s);
    m_nameBox = new QLineEdit(itemname, this);
    m_nameBox->setObjectName(u"nameBox"_s);
    m_nameBox->setAccessibleName(u"Item name"_s);
    m_priceBox = new QLineEdit(price, this);
    m_priceBox->setObjectName(u"priceBox"_s);
    m_priceBox->setAccessibleName(u"Price"_s);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(u"okButton"_s);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(u"cancelButton"_s);

    auto* form = new QFormLayout(this);
    form->addRow(u"Item Code"_s, code);
    form->addRow(u"Item &Name"_s, m_nameBox);
    form->addRow(u"&Price"_s, m_priceBox);
    form->addRow(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &ItemChangeDialog::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_priceBox->setFocus();
    m_priceBox->selectAll();
}

ItemChangeDialog::~ItemChangeDialog() = default;

void ItemChangeDialog::save()
{
    const auto changed = m_items.change(m_itemcode, m_nameBox->text(), m_priceBox->text());
    if (!changed) {
        // The boxes keep what was typed, so a mistyped price is mended, not typed again.
        MessageBox::error(this, changed.refusal().message);
        return;
    }
    accept();
}
