#include "catalogue/frmadd.h"

#include "store/recordset.h"
#include "store/sale.h"
#include "store/schema.h"
#include "toolkit/commandbutton.h"
#include "toolkit/conversions.h"
#include "toolkit/formlayout.h"
#include "toolkit/messagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using FormLayout::Kind;
namespace column = schema::column;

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

// A price the register sells at exactly what it reads: digits, and when there are decimals a
// point and one or two of them ("12.50", "12.5", "12", "0"). Anything else would sell at another
// amount than the one meant: the register reads a number from the start of the text, so "1,50"
// sells at 1, and it shows and posts a price to the cent, so "12.345" would be shown and sold
// as 12.35. Signs, exponents, blanks and digits of other scripts are refused, and so are ".5" and
// "12.", which read on a receipt as a price half typed.
bool isPlainAmount(const QString& price)
{
    const qsizetype point = price.indexOf(u'.');
    const qsizetype whole = point < 0 ? price.size() : point;
    const qsizetype decimals = point < 0 ? 0 : price.size() - point - 1;
    if (whole == 0 || (point >= 0 && (decimals < 1 || decimals > 2)))
        return false;
    for (qsizetype i = 0; i < price.size(); ++i) {
        if (i != point && !(price[i] >= u'0' && price[i] <= u'9'))
            return false;
    }
    return true;
}

// SQLite's result code for a broken constraint; the only constraint on the catalogue is the
// unique item code.
bool isDuplicateCode(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == u"19"_s || code == u"2067"_s || code == u"1555"_s;
}

} // namespace

frmadd::frmadd(QSqlDatabase store, QWidget* parent) : QDialog(parent), m_store(std::move(store))
{
    using FormLayout::create;
    setObjectName(u"frmadd"_s);
    setWindowTitle(u"Add"_s);
    // The forms were designed in an 8-point sans-serif face; controls without a font use it.
    setFont(FormLayout::formFont(8, false));
    setFixedSize(FormLayout::pixels(3810), FormLayout::pixels(1950));

    Label1 = create<QLabel>(this, controls, u"Label1"_s);
    txtitemcode = create<QLineEdit>(this, controls, u"txtitemcode"_s);
    Label2 = create<QLabel>(this, controls, u"Label2"_s);
    txtitemname = create<QLineEdit>(this, controls, u"txtitemname"_s);
    Label3 = create<QLabel>(this, controls, u"Label3"_s);
    txtprice = create<QLineEdit>(this, controls, u"txtprice"_s);
    cmdadd = create<CommandButton>(this, controls, u"cmdadd"_s);
    cmdcancel = create<CommandButton>(this, controls, u"cmdcancel"_s);

    Label1->setBuddy(txtitemcode);
    Label2->setBuddy(txtitemname);
    Label3->setBuddy(txtprice);
    setTabOrder(txtitemcode, txtitemname);
    setTabOrder(txtitemname, txtprice);
    setTabOrder(txtprice, cmdadd);
    setTabOrder(cmdadd, cmdcancel);
    // Enter presses the button that has the focus, never one the cashier did not choose.
    for (QPushButton* button : {cmdadd, cmdcancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    txtitemcode->setFocus();

    connect(cmdadd, &QPushButton::clicked, this, &frmadd::cmdadd_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmadd::~frmadd() = default;

void frmadd::cmdadd_Click()
{
    const QString itemcode = txtitemcode->text();
    const QString itemname = txtitemname->text();
    const QString price = txtprice->text();
    if (itemcode.isEmpty() || itemname.isEmpty() || price.isEmpty()) {
        MessageBox::error(this, u"Fill up all fields"_s);
        return;
    }
    // The boxes keep their texts, so only the price needs mending; the cursor waits in it with
    // the price selected.
    if (!isPlainAmount(price)) {
        MessageBox::error(this, u"The price must be a plain amount such as 12.50 or 12: digits, "
                                u"with a point and one or two decimals if it has any."_s);
        focusPrice();
        return;
    }
    if (!conversions::Currency::fromText(price)) {
        MessageBox::error(this, u"The price is too large for the register."_s);
        focusPrice();
        return;
    }

    RecordSet items(m_store);
    if (const QSqlError error = items.open(selections::itemByCode(itemcode)); error.isValid()) {
        MessageBox::error(this, u"The item could not be added.\n\n"_s + Sale::reason(error));
        return;
    }
    if (!items.eof()) {
        MessageBox::error(this, u"Itemcode already exists"_s);
        emptyBoxes();
        return;
    }
    items.addNew();
    items.setField(column::itemcode, itemcode);
    items.setField(column::itemname, itemname);
    items.setField(column::price, price);
    if (const QSqlError error = items.update(); error.isValid()) {
        if (isDuplicateCode(error)) {
            MessageBox::error(this, u"Itemcode already exists"_s);
            emptyBoxes();
        } else {
            MessageBox::error(this, u"The item could not be added.\n\n"_s + Sale::reason(error));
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
