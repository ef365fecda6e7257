#include "catalogue/frmadd.h"

#include "sale/sale.h"
#include "toolkit/formlayout.h"
#include "toolkit/messagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using FormLayout::Kind;

namespace {

// The dialog's controls in tab order, in twips, all in the default font.
// clang-format off
const FormLayout::Control controls[] = {
    {u"Label1"_s, Kind::AutoSizeLabel, u"Item Code"_s, {}, 0, 120, 720, 195},
    {u"txtitemcode"_s, Kind::TextBox, {}, u"Item code"_s, 1080, 120, 1215, 495},
    {u"Label2"_s, Kind::AutoSizeLabel, u"Item Name"_s, {}, 0, 720, 765, 195},
    {u"txtitemname"_s, Kind::TextBox, {}, u"Item name"_s, 1080, 720, 1215, 495},
    {u"Label3"_s, Kind::AutoSizeLabel, u"Price"_s, {}, 0, 1320, 360, 195},
    {u"txtprice"_s, Kind::TextBox, {}, u"Price"_s, 1080, 1320, 1215, 495},
    {u"cmdadd"_s, Kind::Button, u"Add"_s, {}, 2520, 720, 1215, 495},
    {u"cmdcancel"_s, Kind::Button, u"Cancel"_s, {}, 2520, 1320, 1215, 495},
};
// clang-format on

} // namespace

std::span<const FormLayout::Control> frmadd::layoutTable()
{
    return controls;
}

frmadd::frmadd(sale::Items items, QWidget* parent) : QDialog(parent), m_items(std::move(items))
{
    setObjectName(u"frmadd"_s);
    setWindowTitle(u"Add"_s);
    // The forms were designed in an 8-point sans-serif face; controls without a font use it.
    setFont(FormLayout::formFont(8, false));
    setFixedSize(FormLayout::pixels(3810), FormLayout::pixels(1950));

    const FormLayout::Controls made = FormLayout::build(this, controls);
    made.bind(u"Label1"_s, Label1);
    made.bind(u"txtitemcode"_s, txtitemcode);
    made.bind(u"Label2"_s, Label2);
    made.bind(u"txtitemname"_s, txtitemname);
    made.bind(u"Label3"_s, Label3);
    made.bind(u"txtprice"_s, txtprice);
    made.bind(u"cmdadd"_s, cmdadd);
    made.bind(u"cmdcancel"_s, cmdcancel);

    Label1->setBuddy(txtitemcode);
    Label2->setBuddy(txtitemname);
    Label3->setBuddy(txtprice);
    // Enter presses the button that has the focus, never one the cashier did not choose.
    for (QPushButton* button : {cmdadd, cmdcancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    txtitemcode->setFocus();
    // A long name typed shows its start again once the cashier goes on to the price.
    connect(txtitemname, &QLineEdit::editingFinished, txtitemname,
            [box = txtitemname] { box->setCursorPosition(0); });

    connect(cmdadd, &QPushButton::clicked, this, &frmadd::cmdadd_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmadd::~frmadd() = default;

void frmadd::cmdadd_Click()
{
    const auto added = m_items.add(txtitemcode->text(), txtitemname->text(), txtprice->text());
    if (!added) {
        MessageBox::error(this, added.refusal().message);
        switch (added.refusal().reason) {
        case sale::Refusal::Reason::DuplicateCode:
            emptyBoxes();
            break;
        case sale::Refusal::Reason::BadPrice:
            // The boxes keep their texts, so only the price needs mending; the cursor waits in
            // it with the price selected.
            focusPrice();
            break;
        default:
            break;
        }
        return;
    }
    MessageBox::information(this, u"Successfully added"_s);
    emptyBoxes();
}

void frmadd::focusPrice()
{
    txtprice->setFocus();
    txtprice->selectAll();
}

void frmadd::emptyBoxes()
{
    txtitemcode->clear();
    txtitemname->clear();
    txtprice->clear();
}
