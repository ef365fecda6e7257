#include "register/frmmain.h"

#include "catalogue/frmadd.h"
#include "editor/frmedit.h"
#include "store/connection.h"
#include "store/recordset.h"
#include "store/sale.h"
#include "store/schema.h"
#include "toolkit/changelabel.h"
#include "toolkit/clock.h"
#include "toolkit/commandbutton.h"
#include "toolkit/conversions.h"
#include "toolkit/eventfilters.h"
#include "toolkit/formlayout.h"
#include "toolkit/messagebox.h"
#include "toolkit/reportlist.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidgetItem>

#include <cmath>

using namespace Qt::StringLiterals;
using conversions::Currency;
using FormLayout::Kind;
namespace column = schema::column;

namespace {

constexpr int enterKey = 13;
constexpr int backspaceKey = 8;

// The register window's controls in tab order: name, kind, caption, accessible name, left, top,
// width, height (twips), font size (points), bold, enabled at start.
// clang-format off
const FormLayout::Control controls[] = {
    {u"ListView1"_s, Kind::List, {}, u"Receipt"_s, 0, 0, 4095, 5655},
    {u"txtitemcode"_s, Kind::TextBox, {}, u"Item code"_s, 4440, 1440, 3615, 555, 24},
    {u"Label1(0)"_s, Kind::AutoSizeLabel, u"Item Code #"_s, {}, 8160, 1440, 1950, 435, 18},
    {u"Label2"_s, Kind::AutoSizeLabel, u"Total:"_s, {}, 4200, 120, 1320, 555, 24, true},
    {u"lbltotal"_s, Kind::AutoSizeLabel, u"0"_s, u"Running total"_s, 5640, 120, 270, 555, 24},
    {u"lbldate"_s, Kind::AutoSizeLabel, u"Label3"_s, u"Date"_s, 8640, 120, 945, 360, 13.5, true},
    {u"lbltime"_s, Kind::AutoSizeLabel, u"Label3"_s, u"Time"_s, 8640, 600, 945, 360, 13.5, true},
    {u"txtitemname"_s, Kind::TextBox, {}, u"Item name"_s, 4440, 2040, 3615, 555, 24, false, false},
    {u"Label1(1)"_s, Kind::Label, u"Item Name"_s, {}, 8160, 2040, 1755, 435, 18},
    {u"cmdnew"_s, Kind::Button, u"New Transaction"_s, {}, 4440, 5160, 1215, 495},
    {u"cmdadd"_s, Kind::Button, u"Add Item"_s, {}, 5760, 5160, 1215, 495, 0, false, false},
    {u"cmddelete"_s, Kind::Button, u"Delete Selected Item"_s, {}, 7080, 5160, 1215, 495, 0, false, false},
    {u"txtpaid"_s, Kind::TextBox, {}, u"Amount paid"_s, 5880, 3600, 1695, 555, 24},
    {u"txtchange"_s, Kind::TextBox, {}, u"Change due"_s, 5880, 4200, 1695, 555, 24, false, false},
    {u"Label1(2)"_s, Kind::AutoSizeLabel, u"Paid"_s, {}, 4440, 3600, 735, 435, 18},
    {u"Label1(3)"_s, Kind::AutoSizeLabel, u"Change"_s, {}, 4440, 4200, 1260, 435, 18},
    {u"cmdcompute"_s, Kind::Button, u"Compute"_s, {}, 8160, 4200, 1215, 495, 0, false, false},
    {u"Label3"_s, Kind::AutoSizeLabel, u"Date"_s, {}, 7800, 120, 645, 360, 13.5, true},
    {u"Label4"_s, Kind::AutoSizeLabel, u"Time"_s, {}, 7800, 600, 720, 360, 13.5, true},
    {u"txtqty"_s, Kind::TextBox, {}, u"Quantity"_s, 7560, 2760, 1215, 495, 18},
    {u"txtprice"_s, Kind::TextBox, {}, u"Unit price"_s, 5400, 2760, 1215, 495, 18, false, false},
    {u"txttransid"_s, Kind::TextBox, {}, u"Transaction number"_s, 5880, 840, 1215, 495, 18, false, false},
    {u"Label5"_s, Kind::AutoSizeLabel, u"Trans id"_s, {}, 4440, 840, 1320, 435, 18},
    {u"Label6"_s, Kind::AutoSizeLabel, u"Price"_s, {}, 4440, 2760, 840, 435, 18},
    {u"Label7"_s, Kind::AutoSizeLabel, u"QTY"_s, {}, 6720, 2760, 765, 435, 18},
    {u"cmdedit"_s, Kind::Button, u"Edit Item"_s, {}, 8400, 5160, 1215, 495, 0, false, false},
    {u"cmdaddnew"_s, Kind::Button, u"New Item"_s, {}, 6480, 5760, 1215, 495},
};
// clang-format on

const QString tooLarge = u"The amount is too large for the register."_s;

// The receipt's banner and the dashes under its lines.
const QString bannerTitle = u"KEL System"_s;
const QString bannerMakers = u"Access and Orvik"_s;

} // namespace

