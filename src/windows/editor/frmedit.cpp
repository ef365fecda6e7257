#include "editor/frmedit.h"

#include "editor/salehost.h"
#include "sale/sale.h"
#include "toolkit/eventfilters.h"
#include "toolkit/formlayout.h"
#include "toolkit/messagebox.h"
#include "values/conversions.h"
#include "values/plainamount.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using FormLayout::Kind;

namespace {

// The editor's controls in tab order; every control is 1215 x 495 twips in the default font.
// clang-format off
const FormLayout::Control controls[] = {
    {u"txtitemcode"_s, Kind::TextBox, {}, u"Item code"_s, 1200, 120, 1215, 495},
    {u"Label1"_s, Kind::Label, u"Itemcode"_s, {}, 0, 120, 1215, 495},
    {u"txtitemname"_s, Kind::TextBox, {}, u"Item name"_s, 1200, 720, 1215, 495},
    {u"Label2"_s, Kind::Label, u"Item Name"_s, {}, 0, 720, 1215, 495},
    {u"txtoqty"_s, Kind::TextBox, {}, u"Current quantity"_s, 1200, 1320, 1215, 495},
    {u"Label3"_s, Kind::Label, u"Current QTY"_s, {}, 0, 1320, 1215, 495},
    {u"txtnqty"_s, Kind::TextBox, {}, u"New quantity"_s, 4200, 1320, 1215, 495},
    {u"Label4"_s, Kind::Label, u"New QTY"_s, {}, 2760, 1320, 1215, 495},
    {u"txtototal"_s, Kind::TextBox, {}, u"Current total"_s, 1200, 1920, 1215, 495},
    {u"Label5"_s, Kind::Label, u"Current Total"_s, {}, 0, 1920, 1215, 495},
    {u"txtntotal"_s, Kind::TextBox, {}, u"New total"_s, 4200, 1920, 1215, 495},
    {u"Label6"_s, Kind::Label, u"New Total"_s, {}, 2760, 1920, 1215, 495},
    {u"cmdchange"_s, Kind::Button, u"Change"_s, {}, 2400, 2640, 1215, 495},
    {u"cmdcancel"_s, Kind::Button, u"Cancel"_s, {}, 3840, 2640, 1215, 495},
    {u"txtprice"_s, Kind::TextBox, {}, u"Unit price"_s, 4200, 600, 1215, 495},
    {u"Label7"_s, Kind::Label, u"Price"_s, {}, 2760, 600, 1215, 495},
};
// clang-format on

} // namespace

std::span<const FormLayout::Control> frmedit::layoutTable()
{
    return controls;
}

