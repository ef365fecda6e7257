#include "register/frmmain.h"

#include "catalogue/finditemdialog.h"
#include "catalogue/frmadd.h"
#include "catalogue/itemswindow.h"
#include "customer/customerdisplays.h"
#include "editor/frmedit.h"
#include "register/cashmovedialog.h"
#include "register/paidreceipts.h"
#include "register/recalldialog.h"
#include "register/refunddialog.h"
#include "register/tendertext.h"
#include "sale/daytakings.h"
#include "sale/items.h"
#include "sale/receiptmodel.h"
#include "sale/receiptrows.h"
#include "sale/register.h"
#include "sale/takingsreport.h"
#include "takings/takingswindow.h"
#include "toolkit/changelabel.h"
#include "toolkit/eventfilters.h"
#include "toolkit/formlayout.h"
#include "toolkit/messagebox.h"
#include "toolkit/reportlist.h"
#include "values/clock.h"
#include "values/conversions.h"
#include "values/plainamount.h"

#include <QAction>
#include <QCloseEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;
using conversions::Currency;
using FormLayout::Kind;
using sale::Refusal;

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
    {u"lbltotal"_s, Kind::ChangeLabel, u"0"_s, u"Running total"_s, 5640, 120, 270, 555, 24},
    {u"lbldate"_s, Kind::ChangeLabel, u"Label3"_s, u"Date"_s, 8640, 120, 945, 360, 13.5, true},
    {u"lbltime"_s, Kind::ChangeLabel, u"Label3"_s, u"Time"_s, 8640, 600, 945, 360, 13.5, true},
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
    // Beside the paid box, where the cashier looks for what is still due; only a split payment
    // shows it, so a shop that takes cash alone sees the window it always had.
    {u"lbltendered"_s, Kind::Label, {}, u"Tenders taken"_s, 7680, 3480, 2880, 720, 12, true},
};
// clang-format on

} // namespace

frmmain::frmmain(sale::Register shop, QWidget* parent)
    : QWidget(parent), m_register(std::move(shop))
{
    setWindowTitle(u"Form1"_s);
    // The forms were designed in an 8-point sans-serif face; controls without a font use it.
    setFont(FormLayout::formFont(8, false));
    setObjectName(u"frmmain"_s);
    resize(FormLayout::pixels(10635), FormLayout::pixels(6315));

    createControls();
    connectHandlers();
    addTakingsEntries(this);
    addCatalogueEntries(this);
    addMoneyEntries(this);
    addParkingEntries(this);
    // After every dialog of the register, the register takes the keys again.
    new DialogReturnFilter(this);
    // The window's commands answer their keys in the middle of typing too.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        new WindowShortcutsFirst(box, this);
    m_receipts = new PaidReceipts(m_register, this);
    m_displays = new CustomerDisplays(*m_receipts, this);

    // Load: the receipt opens with its header block.
    clear();
    ListView1->setFocus();

    // The first tick comes as soon as the window runs.
    Timer1->start(0);
}

frmmain::~frmmain() = default;

std::span<const FormLayout::Control> frmmain::layoutTable()
{
    return controls;
}

void frmmain::createControls()
{
    const FormLayout::Controls made = FormLayout::build(this, controls);
    made.bind(u"ListView1"_s, ListView1);
    made.bind(u"txtitemcode"_s, txtitemcode);
    for (int i = 0; i < int(Label1.size()); ++i)
        made.bind(u"Label1(%1)"_s.arg(i), Label1[i]);
    made.bind(u"Label2"_s, Label2);
    made.bind(u"lbltotal"_s, lbltotal);
    made.bind(u"lbldate"_s, lbldate);
    made.bind(u"lbltime"_s, lbltime);
    made.bind(u"txtitemname"_s, txtitemname);
    made.bind(u"cmdnew"_s, cmdnew);
    made.bind(u"cmdadd"_s, cmdadd);
    made.bind(u"cmddelete"_s, cmddelete);
    made.bind(u"txtpaid"_s, txtpaid);
    made.bind(u"txtchange"_s, txtchange);
    made.bind(u"cmdcompute"_s, cmdcompute);
    made.bind(u"Label3"_s, Label3);
    made.bind(u"Label4"_s, Label4);
    made.bind(u"txtqty"_s, txtqty);
    made.bind(u"txtprice"_s, txtprice);
    made.bind(u"txttransid"_s, txttransid);
    made.bind(u"Label5"_s, Label5);
    made.bind(u"Label6"_s, Label6);
    made.bind(u"Label7"_s, Label7);
    made.bind(u"cmdedit"_s, cmdedit);
    made.bind(u"cmdaddnew"_s, cmdaddnew);
    made.bind(u"lbltendered"_s, lbltendered);
    m_receipt = new sale::ReceiptModel(this);
    ListView1->setModel(m_receipt);
    // QTY, Item, Price, Total.
    ListView1->setColumnWidths({FormLayout::pixels(500), FormLayout::pixels(2000),
                                FormLayout::pixels(700), FormLayout::pixels(800)});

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

    // Shown only while a split payment is under way, or after one.
    lbltendered->setWordWrap(true);
    lbltendered->hide();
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
    new KeyPressFilter(txtpaid, [this](int key) { return txtpaid_KeyPress(key); });
    new KeyDownFilter(ListView1, Qt::Key_Delete, [this] { ListView1_KeyDown(); });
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
    for (QAction* tender : std::as_const(m_tenderEntries))
        tender->setEnabled(open);
    for (QAction* entry : std::as_const(m_moneyEntries))
        entry->setEnabled(entry == m_voidAction ? open : !open);
    for (QAction* entry : std::as_const(m_parkingEntries))
        entry->setEnabled(entry == m_parkAction ? open : !open);
    if (m_receipts)
        m_receipts->setSaleOpen(open);
}