frmmain::frmmain(QSqlDatabase store, QWidget* parent) : QWidget(parent), m_store(std::move(store))
{
    setWindowTitle(u"Form1"_s);
    // The forms were designed in an 8-point sans-serif face; controls without a font use it.
    setFont(FormLayout::formFont(8, false));
    setObjectName(u"frmmain"_s);
    resize(FormLayout::pixels(10635), FormLayout::pixels(6315));

    createControls();
    connectHandlers();

    // Load: the receipt opens with its header block.
    clear();
    ListView1->setFocus();

    // The first tick comes as soon as the window runs.
    Timer1->start(0);
}

frmmain::~frmmain() = default;

void frmmain::createControls()
{
    using FormLayout::create;
    ListView1 = create<ReportList>(this, controls, u"ListView1"_s);
    ListView1->setColumns({{u"QTY"_s, FormLayout::pixels(500)},
                           {u"Item"_s, FormLayout::pixels(2000)},
                           {u"Price"_s, FormLayout::pixels(700)},
                           {u"Total"_s, FormLayout::pixels(800)}});
    txtitemcode = create<QLineEdit>(this, controls, u"txtitemcode"_s);
    Label1[0] = create<QLabel>(this, controls, u"Label1(0)"_s);
    Label2 = create<QLabel>(this, controls, u"Label2"_s);
    lbltotal = create<ChangeLabel>(this, controls, u"lbltotal"_s);
    lbldate = create<ChangeLabel>(this, controls, u"lbldate"_s);
    lbltime = create<ChangeLabel>(this, controls, u"lbltime"_s);
    txtitemname = create<QLineEdit>(this, controls, u"txtitemname"_s);
    Label1[1] = create<QLabel>(this, controls, u"Label1(1)"_s);
    cmdnew = create<CommandButton>(this, controls, u"cmdnew"_s);
    cmdadd = create<CommandButton>(this, controls, u"cmdadd"_s);
    cmddelete = create<CommandButton>(this, controls, u"cmddelete"_s);
    txtpaid = create<QLineEdit>(this, controls, u"txtpaid"_s);
    txtchange = create<QLineEdit>(this, controls, u"txtchange"_s);
    Label1[2] = create<QLabel>(this, controls, u"Label1(2)"_s);
    Label1[3] = create<QLabel>(this, controls, u"Label1(3)"_s);
    cmdcompute = create<CommandButton>(this, controls, u"cmdcompute"_s);
    Label3 = create<QLabel>(this, controls, u"Label3"_s);
    Label4 = create<QLabel>(this, controls, u"Label4"_s);
    txtqty = create<QLineEdit>(this, controls, u"txtqty"_s);
    txtprice = create<QLineEdit>(this, controls, u"txtprice"_s);
    txttransid = create<QLineEdit>(this, controls, u"txttransid"_s);
    Label5 = create<QLabel>(this, controls, u"Label5"_s);
    Label6 = create<QLabel>(this, controls, u"Label6"_s);
    Label7 = create<QLabel>(this, controls, u"Label7"_s);
    cmdedit = create<CommandButton>(this, controls, u"cmdedit"_s);
    cmdaddnew = create<CommandButton>(this, controls, u"cmdaddnew"_s);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);

    // The date and time labels are opaque, the others let the window show through.
    Label3->setAutoFillBackground(true);
    Label4->setAutoFillBackground(true);
    // The boxes only the register fills stay disabled, but the cashier must read them at a
    // glance (the change due above all), so they keep the normal text colour.
    for (QLineEdit* shownOnly : {txttransid, txtitemname, txtprice, txtchange}) {
        QPalette palette = shownOnly->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text,
                         palette.color(QPalette::Active, QPalette::Text));
        shownOnly->setPalette(palette);
    }
    for (QPushButton* button : {cmdnew, cmdadd, cmddelete, cmdcompute, cmdedit, cmdaddnew}) {
        // Enter on a focused button presses it, so a sale can be run from the keyboard alone.
        button->setAutoDefault(true);
    }
    // The quantity holds digits only. The key filter passes typed digits; a text that comes any
    // other way (pasted with Shift+Insert or the middle button, composed by dead keys or an
    // input method, dropped) is refused whole unless it is digits, and the box keeps its text
    // and its caret.
    txtqty->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), txtqty));
    txtqty->setContextMenuPolicy(Qt::NoContextMenu);
    txtqty->setAcceptDrops(false);

    // Focus follows the table; labels and disabled controls are skipped by Qt itself.
    QWidget* previous = nullptr;
    for (const FormLayout::Control& control : controls) {
        if (control.kind == Kind::Label || control.kind == Kind::AutoSizeLabel)
            continue;
        auto* widget = findChild<QWidget*>(control.name, Qt::FindDirectChildrenOnly);
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}