frmedit::frmedit(sale::Register shop, SaleHost& sale, QWidget* parent)
    : QDialog(parent), m_register(std::move(shop)), m_sale(sale)
{
    setObjectName(u"frmedit"_s);
    setWindowTitle(u"Edit"_s);
    // The forms were designed in an 8-point sans-serif face; controls without a font use it.
    setFont(FormLayout::formFont(8, false));
    setFixedSize(FormLayout::pixels(5610), FormLayout::pixels(3165));

    const FormLayout::Controls made = FormLayout::build(this, controls);
    made.bind(u"txtitemcode"_s, txtitemcode);
    made.bind(u"Label1"_s, Label1);
    made.bind(u"txtitemname"_s, txtitemname);
    made.bind(u"Label2"_s, Label2);
    made.bind(u"txtoqty"_s, txtoqty);
    made.bind(u"Label3"_s, Label3);
    made.bind(u"txtnqty"_s, txtnqty);
    made.bind(u"Label4"_s, Label4);
    made.bind(u"txtototal"_s, txtototal);
    made.bind(u"Label5"_s, Label5);
    made.bind(u"txtntotal"_s, txtntotal);
    made.bind(u"Label6"_s, Label6);
    made.bind(u"cmdchange"_s, cmdchange);
    made.bind(u"cmdcancel"_s, cmdcancel);
    made.bind(u"txtprice"_s, txtprice);
    made.bind(u"Label7"_s, Label7);

    // The line's code, name, stored quantity and stored total are shown, not edited: the
    // running total moves by the difference to the stored total, so it always stays the sum
    // of the sale's lines.
    for (QLineEdit* shownOnly : {txtitemcode, txtitemname, txtoqty, txtototal})
        shownOnly->setReadOnly(true);
    // Neither button answers Enter on its own: a change is saved by pressing Change itself.
    for (QPushButton* button : {cmdchange, cmdcancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(txtnqty, &QLineEdit::textChanged, this, &frmedit::txtnqty_Change);
    // A new total typed by the cashier is taken as typed and shown in the amount format when the
    // focus leaves the box, as the paid box of the register is: formatted at every keystroke,
    // it could not be typed at all.
    new LostFocusFilter(txtntotal, [this] { txtntotal_LostFocus(); });
    connect(txtototal, &QLineEdit::textChanged, this, &frmedit::txtototal_Change);
    connect(cmdchange, &QPushButton::clicked, this, &frmedit::cmdchange_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmedit::~frmedit() = default;

frmedit::LoadOutcome frmedit::load()
{
    const auto line = m_register.readPickedLine(m_sale.currentTransaction(),
                                                {m_sale.pickedItemName(), m_sale.pickedLine()});
    if (!line) {
        if (line.refusal().reason == sale::Refusal::Reason::NoLinePicked)
            return LoadOutcome::NoSuchLine;
        MessageBox::error(parentWidget(), line.refusal().message);
        return LoadOutcome::StoreFailed;
    }

    m_line = line->place;
    txtitemcode->setText(line->itemcode);
    txtitemname->setText(line->itemname);
    txtoqty->setText(line->qty);
    txtototal->setText(line->total);
    txtprice->setText(line->price);
    // A long name shows from its start, as the cashier reads it.
    for (QLineEdit* shown : {txtitemcode, txtitemname, txtoqty, txtototal, txtprice})
        shown->setCursorPosition(0);
    txtitemcode->setFocus();
    return LoadOutcome::Loaded;
}

void frmedit::txtnqty_Change()
{
    const double total =
        conversions::numberValue(txtnqty->text()) * conversions::numberValue(txtprice->text());
    // A total worked out from the quantity shows in the amount format at once.
    txtntotal->setText(conversions::amountFormat(conversions::generalNumberText(total)));
}

void frmedit::txtntotal_LostFocus()
{
    // Only a total the line can take is put into the amount format; anything else stays as typed
    // for Change to refuse.
    if (isPlainAmount(txtntotal->text()))
        txtntotal->setText(conversions::amountFormat(txtntotal->text()));
}

void frmedit::txtototal_Change()
{
    txtototal->setText(conversions::amountFormat(txtototal->text()));
}

void frmedit::cmdchange_Click()
{
    if (!m_line) {
        MessageBox::error(this, u"The line is no longer in the sale."_s);
        return;
    }
    const auto newRunning = m_register.changeLine(
        {m_sale.currentTransaction(), m_sale.pickedItemName(), *m_line, txtnqty->text(),
         txtprice->text(), txtototal->text(), txtntotal->text(), m_sale.runningTotal()});
    if (!newRunning) {
        const sale::Refusal& refusal = newRunning.refusal();
        const bool resynced =
            refusal.reason == sale::Refusal::Reason::StoreFailed && m_sale.resync(refusal);
        MessageBox::error(this, resynced ? refusal.message + u"\n\n"_s + resyncedNote.toString()
                                         : refusal.message);
        // The line shown here may no longer be the line the store holds; the cashier picks it
        // again from the receipt.
        if (resynced)
            reject();
        // A refused box is selected, so what the cashier types next replaces it.
        QLineEdit* refused = refusal.reason == sale::Refusal::Reason::BadQuantity ? txtnqty
                             : refusal.reason == sale::Refusal::Reason::BadAmount ? txtntotal
                                                                                  : nullptr;
        if (refused && !resynced) {
            refused->setFocus();
            refused->selectAll();
        }
        return;
    }

    if (newRunning.value())
        m_sale.setRunningTotal(*newRunning.value());
    MessageBox::information(this, u"Successfully changed"_s);
    m_sale.clear();
    m_sale.additem();
    accept();
}