void frmmain::showRefusal(const Refusal& refusal)
{
    // The window shows the sale as the store holds it while the message is open.
    const bool resynced = refusal.reason == Refusal::Reason::StoreFailed && resync(refusal);
    MessageBox::error(this, resynced ? refusal.message + u"\n\n"_s + resyncedNote.toString()
                                     : refusal.message);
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

// The receipt is written anew on every change; the list is told only what differs from what it
// shows, once the rebuild is done.
void frmmain::clear()
{
    // A rebuilt receipt shows no picked row.
    ListView1->selectionModel()->clear();
    m_receipt->clear();
    m_receipt->append(sale::receiptHeader(Clock::now()));
}

void frmmain::additem()
{
    m_receipt->append(m_register.receiptLines(txttransid->text()));
    m_displays->linesShown(shownLines(), lbltotal->text());
}

bool frmmain::resync(const Refusal& refusal)
{
    // After an I/O error the window cannot take its own word for what the store holds: the disk
    // may have taken part of what it was given, and another program may have changed the sale
    // meanwhile. Only an open sale is on the screen to be compared; a store that cannot be read
    // leaves the window as it was.
    // So cannot it once the store's server said that an action whose outcome was not known had
    // been saved after all: the window was told it was not done.
    const bool savedAfterAll = m_register.savedAfterAll(refusal);
    if (!m_register.mayDifferFromShown(refusal) || m_state != ControlState::TransactionOpen)
        return false;
    if (savedAfterAll && showPaidAfterAll())
        return true;
    const auto stored = m_register.readSale(txttransid->text());
    if (!stored)
        return false;
    const QList<sale::ReceiptRow> shown = shownLines();
    const bool totalMoved = stored->total && Currency::fromText(lbltotal->text()) != stored->total;
    if (shown == stored->lines && !totalMoved)
        return false;
    clear();
    additem();
    if (stored->total)
        lbltotal->setText(stored->total->toText());
    return true;
}

bool frmmain::showPaidAfterAll()
{
    const auto paid = m_register.paidSale(txttransid->text());
    if (!paid || !paid.value())
        return false;
    const sale::PaidSale& stored = *paid.value();
    clear();
    m_receipt->append(stored.lines);
    lbltotal->setText(stored.total);
    txtpaid->setText(stored.paid);
    txtchange->setText(stored.change);
    // Its receipt is owed as after any payment: it was never printed, as the window did not
    // know the payment was saved.
    m_receipts->printPaid(
        {stored.transid, shownLines(), lbltotal->text(), stored.paid, stored.change,
         stored.paidAt.isValid() ? stored.paidAt.toLocalTime() : Clock::now(), stored.tenders,
         stored.tenders.isEmpty() || sale::opensDrawer(m_rules, stored.tenders)});
    m_tendered.clear();
    showPendingTenders();
    appendFooter(stored.tenders);
    setControlState(ControlState::TransactionClosed);
    return true;
}

QList<sale::ReceiptRow> frmmain::shownLines()
{
    QList<sale::ReceiptRow> lines;
    for (const sale::ReceiptRow& row : m_receipt->rows()) {
        if (row.line)
            lines.append(row);
    }
    return lines;
}

void frmmain::appendFooter(const QList<sale::TenderAmount>& tenders)
{
    // A sale paid by other tenders lists each in place of the amount paid.
    QList<sale::NamedTender> named;
    for (const sale::TenderAmount& tender : tenders)
        named.append({m_rules.nameOf(tender.tender), tender.amount});
    m_receipt->append(
        sale::receiptFooter(lbltotal->text(), txtpaid->text(), named, txtchange->text()));
}

// --- Opening a transaction ---

bool frmmain::no()
{
    // The number is taken and its transaction record saved in one step of the store, so two
    // registers on one store never open the same sale, and the window shows only a saved number.
    const auto opened = m_register.openSale();
    if (!opened) {
        showRefusal(opened.refusal());
        return false;
    }
    txttransid->setText(opened.value());
    return true;
}

void frmmain::cmdnew_Click()
{
    // A store that refuses the new transaction leaves the window as it was.
    if (!no())
        return;
    clear();
    lbltotal->setText(u"0"_s);
    m_displays->idle();
    txtitemcode->setFocus();
    emptyBoxes();
    setControlState(ControlState::TransactionOpen);
    if (m_note && m_noteEverySale)
        m_note->write(txttransid->text());
}

void frmmain::emptyBoxes()
{
    txtpaid->clear();
    txtchange->clear();
    // Nothing typed before the sale joins its first scan.
    txtitemcode->clear();
    txtitemname->clear();
    txtprice->clear();
    txtqty->clear();
    m_lookedUpCode.reset();
    // Tenders taken toward another sale are not this one's.
    m_tendered.clear();
    showPendingTenders();
}

// --- A sale left open ---

void frmmain::setOpenSaleNote(const QString& settingsPath, bool everySale)
{
    m_note.emplace(settingsPath);
    m_noteEverySale = everySale;
}

void frmmain::reopenSaleLeftOpen()
{
    const std::optional<QString> noted = m_note ? m_note->read() : std::nullopt;
    auto left = m_register.saleLeftOpen(noted);
    if (left && !left.value() && noted) {
        // A note of a sale paid or gone since names nothing to go on with.
        m_note->clear();
        // On a store file the last sale is the one left open when no recalled sale is.
        if (!m_noteEverySale)
            left = m_register.saleLeftOpen(std::nullopt);
    }
    if (!left) {
        showRefusal(left.refusal());
        return;
    }
    if (!left.value())
        return;
    const QString transid = *left.value();
    const auto stored = m_register.readSale(transid);
    if (!stored || !stored->total) {
        MessageBox::error(this, stored ? u"Sale %1 was left open, but its lines add up to more "
                                         "than the register can take."_s.arg(transid)
                                       : stored.refusal().message);
        return;
    }
    showStoredOpenSale(transid, stored->lines, stored->total->toText());
}

void frmmain::showStoredOpenSale(const QString& transid, const QList<sale::ReceiptRow>& lines,
                                 const QString& total)
{
    txttransid->setText(transid);
    clear();
    m_receipt->append(lines);
    lbltotal->setText(total);
    m_displays->linesShown(shownLines(), lbltotal->text());
    emptyBoxes();
    setControlState(ControlState::TransactionOpen);
    focusItemCode();
}

bool frmmain::mayClose()
{
    if (m_state != ControlState::TransactionOpen)
        return true;
    // The sale is in the store line by line; closing keeps it, to be opened again at the start.
    return MessageBox::question(this,
                                u"Sale %1 is still open. Close the register anyway?\n\nThe sale is "
                                "kept: the register opens it again when it next starts, to be "
                                "paid or corrected."_s.arg(txttransid->text()),
                                MessageBox::Button::No);
}

void frmmain::closeEvent(QCloseEvent* event)
{
    // On its own the window is the register; inside the register's main window, that one asks.
    if (isWindow() && !mayClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// --- Item entry and line posting ---

int frmmain::txtitemcode_KeyPress(int keyAscii)
{
    if (keyAscii != enterKey)
        return keyAscii;
    if (postScanned())
        return keyAscii;
    const auto item = m_register.lookUp(txtitemcode->text());
    if (!item) {
        showRefusal(item.refusal());
        focusItemCode();
        return keyAscii;
    }
    txtitemname->setText(item->name);
    // A long name shows its start, as the cashier reads it.
    txtitemname->setCursorPosition(0);
    txtprice->setText(item->price);
    m_lookedUpCode = txtitemcode->text();
    txtqty->setFocus();
    return keyAscii;
}

void frmmain::setQuantityRules(int limit, bool emptyPostsOne)
{
    m_quantityLimit = limit;
    m_emptyQuantityPostsOne = emptyPostsOne;
}

int frmmain::txtqty_KeyPress(int keyAscii)
{
    if (keyAscii == enterKey) {
        // Outside an open sale there is no transaction to post to: the key is only discarded.
        if (cmdadd->isEnabled()) {
            const bool postsOne = m_emptyQuantityPostsOne && txtqty->text().isEmpty();
            // Said No to, the quantity stays selected for the cashier to type over.
            if (postLine(postsOne ? u"1"_s : txtqty->text()))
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

void frmmain::focusPaid()
{
    txtpaid->setFocus();
    txtpaid->selectAll();
}

int frmmain::txtpaid_KeyPress(int keyAscii)
{
    if (keyAscii != enterKey)
        return keyAscii;
    // Enter pays, as a click on Compute does once the box has put the amount in its format.
    if (cmdcompute->isEnabled()) {
        txtpaid_LostFocus();
        cmdcompute_Click();
    }
    return 0;
}

void frmmain::cmdadd_Click()
{
    postLine(txtqty->text());
}

bool frmmain::postLine(const QString& qty)
{
    sale::Posting posting{
        txttransid->text(), txtitemcode->text(), m_lookedUpCode, txtitemname->text(), qty,
        txtprice->text(),   lbltotal->text()};
    posting.quantityLimit = m_quantityLimit;
    auto newTotal = m_register.post(posting);
    if (!newTotal && newTotal.refusal().reason == Refusal::Reason::QuantityAboveLimit) {
        // A code scanned into the quantity box looks like a large quantity: it is posted only
        // when the cashier says so, and No is what Enter answers.
        if (!MessageBox::question(this, newTotal.refusal().message, MessageBox::Button::No)) {
            txtqty->setFocus();
            txtqty->selectAll();
            return false;
        }
        posting.quantityLimit = 0;
        newTotal = m_register.post(posting);
    }
    if (!newTotal) {
        showRefusal(newTotal.refusal());
        if (newTotal.refusal().reason == Refusal::Reason::NoItemChosen)
            focusItemCode();
        return true;
    }

    showPosted(newTotal.value());
    return true;
}

void frmmain::showPosted(const QString& newTotal)
{
    // The total moves only once the line is in the store, so the two never disagree.
    lbltotal->setText(newTotal);
    txtitemcode->clear();
    txtitemname->clear();
    txtprice->clear();
    txtqty->clear();
    clear();
    additem();
}

// --- Scans that post at once ---

void frmmain::setBarcodes(const Barcodes::Rules& rules)
{
    m_barcodes = rules;
}

bool frmmain::postScanned()
{
    // Outside an open sale the code is only looked up, as any other.
    if (!cmdadd->isEnabled())
        return false;
    sale::Scan scan{txttransid->text(), txtitemcode->text(), lbltotal->text(), m_quantityLimit};
    auto newTotal = m_register.postScan(m_barcodes, scan);
    if (!newTotal && newTotal.refusal().reason == Refusal::Reason::QuantityAboveLimit) {
        if (!MessageBox::question(this, newTotal.refusal().message, MessageBox::Button::No)) {
            focusItemCode();
            return true;
        }
        scan.quantityLimit = 0;
        newTotal = m_register.postScan(m_barcodes, scan);
    }
    if (!newTotal) {
        // The next scan replaces the refused one.
        showRefusal(newTotal.refusal());
        focusItemCode();
        return true;
    }
    if (!newTotal.value())
        return false;
    m_lookedUpCode.reset();
    showPosted(*newTotal.value());
    focusItemCode();
    return true;
}

// --- Payment ---

void frmmain::cmdcompute_Click()
{
    payWith(txtpaid->text(), m_tendered);
}

void frmmain::payWith(const QString& cash, const QList<sale::TenderAmount>& tendered)
{
    // A paid sale's log goes into the store file once the window has shown it; the cashier
    // never waits for it. The sale layer checks the tenders taken before against the sale as it
    // stands now: a line deleted or changed since is refused there.
    const auto paid = m_register.pay({txttransid->text(), cash, lbltotal->text(), tendered});
    if (!paid) {
        // Tenders the sale no longer holds (a line deleted or changed since they were taken)
        // are let go, to be taken again for what is due now.
        if (paid.refusal().reason == Refusal::Reason::AboveAmountDue && !m_tendered.isEmpty()) {
            m_tendered.clear();
            showPendingTenders();
            MessageBox::error(this, paid.refusal().message +
                                        u"\n\nThe tenders taken toward the sale are let go: take "
                                        "them again for what is due now."_s);
            focusPaid();
            return;
        }
        showRefusal(paid.refusal());
        // Too little paid, or no plain amount: the cashier types the amount again, over the one
        // refused.
        if (paid.refusal().reason == Refusal::Reason::InsufficientFunds ||
            paid.refusal().reason == Refusal::Reason::BadAmount ||
            paid.refusal().reason == Refusal::Reason::AboveAmountDue)
            focusPaid();
        return;
    }

    // A sale paid in cash alone shows what it always has; a split payment shows all that was
    // tendered as paid, with the tenders beside it.
    if (!paid->tenders.isEmpty())
        txtpaid->setText(paid->paid);
    txtchange->setText(paid->change);
    if (m_note)
        m_note->clear();
    // The payment is saved and the change shown: now the receipt, of the lines the cashier saw
    // paid for. It is printed off this thread, so whatever the printer does, the cashier is not
    // kept waiting and the sale stands. It shows the time the store filed the payment under, as
    // a copy printed later does. The drawer opens for cash, or a tender that goes into it.
    m_receipts->printPaid({txttransid->text(), shownLines(), lbltotal->text(), txtpaid->text(),
                           paid->change, paid->at, paid->tenders,
                           paid->tenders.isEmpty() || sale::opensDrawer(m_rules, paid->tenders)});
    m_displays->paid(lbltotal->text(), txtpaid->text(), m_rules, paid->tenders, paid->change);
    // What each tender took stays beside the paid box until the next sale.
    m_tendered.clear();
    if (!paid->tenders.isEmpty()) {
        lbltendered->setText(tendersText(m_rules, paid->tenders));
        lbltendered->show();
    }
    MessageBox::information(this, u"Transaction Successfull!"_s);
    appendFooter(paid->tenders);
    // Compute disables itself; when it (or the paid box, by Enter) had the focus, the focus goes
    // on to New Transaction, the cashier's next step, rather than wherever the tab order would
    // drop it. The window's own focus is asked, not the application's: on a desktop the message
    // has just taken the activation away, and the window gets it back only later, with the focus
    // set here.
    const bool computeHadFocus = focusWidget() == cmdcompute || focusWidget() == txtpaid;
    setControlState(ControlState::TransactionClosed);
    if (computeHadFocus)
        cmdnew->setFocus();
}

// --- Tenders other than cash ---

void frmmain::setTenders(const Tenders::Rules& rules)
{
    m_rules = rules;
    m_receipts->setTenders(rules);
    // A tender the settings took out takes its amount of a sale being paid with it.
    m_tendered.clear();
    showPendingTenders();
    qDeleteAll(std::exchange(m_tenderEntries, {}));
    const QList<Tenders::Tender> others = rules.others();
    for (int i = 0; i < int(others.size()); ++i) {
        const Tenders::Tender& tender = others[i];
        auto* entry = new QAction(tender.name, this);
        entry->setObjectName(u"tenderAction_"_s + tender.id);
        // F5 for the first, F6 for the next; F1 to F4 are the catalogue's and the help's, F9 and
        // F10 the parked sales'. Past F8 a tender has its menu entry alone.
        if (i < 4)
            entry->setShortcut(QKeyCombination(Qt::Key(Qt::Key_F5 + i)));
        entry->setShortcutContext(Qt::WindowShortcut);
        entry->setEnabled(m_state == ControlState::TransactionOpen);
        connect(entry, &QAction::triggered, this, [this, tender] { takeTender(tender); });
        addAction(entry);
        m_tenderEntries << entry;
    }
}

void frmmain::takeTender(const Tenders::Tender& tender)
{
    if (m_state != ControlState::TransactionOpen)
        return;
    const auto step = sale::takeTender(m_rules, lbltotal->text(), m_tendered, tender.id,
                                       txtpaid->text().trimmed());
    if (!step) {
        MessageBox::error(this, step.refusal().message);
        focusPaid();
        return;
    }
    if (step->covered) {
        // All that is due is paid by the tenders: the sale is paid with no cash and no change.
        payWith(QString(), step->tendered);
        return;
    }
    m_tendered = step->tendered;
    showPendingTenders();
    // The rest is due: the box is empty for the next tender, or the cash.
    txtpaid->clear();
    txtpaid->setFocus();
}

void frmmain::showPendingTenders()
{
    if (!lbltendered)
        return;
    if (m_tendered.isEmpty()) {
        lbltendered->clear();
        lbltendered->hide();
        return;
    }
    const std::optional<QString> due = sale::amountDue(lbltotal->text(), m_tendered);
    lbltendered->setText(tendersText(m_rules, m_tendered) + u" \u2014 due "_s +
                         due.value_or(u"?"_s));
    lbltendered->show();
}

// --- Line selection and deletion ---

void frmmain::ListView1_ItemClick(const QModelIndex& row)
{
    if (!row.isValid())
        return;
    Itemo = row.siblingAtColumn(1).data().toString();
    const QVariant line = row.data(sale::ReceiptModel::LineRole);
    m_pickedLine = line.isValid() ? std::optional<qint64>(line.toLongLong()) : std::nullopt;
}

void frmmain::ListView1_KeyDown()
{
    // Delete takes the row the cashier sees picked, with the checks of Delete Selected Item.
    if (!cmddelete->isEnabled())
        return;
    const QModelIndex current = ListView1->currentIndex();
    if (current.isValid() && ListView1->selectionModel()->isSelected(current))
        ListView1_ItemClick(current);
    cmddelete_Click();
}

void frmmain::cmddelete_Click()
{
    const auto deletion =
        m_register.deleteLine(txttransid->text(), {Itemo, m_pickedLine}, lbltotal->text());
    if (!deletion) {
        showRefusal(deletion.refusal());
        return;
    }
    // The store gives the place of its last line to the next line it adds, so the pick of a
    // deleted line could come to stand for a line the cashier never picked. It is moved to a
    // place no line takes (the store numbers its lines from 1), where it stands for nothing.
    if (deletion->pickedLineDeleted)
        m_pickedLine = 0;

    MessageBox::information(this, u"Successfully deleted"_s);
    lbltotal->setText(deletion->runningTotal);
    clear();
    additem();
}

void frmmain::cmdedit_Click()
{
    if (Itemo.isEmpty()) {
        MessageBox::error(this, u"Please choose an item to edit"_s);
        return;
    }
    frmedit editor(m_register, *this, this);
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
    frmadd dialog(m_register.items(), this);
    dialog.exec();
}

void frmmain::addCatalogueEntries(QWidget* menu)
{
    auto* items = new QAction(u"&Items..."_s, menu);
    items->setObjectName(u"itemsAction"_s);
    items->setShortcut(Qt::Key_F3);
    // The keys work wherever the focus is in the window, the middle of a sale included.
    items->setShortcutContext(Qt::WindowShortcut);
    connect(items, &QAction::triggered, this, &frmmain::showItems);
    menu->addAction(items);
    m_catalogueEntries << items;

    auto* find = new QAction(u"&Find by Name..."_s, menu);
    find->setObjectName(u"findAction"_s);
    find->setShortcut(Qt::Key_F2);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, &frmmain::findByName);
    menu->addAction(find);
    m_catalogueEntries << find;
}

void frmmain::showItems()
{
    ItemsWindow dialog(m_register.items(), this);
    if (dialog.load())
        dialog.exec();
}

void frmmain::findByName()
{
    FindItemDialog dialog(m_register.items(), this);
    if (!dialog.load() || dialog.exec() != QDialog::Accepted)
        return;
    // As if the code had been scanned: typed into the box, then Enter.
    txtitemcode->setText(dialog.chosenCode());
    txtitemcode->setFocus();
    txtitemcode_KeyPress(enterKey);
}

// --- Voids, refunds, cash in and out ---

void frmmain::addMoneyEntries(QWidget* menu)
{
    m_voidAction = new QAction(u"&Void sale"_s, menu);
    m_voidAction->setObjectName(u"voidAction"_s);
    connect(m_voidAction, &QAction::triggered, this, &frmmain::voidOpenSale);

    auto* refund = new QAction(u"Re&fund..."_s, menu);
    refund->setObjectName(u"refundAction"_s);
    connect(refund, &QAction::triggered, this, &frmmain::refundSale);

    // Every opening of the drawer without a sale is on record: the shop sees how often it was.
    auto* noSale = new QAction(u"&No sale"_s, menu);
    noSale->setObjectName(u"noSaleAction"_s);
    connect(noSale, &QAction::triggered, this, [this] { moveCash(sale::DrawerMoveKind::NoSale); });

    auto* paidIn = new QAction(u"Paid &in..."_s, menu);
    paidIn->setObjectName(u"paidInAction"_s);
    connect(paidIn, &QAction::triggered, this, [this] { moveCash(sale::DrawerMoveKind::PaidIn); });

    auto* paidOut = new QAction(u"Paid o&ut..."_s, menu);
    paidOut->setObjectName(u"paidOutAction"_s);
    connect(paidOut, &QAction::triggered, this,
            [this] { moveCash(sale::DrawerMoveKind::PaidOut); });

    for (QAction* entry : {m_voidAction, refund, noSale, paidIn, paidOut}) {
        entry->setShortcutContext(Qt::WindowShortcut);
        menu->addAction(entry);
        m_moneyEntries << entry;
    }
    m_voidAction->setEnabled(false);
}

// --- Parked sales ---

void frmmain::addParkingEntries(QWidget* menu)
{
    m_parkAction = new QAction(u"P&ark sale"_s, menu);
    m_parkAction->setObjectName(u"parkAction"_s);
    m_parkAction->setShortcut(Qt::Key_F9);
    connect(m_parkAction, &QAction::triggered, this, &frmmain::parkOpenSale);

    auto* recall = new QAction(u"Re&call..."_s, menu);
    recall->setObjectName(u"recallAction"_s);
    recall->setShortcut(Qt::Key_F10);
    connect(recall, &QAction::triggered, this, &frmmain::recallParkedSale);

    for (QAction* entry : {m_parkAction, recall}) {
        entry->setShortcutContext(Qt::WindowShortcut);
        menu->addAction(entry);
        m_parkingEntries << entry;
    }
    m_parkAction->setEnabled(false);
}

void frmmain::parkOpenSale()
{
    if (m_state != ControlState::TransactionOpen)
        return;
    const QString transid = txttransid->text();
    const auto parked = m_register.parkSale(transid);
    if (!parked) {
        showRefusal(parked.refusal());
        return;
    }
    // The register is free for the next customer, as after a payment; the sale waits in the
    // store, not in this till's note.
    if (m_note)
        m_note->clear();
    clear();
    lbltotal->setText(u"0"_s);
    emptyBoxes();
    setControlState(ControlState::TransactionClosed);
    MessageBox::information(
        this, u"Sale %1 is parked. Sale > Recall... (F10) opens it again."_s.arg(transid));
    cmdnew->setFocus();
}

void frmmain::recallParkedSale()
{
    if (m_state == ControlState::TransactionOpen)
        return;
    const auto parked = m_register.parkedSales();
    if (!parked) {
        showRefusal(parked.refusal());
        return;
    }
    if (parked->isEmpty()) {
        MessageBox::information(this, u"No sale is parked."_s);
        return;
    }
    RecallDialog dialog(m_register, *parked, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.recalled())
        return;
    const sale::Recalled& recalled = *dialog.recalled();
    showStoredOpenSale(recalled.transid, recalled.lines, recalled.total);
    if (m_note)
        m_note->write(recalled.transid);
}

bool frmmain::askAndVoid(const QString& transid, const QString& total, QWidget* over)
{
    if (!MessageBox::question(
            over,
            u"Void sale %1 (total %2)? Its lines stay in the store, marked void; "
            "it counts in no takings and can no longer be paid."_s.arg(transid, total),
            MessageBox::Button::No))
        return false;
    QInputDialog dialog(over);
    dialog.setObjectName(u"VoidReasonDialog"_s);
    dialog.setWindowTitle(u"Void sale %1"_s.arg(transid));
    dialog.setLabelText(u"Why is the sale void?"_s);
    // A reason refused (none given) opens the dialog again with what was typed.
    while (dialog.exec() == QDialog::Accepted) {
        const auto voided = m_register.voidSale(transid, dialog.textValue().trimmed());
        if (voided)
            return true;
        MessageBox::error(over, voided.refusal().message);
        if (voided.refusal().reason != Refusal::Reason::NoReasonGiven)
            return false;
    }
    return false;
}

void frmmain::voidOpenSale()
{
    if (m_state != ControlState::TransactionOpen)
        return;
    const QString transid = txttransid->text();
    if (!askAndVoid(transid, lbltotal->text(), this))
        return;
    // The register is free for the next sale, as after a payment.
    if (m_note)
        m_note->clear();
    clear();
    lbltotal->setText(u"0"_s);
    m_displays->idle();
    emptyBoxes();
    setControlState(ControlState::TransactionClosed);
    MessageBox::information(this, u"Sale %1 is void."_s.arg(transid));
    cmdnew->setFocus();
}

bool frmmain::voidFromReport(const QString& transid, QWidget* over)
{
    // The sale rung up here is voided from the register, which then shows it closed; voided
    // from the report, the register would go on showing it as open.
    if (m_state == ControlState::TransactionOpen && transid == txttransid->text()) {
        MessageBox::error(over, u"Sale %1 is open at this register: void it there, with Sale > "
                                "Void sale."_s.arg(transid));
        return false;
    }
    const auto stored = m_register.readSale(transid);
    if (!stored) {
        MessageBox::error(over, stored.refusal().message);
        return false;
    }
    const QString total = stored->total ? stored->total->toText() : u"?"_s;
    if (!askAndVoid(transid, conversions::amountFormat(total), over))
        return false;
    MessageBox::information(over, u"Sale %1 is void."_s.arg(transid));
    return true;
}

void frmmain::refundSale()
{
    if (m_state == ControlState::TransactionOpen) {
        MessageBox::error(this, u"Please finish the open sale before a refund."_s);
        return;
    }
    RefundDialog dialog(m_register, m_rules, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.refunded())
        return;
    const sale::Refunded& refunded = *dialog.refunded();
    m_receipts->printRefund(refunded, sale::opensDrawer(m_rules, refunded.tenders));
    const QString given = refunded.total.startsWith(u'-') ? refunded.total.mid(1) : refunded.total;
    MessageBox::information(
        this, (refunded.original.isEmpty()
                   ? u"Refund %1 without a receipt: %2 given back"_s.arg(refunded.transid, given)
                   : u"Refund %1 of sale %2: %3 given back"_s.arg(refunded.transid,
                                                                  refunded.original, given)) +
                  u" (%1)."_s.arg(tendersText(m_rules, refunded.tenders, true)));
}

void frmmain::moveCash(sale::DrawerMoveKind kind)
{
    // The drawer of a sale being rung up opens for its payment.
    if (m_state == ControlState::TransactionOpen) {
        MessageBox::error(this, u"Please finish the open sale first."_s);
        return;
    }
    std::optional<sale::DrawerMoved> moved;
    if (kind == sale::DrawerMoveKind::NoSale) {
        const auto kept = m_register.moveCash({kind, {}, {}});
        if (!kept) {
            showRefusal(kept.refusal());
            return;
        }
        moved = kept.value();
    } else {
        CashMoveDialog dialog(m_register, kind, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.moved())
            return;
        moved = dialog.moved();
    }
    // Kept first: a drawer opened is always on record.
    m_receipts->printSlip(*moved);
    if (kind == sale::DrawerMoveKind::NoSale && !m_receipts->hasDrawer())
        MessageBox::information(this, u"The no sale is kept. No cash drawer is set: choose its pin "
                                      "in Sale > Settings..., with an escpos: receipt printer."_s);
}

// --- The day's takings ---

void frmmain::addTakingsEntries(QWidget* menu)
{
    auto* takings = new QAction(u"Takings so far"_s, menu);
    takings->setObjectName(u"takingsAction"_s);
    takings->setShortcut(QKeySequence(u"Ctrl+Shift+X"_s));
    takings->setShortcutContext(Qt::WindowShortcut);
    connect(takings, &QAction::triggered, this, &frmmain::showTakings);
    menu->addAction(takings);
    m_takingsEntries << takings;

    auto* openingFloat = new QAction(u"Opening float..."_s, menu);
    openingFloat->setObjectName(u"openingFloatAction"_s);
    connect(openingFloat, &QAction::triggered, this, &frmmain::setFloat);
    menu->addAction(openingFloat);
    m_takingsEntries << openingFloat;

    auto* closeDay = new QAction(u"Close the day..."_s, menu);
    closeDay->setObjectName(u"closeDayAction"_s);
    closeDay->setShortcut(QKeySequence(u"Ctrl+Shift+Z"_s));
    closeDay->setShortcutContext(Qt::WindowShortcut);
    connect(closeDay, &QAction::triggered, this, &frmmain::closeTheDay);
    menu->addAction(closeDay);
    m_takingsEntries << closeDay;
}

void frmmain::showTakings()
{
    TakingsWindow report(TakingsWindow::Kind::X, m_register.takings(), this);
    printReportsOf(report);
    // A sale left open by a register that was stopped is voided from here.
    report.setVoidSale(
        [this](const QString& transid, QWidget* over) { return voidFromReport(transid, over); });
    report.exec();
}

void frmmain::printReportsOf(TakingsWindow& report)
{
    // The PDF of a report names the shop as its receipts do.
    report.setShopHeader(m_receipts->settings().values.header);
    // A shop without a receipt printer gets no Print button that could only say so.
    if (!m_receipts->settings().printerNamed)
        return;
    // Through the receipts' printer and settings, on the same printing thread.
    report.setPrintReport([this](const sale::Takings& takings, QObject* context,
                                 std::function<void(const QString&)> told) {
        m_receipts->printReport(takings, context, std::move(told));
    });
}

void frmmain::setFloat()
{
    // The float is the day's: it is set for the open session, or opens the next one with it. The
    // dialog shows the float set so far, so that Enter keeps it rather than setting it to 0.
    const sale::DayTakings takings = m_register.takings();
    const sale::Outcome<sale::Takings> today = takings.takingsSoFar();
    if (!today) {
        MessageBox::error(this, today.refusal().message);
        return;
    }
    QInputDialog dialog(this);
    dialog.setObjectName(u"OpeningFloatDialog"_s);
    dialog.setWindowTitle(u"Opening float"_s);
    dialog.setLabelText(u"Cash in the drawer at the start of the day:"_s);
    dialog.setTextValue(sale::reportAmount(today->openingFloat));
    // A float refused opens the dialog again with the text the cashier typed, to be mended.
    while (dialog.exec() == QDialog::Accepted) {
        const sale::Outcome<sale::Done> set = takings.setOpeningFloat(dialog.textValue());
        if (set)
            return;
        MessageBox::error(this, set.refusal().message);
    }
}

void frmmain::closeTheDay()
{
    // The cashier who closes the day counts this till's drawer: a sale half rung up here would
    // be paid into a drawer already counted. Another till's open sale goes on into the next day.
    if (m_state == ControlState::TransactionOpen) {
        MessageBox::error(this, u"Please finish the open sale before closing the day."_s);
        return;
    }
    TakingsWindow report(TakingsWindow::Kind::Z, m_register.takings(), this);
    printReportsOf(report);
    report.exec();
}

// --- Amount format and clock ---

void frmmain::lbltotal_Change()
{
    lbltotal->setText(conversions::amountFormat(lbltotal->text()));
    // A line deleted or changed after a tender: what is due moves with the total.
    if (!m_tendered.isEmpty())
        showPendingTenders();
}

void frmmain::txtprice_Change()
{
    txtprice->setText(conversions::amountFormat(txtprice->text()));
}

void frmmain::txtpaid_LostFocus()
{
    // Only an amount the register takes is put into the amount format; anything else stays as
    // typed ("1e3" does not become 1000.00), for Compute to refuse as the cashier wrote it.
    if (isPlainAmount(txtpaid->text()))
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