void frmmain::connectHandlers()
{
    connect(cmdnew, &QPushButton::clicked, this, &frmmain::cmdnew_Click);
    connect(cmdadd, &QPushButton::clicked, this, &frmmain::cmdadd_Click);
    connect(cmddelete, &QPushButton::clicked, this, &frmmain::cmddelete_Click);
    connect(cmdedit, &QPushButton::clicked, this, &frmmain::cmdedit_Click);
    connect(cmdcompute, &QPushButton::clicked, this, &frmmain::cmdcompute_Click);
    connect(cmdaddnew, &QPushButton::clicked, this, &frmmain::cmdaddnew_Click);
    connect(ListView1, &ReportList::itemClick, this, &frmmain::ListView1_ItemClick);
    connect(lbltotal, &ChangeLabel::changed, this, &frmmain::lbltotal_Change);
    connect(txtprice, &QLineEdit::textChanged, this, &frmmain::txtprice_Change);
    connect(Timer1, &QTimer::timeout, this, &frmmain::Timer1_Timer);
    new KeyPressFilter(txtitemcode, [this](int key) { return txtitemcode_KeyPress(key); });
    new KeyPressFilter(txtqty, [this](int key) { return txtqty_KeyPress(key); });
    new LostFocusFilter(txtpaid, [this] { txtpaid_LostFocus(); });
}

void frmmain::setControlState(ControlState state)
{
    m_state = state;
    const bool open = state == ControlState::TransactionOpen;
    cmdnew->setEnabled(!open);
    cmdadd->setEnabled(open);
    cmddelete->setEnabled(open);
    cmdedit->setEnabled(open);
    cmdcompute->setEnabled(open);
    cmdaddnew->setEnabled(true);
}

void frmmain::reportStoreFailure(const QString& what, const QSqlError& error)
{
    // The window shows the sale as the store holds it while the message is open.
    QString text = what + u"\n\n"_s + Sale::reason(error);
    if (resync(error))
        text += u"\n\n"_s + resyncedNote.toString();
    MessageBox::error(this, text);
}

// --- The open sale, as the line editor sees it ---

QString frmmain::currentTransaction() const
{
    return txttransid->text();
}

QString frmmain::pickedItemName() const
{
    return Itemo;
}

std::optional<qint64> frmmain::pickedLine() const
{
    return m_pickedLine;
}

QString frmmain::runningTotal() const
{
    return lbltotal->text();
}

void frmmain::setRunningTotal(const QString& total)
{
    lbltotal->setText(total);
}

// --- Receipt list ---

void frmmain::clear()
{
    ListView1->removeAllRows();
    auto banner = [this](const QString& text) {
        ReportList::setSubItem(ListView1->addRow(QString()), 1, text);
    };
    banner(bannerTitle);
    banner(bannerMakers);
    banner(conversions::dateText(Clock::now().date()));
    banner(conversions::timeText(Clock::now().time()));
    for (int i = 0; i < 3; ++i)
        ListView1->addRow(QString());
    QTreeWidgetItem* titles = ListView1->addRow(u"QTY"_s);
    ReportList::setSubItem(titles, 1, u"ITEM"_s);
    ReportList::setSubItem(titles, 2, u"PRICE"_s);
    ReportList::setSubItem(titles, 3, u"TOTAL"_s);
}

