#include "editor/frmedit.h"

#include "editor/salehost.h"
#include "store/recordset.h"
#include "store/sale.h"
#include "store/schema.h"
#include "toolkit/commandbutton.h"
#include "toolkit/conversions.h"
#include "toolkit/eventfilters.h"
#include "toolkit/formlayout.h"
#include "toolkit/messagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;
using conversions::Currency;
using FormLayout::Kind;
namespace column = schema::column;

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

frmedit::frmedit(QSqlDatabase store, SaleHost& sale, QWidget* parent)
    : QDialog(parent), m_store(std::move(store)), m_sale(sale)
{
    using FormLayout::create;
    setObjectName(u"frmedit"_s);
    setWindowTitle(u"Edit"_s);
    // The forms were designed in an 8-point sans-serif face; controls without a font use it.
    setFont(FormLayout::formFont(8, false));
    setFixedSize(FormLayout::pixels(5610), FormLayout::pixels(3165));

    txtitemcode = create<QLineEdit>(this, controls, u"txtitemcode"_s);
    Label1 = create<QLabel>(this, controls, u"Label1"_s);
    txtitemname = create<QLineEdit>(this, controls, u"txtitemname"_s);
    Label2 = create<QLabel>(this, controls, u"Label2"_s);
    txtoqty = create<QLineEdit>(this, controls, u"txtoqty"_s);
    Label3 = create<QLabel>(this, controls, u"Label3"_s);
    txtnqty = create<QLineEdit>(this, controls, u"txtnqty"_s);
    Label4 = create<QLabel>(this, controls, u"Label4"_s);
    txtototal = create<QLineEdit>(this, controls, u"txtototal"_s);
    Label5 = create<QLabel>(this, controls, u"Label5"_s);
    txtntotal = create<QLineEdit>(this, controls, u"txtntotal"_s);
    Label6 = create<QLabel>(this, controls, u"Label6"_s);
    cmdchange = create<CommandButton>(this, controls, u"cmdchange"_s);
    cmdcancel = create<CommandButton>(this, controls, u"cmdcancel"_s);
    txtprice = create<QLineEdit>(this, controls, u"txtprice"_s);
    Label7 = create<QLabel>(this, controls, u"Label7"_s);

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
    QWidget* previous = nullptr;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{txtitemcode, txtitemname, txtoqty, txtnqty, txtototal,
                                         txtntotal, cmdchange, cmdcancel, txtprice}) {
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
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
    RecordSet lines(m_store);
    if (const QSqlError error = Sale::openPickedLine(lines, m_sale.currentTransaction(),
                                                     m_sale.pickedItemName(), m_sale.pickedLine());
        error.isValid()) {
        MessageBox::error(parentWidget(),
                          u"The line could not be read.\n\n"_s + Sale::reason(error));
        return LoadOutcome::StoreFailed;
    }
    if (lines.eof())
        return LoadOutcome::NoSuchLine;

    m_line = lines.bookmark();
    auto text = [&lines](QStringView name) {
        return conversions::textOfValue(lines.field(name)).value_or(QString());
    };
    txtitemcode->setText(text(column::itemcode));
    txtitemname->setText(text(column::itemname));
    txtoqty->setText(text(column::qty));
    txtototal->setText(text(column::total));
    txtprice->setText(text(column::price));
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
    txtntotal->setText(conversions::amountFormat(txtntotal->text()));
}

void frmedit::txtototal_Change()
{
    txtototal->setText(conversions::amountFormat(txtototal->text()));
}

void frmedit::cmdchange_Click()
{
    const double running = conversions::numberValue(m_sale.runningTotal());
    const QString oldTotal = txtototal->text();
    const QString newTotal = txtntotal->text();
    const bool totalMoves = oldTotal != newTotal;
    const double newRunning =
        running + (conversions::numberValue(newTotal) - conversions::numberValue(oldTotal));
    const double computed =
        conversions::numberValue(txtnqty->text()) * conversions::numberValue(txtprice->text());
    if (!std::isfinite(computed) || !Currency::fromDouble(conversions::numberValue(newTotal)) ||
        (totalMoves && !Currency::fromDouble(newRunning))) {
        MessageBox::error(this, u"The amount is too large for the register."_s);
        return;
    }

    RecordSet lines(m_store);
    QSqlError error;
    if (m_line) {
        error = lines.open(
            selections::lineAt(*m_line, m_sale.currentTransaction(), m_sale.pickedItemName()));
    }
    if (!error.isValid() && (!m_line || lines.eof())) {
        MessageBox::error(this, u"The line is no longer in the sale."_s);
        return;
    }
    if (!error.isValid()) {
        lines.setField(column::qty, txtnqty->text());
        lines.setField(column::total, newTotal);
        error = lines.update();
    }
    if (error.isValid()) {
        const bool resynced = m_sale.resync(error);
        QString text = u"The change could not be saved.\n\n"_s + Sale::reason(error);
        if (resynced)
            text += u"\n\n"_s + resyncedNote.toString();
        MessageBox::error(this, text);
        // The line shown here may no longer be the line the store holds; the cashier picks it
        // again from the receipt.
        if (resynced)
            reject();
        return;
    }

    if (totalMoves)
        m_sale.setRunningTotal(conversions::generalNumberText(newRunning));
    MessageBox::information(this, u"Successfully changed"_s);
    m_sale.clear();
    m_sale.additem();
    accept();
}