void frmmain::additem()
{
    // The listing shows what it can: a store it cannot read ends the listing quietly, a line
    // without a quantity is left out, a missing name, price or total leaves its cell empty.
    Sale::StoredSale sale;
    if (Sale::readSale(m_store, txttransid->text(), sale).isValid())
        return;
    for (const Sale::ReceiptLine& line : sale.lines) {
        QTreeWidgetItem* row = ListView1->addRow(line.qty);
        ReportList::setSubItem(row, 1, line.itemname);
        ReportList::setSubItem(row, 2, line.price);
        ReportList::setSubItem(row, 3, line.total);
        row->setData(0, Qt::UserRole, QVariant::fromValue(line.bookmark));
    }
}

bool frmmain::resync(const QSqlError& error)
{
    // After an I/O error the window cannot take its own word for what the store holds: the disk
    // may have taken part of what it was given, and another program may have changed the sale
    // meanwhile. Only an open sale is on the screen to be compared; a store that cannot be read
    // leaves the window as it was.
    if (!StoreConnection::isIoError(error) || m_state != ControlState::TransactionOpen)
        return false;
    Sale::StoredSale stored;
    if (Sale::readSale(m_store, txttransid->text(), stored).isValid())
        return false;
    std::vector<Sale::ReceiptLine> shown;
    for (int i = 0; i < ListView1->rowCount(); ++i) {
        const QTreeWidgetItem* row = ListView1->row(i);
        if (const QVariant line = row->data(0, Qt::UserRole); line.isValid())
            shown.push_back(
                {row->text(0), row->text(1), row->text(2), row->text(3), line.toLongLong()});
    }
    const bool totalMoved = stored.total && Currency::fromText(lbltotal->text()) != stored.total;
    if (shown == stored.lines && !totalMoved)
        return false;
    clear();
    additem();
    if (stored.total)
        lbltotal->setText(stored.total->toText());
    return true;
}

void frmmain::appendFooter()
{
    ListView1->addRow(QString());
    QTreeWidgetItem* dashes = ListView1->addRow(QString(27, u'-'));
    ReportList::setSubItem(dashes, 1, QString(43, u'-'));
    ReportList::setSubItem(dashes, 2, QString(10, u'-'));
    ReportList::setSubItem(dashes, 3, QString(11, u'-'));
    const std::pair<QString, QString> amounts[] = {
        {u"Total"_s, lbltotal->text()},
        {u"Paid"_s, txtpaid->text()},
        {u"Change"_s, txtchange->text()},
    };
    for (const auto& [caption, amount] : amounts) {
        QTreeWidgetItem* row = ListView1->addRow(QString());
        ReportList::setSubItem(row, 1, caption);
        ReportList::setSubItem(row, 2, amount);
    }
}

// --- Opening a transaction ---

QSqlError frmmain::no()
{
    // The number is taken and its transaction record saved in one step of the store, so two
    // registers on one store never open the same sale, and the window shows only a saved number.
    const Sale::TransactionNumber opened = Sale::openTransaction(m_store);
    if (!opened.error.isValid())
        txttransid->setText(opened.transid);
    return opened.error;
}

void frmmain::cmdnew_Click()
{
    // A store that refuses the new transaction leaves the window as it was.
    if (const QSqlError error = no(); error.isValid()) {
        reportStoreFailure(u"The new transaction could not be saved, so it was not opened."_s,
                           error);
        return;
    }

    clear();
    lbltotal->setText(u"0"_s);
    txtitemcode->setFocus();
    txtpaid->clear();
    txtchange->clear();
    // Nothing typed before the sale joins its first scan.
    txtitemcode->clear();
    txtitemname->clear();
    txtprice->clear();
    txtqty->clear();
    m_lookedUpCode.reset();
    setControlState(ControlState::TransactionOpen);
}

// --- Item entry and line posting ---

int frmmain::txtitemcode_KeyPress(int keyAscii)
{
    if (keyAscii != enterKey)
        return keyAscii;

    // An unknown code and a catalogue the store cannot read get the same answer: either way the
    // cashier has no item to sell and tries the code again.
    RecordSet items(m_store);
    if (items.open(selections::itemByCode(txtitemcode->text())).isValid() || items.eof()) {
        MessageBox::error(this, u"Invalid item code"_s);
        focusItemCode();
        return keyAscii;
    }
    const auto name = conversions::textOfValue(items.field(column::itemname));
    if (!name) {
        MessageBox::error(this, u"Invalid item code"_s);
        focusItemCode();
        return keyAscii;
    }
    // Between the name and the price the boxes show no one item.
    m_lookedUpCode.reset();
    txtitemname->setText(*name);
    const auto price = conversions::textOfValue(items.field(column::price));
    if (!price) {
        MessageBox::error(this, u"Invalid item code"_s);
        focusItemCode();
        return keyAscii;
    }
    txtprice->setText(*price);
    m_lookedUpCode = txtitemcode->text();
    txtqty->setFocus();
    return keyAscii;
}

int frmmain::txtqty_KeyPress(int keyAscii)
{
    if (keyAscii == enterKey) {
        // Outside an open sale there is no transaction to post to: the key is only discarded.
        if (cmdadd->isEnabled()) {
            cmdadd_Click();
            focusItemCode();
        }
    }
    const bool digit = keyAscii >= u'0' && keyAscii <= u'9';
    return digit || keyAscii == backspaceKey ? keyAscii : 0;
}

void frmmain::focusItemCode()
{
    txtitemcode->setFocus();
    txtitemcode->selectAll();
}

void frmmain::cmdadd_Click()
{
    // The name and price shown are posted only under the code they were looked up by: a failed
    // lookup leaves an earlier item's name and price in their boxes, and the code box may have
    // been changed without Enter since.
    if (txtitemname->text().isEmpty() || txtitemcode->text() != m_lookedUpCode) {
        MessageBox::error(this, u"Please choose a itemcode first"_s);
        focusItemCode();
        return;
    }
    if (txtqty->text().isEmpty()) {
        MessageBox::error(this, u"Please enter quantity"_s);
        return;
    }

    const double quantity = conversions::numberValue(txtqty->text());
    const double posted = quantity * conversions::numberValue(txtprice->text());
    const auto postedAmount = Currency::fromDouble(posted);
    const auto shownTotal = Currency::fromText(lbltotal->text());
    const auto newTotal =
        postedAmount && shownTotal ? shownTotal->plus(*postedAmount) : std::nullopt;
    if (!std::isfinite(quantity) || !newTotal) {
        MessageBox::error(this, tooLarge);
        return;
    }

    RecordSet lines(m_store);
    if (const QSqlError error =
            lines.open(selections::lineByCode(txttransid->text(), txtitemcode->text()));
        error.isValid()) {
        reportStoreFailure(u"The item could not be added."_s, error);
        return;
    }
    if (lines.eof()) {
        lines.addNew();
        lines.setField(column::transid, txttransid->text());
        lines.setField(column::itemcode, txtitemcode->text());
        lines.setField(column::itemname, txtitemname->text());
        lines.setField(column::qty, txtqty->text());
        lines.setField(column::price, txtprice->text());
        lines.setField(column::total, posted);
    } else {
        const double mergedQuantity =
            conversions::numberOfValue(lines.field(column::qty)) + quantity;
        const double mergedTotal =
            conversions::numberOfValue(lines.field(column::total)) + postedAmount->toDouble();
        if (!std::isfinite(mergedQuantity) || !Currency::fromDouble(mergedTotal)) {
            MessageBox::error(this, tooLarge);
            return;
        }
        lines.setField(column::qty, mergedQuantity);
        lines.setField(column::total, mergedTotal);
    }
    if (const QSqlError error = lines.update(); error.isValid()) {
        reportStoreFailure(u"The item could not be added."_s, error);
        return;
    }

    // The total moves only once the line is in the store, so the two never disagree.
    lbltotal->setText(newTotal->toText());
    txtitemcode->clear();
    txtitemname->clear();
    txtprice->clear();
    txtqty->clear();
    clear();
    additem();
}

// --- Payment ---

void frmmain::cmdcompute_Click()
{
    if (txtpaid->text().isEmpty()) {
        MessageBox::error(this, u"Please entere a amount paid"_s);
        return;
    }
    const double paid = conversions::numberValue(txtpaid->text());
    const double total = conversions::numberValue(lbltotal->text());
    if (!std::isfinite(paid)) {
        MessageBox::error(this, tooLarge);
        return;
    }
    if (paid < total) {
        MessageBox::error(this, u"Insufficient funds"_s);
        return;
    }
    const QString change = conversions::generalNumberText(paid - total);

    RecordSet transactions(m_store);
    QSqlError error = transactions.open(selections::transactionByNumber(txttransid->text()));
    if (!error.isValid()) {
        // A transaction record that has gone from the store is written anew, so the payment is
        // kept and the sale can close.
        if (transactions.eof()) {
            transactions.addNew();
            transactions.setField(column::transid, txttransid->text());
        }
        transactions.setField(column::paid, txtpaid->text());
        transactions.setField(column::Change, change);
        transactions.setField(column::totalamount, lbltotal->text());
        error = transactions.update();
    }
    if (error.isValid()) {
        reportStoreFailure(u"The payment could not be saved; the sale is still open."_s, error);
        return;
    }

    txtchange->setText(change);
    MessageBox::information(this, u"Transaction Successfull!"_s);
    appendFooter();
    // Compute disables itself; when it had the focus, the focus goes on to New Transaction, the
    // cashier's next step, rather than wherever the tab order would drop it. The window's own
    // focus is asked, not the application's: on a desktop the message has just taken the
    // activation away, and the window gets it back only later, with the focus set here.
    const bool computeHadFocus = focusWidget() == cmdcompute;
    setControlState(ControlState::TransactionClosed);
    if (computeHadFocus)
        cmdnew->setFocus();

    // A paid sale is in the store's log until the log is moved into kel.mdb, and a copy of
    // kel.mdb alone would lack it. The move is queued, so it runs once the window has shown the
    // paid sale, and the cashier never waits for it.
    QMetaObject::invokeMethod(
        this, [this] { StoreConnection::moveLogIntoStore(m_store); }, Qt::QueuedConnection);
}

// --- Line selection and deletion ---

void frmmain::ListView1_ItemClick(QTreeWidgetItem* row)
{
    if (!row)
        return;
    Itemo = row->text(1);
    const QVariant line = row->data(0, Qt::UserRole);
    m_pickedLine = line.isValid() ? std::optional<qint64>(line.toLongLong()) : std::nullopt;
}

void frmmain::cmddelete_Click()
{
    const double running = conversions::numberValue(lbltotal->text());
    if (Itemo.isEmpty()) {
        MessageBox::error(this, u"Please choose a item first"_s);
        return;
    }

    RecordSet lines(m_store);
    if (const QSqlError error =
            Sale::openPickedLine(lines, txttransid->text(), Itemo, m_pickedLine);
        error.isValid()) {
        reportStoreFailure(u"The line could not be deleted."_s, error);
        return;
    }
    // A picked row that is no line of this sale (a banner row, a line already deleted, a name
    // from an earlier sale) has nothing to delete.
    if (lines.eof()) {
        MessageBox::error(this, u"Please choose a item first"_s);
        return;
    }
    const double lineTotal = conversions::numberOfValue(lines.field(column::total));
    const bool deletingPickedRow = m_pickedLine && lines.bookmark() == m_pickedLine;
    if (const QSqlError error = lines.deleteCurrent(); error.isValid()) {
        reportStoreFailure(u"The line could not be deleted."_s, error);
        return;
    }
    // The store gives the place of its last line to the next line it adds, so the pick of a
    // deleted line could come to stand for a line the cashier never picked. It is moved to a
    // place no line takes (the store numbers its lines from 1), where it stands for nothing.
    if (deletingPickedRow)
        m_pickedLine = 0;

    MessageBox::information(this, u"Successfully deleted"_s);
    lbltotal->setText(conversions::generalNumberText(running - lineTotal));
    clear();
    additem();
}

void frmmain::cmdedit_Click()
{
    if (Itemo.isEmpty()) {
        MessageBox::error(this, u"Please choose an item to edit"_s);
        return;
    }
    frmedit editor(m_store, *this, this);
    switch (editor.load()) {
    case frmedit::LoadOutcome::Loaded:
        editor.exec();
        break;
    case frmedit::LoadOutcome::NoSuchLine:
        MessageBox::error(this, u"Please choose an item to edit"_s);
        break;
    case frmedit::LoadOutcome::StoreFailed:
        break;
    }
}

// --- Catalogue ---

void frmmain::cmdaddnew_Click()
{
    frmadd dialog(m_store, this);
    dialog.exec();
}

// --- Amount format and clock ---

void frmmain::lbltotal_Change()
{
    lbltotal->setText(conversions::amountFormat(lbltotal->text()));
}

void frmmain::txtprice_Change()
{
    txtprice->setText(conversions::amountFormat(txtprice->text()));
}

void frmmain::txtpaid_LostFocus()
{
    txtpaid->setText(conversions::amountFormat(txtpaid->text()));
}

void frmmain::Timer1_Timer()
{
    const QDateTime now = Clock::now();
    lbltime->setText(conversions::timeText(now.time()));
    lbldate->setText(conversions::dateText(now.date()));
    armClock();
}

void frmmain::armClock()
{
    // Wake just after the next second begins instead of polling: the labels change as soon as
    // the second does, and an idle register leaves the processor alone.
    const int intoSecond = QTime::currentTime().msec();
    Timer1->start(1000 - intoSecond + 5);
}
