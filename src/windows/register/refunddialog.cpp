#include "register/refunddialog.h"

#include "register/tendertext.h"
#include "toolkit/messagebox.h"
#include "values/conversions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using sale::Refusal;

namespace {

// Rows for items taken back without the receipt; the cashier fills them from the top.
constexpr int itemRows = 8;

// Figures stand to the right, as on a receipt.
QTableWidgetItem* shownOnly(const QString& text, bool figure = false)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (figure)
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

QTableWidgetItem* typedIn(bool figure = false)
{
    auto* cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    if (figure)
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

} // namespace

RefundDialog::RefundDialog(sale::Register shop, const Tenders::Rules& rules, QWidget* parent)
    : QDialog(parent), m_register(std::move(shop)), m_rules(rules)
{
    setObjectName(u"RefundDialog"_s);
    setWindowTitle(u"Refund"_s);
    auto* layout = new QVBoxLayout(this);

    auto* number = new QHBoxLayout;
    auto* numberLabel = new QLabel(u"&Sale number (on its receipt):"_s, this);
    m_saleBox = new QLineEdit(this);
    m_saleBox->setObjectName(u"saleBox"_s);
    m_saleBox->setAccessibleName(u"Sale number"_s);
    numberLabel->setBuddy(m_saleBox);
    number->addWidget(numberLabel);
    number->addWidget(m_saleBox, 1);
    layout->addLayout(number);

    m_saleLabel = new QLabel(u"Type or scan the number of the sale, then Enter."_s, this);
    m_saleLabel->setObjectName(u"saleLabel"_s);
    m_saleLabel->setWordWrap(true);
    layout->addWidget(m_saleLabel);

    m_linesTable = new QTableWidget(0, 6, this);
    m_linesTable->setObjectName(u"linesTable"_s);
    m_linesTable->setAccessibleName(u"Lines to take back"_s);
    m_linesTable->setHorizontalHeaderLabels(
        {u"Item"_s, u"Price"_s, u"Sold"_s, u"Refunded"_s, u"Refundable"_s, u"Take back"_s});
    m_linesTable->horizontalHeader()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    m_linesTable->verticalHeader()->hide();
    m_linesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // A digit typed on a row starts its quantity, as the cashier expects of a till.
    m_linesTable->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed);
    m_linesTable->setMinimumSize(560, 220);
    layout->addWidget(m_linesTable, 1);

    auto* tender = new QHBoxLayout;
    m_tenderLabel = new QLabel(u"&Give back by:"_s, this);
    m_tenderBox = new QComboBox(this);
    m_tenderBox->setObjectName(u"tenderBox"_s);
    m_tenderBox->setAccessibleName(u"Give back by"_s);
    for (const Tenders::Tender& each : m_rules.tenders)
        m_tenderBox->addItem(each.name, each.id);
    m_tenderLabel->setBuddy(m_tenderBox);
    tender->addWidget(m_tenderLabel);
    tender->addWidget(m_tenderBox);
    tender->addStretch(1);
    layout->addLayout(tender);
    m_tenderLabel->hide();
    m_tenderBox->hide();

    auto* buttons = new QHBoxLayout;
    m_withoutReceiptButton = new QPushButton(u"&Without receipt"_s, this);
    m_withoutReceiptButton->setObjectName(u"withoutReceiptButton"_s);
    m_withoutReceiptButton->setVisible(m_rules.refundWithoutReceipt);
    buttons->addWidget(m_withoutReceiptButton);
    buttons->addStretch(1);
    m_refundButton = new QPushButton(u"&Refund"_s, this);
    m_refundButton->setObjectName(u"refundButton"_s);
    m_refundButton->setEnabled(false);
    buttons->addWidget(m_refundButton);
    m_cancelButton = new QPushButton(u"Cancel"_s, this);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    // Enter reads the sale in the number box and commits a quantity typed: it never refunds by
    // itself, the cashier presses Refund.
    for (QPushButton* button : {m_withoutReceiptButton, m_refundButton, m_cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(m_saleBox, &QLineEdit::returnPressed, this, &RefundDialog::load);
    connect(m_saleBox, &QLineEdit::textEdited, this, &RefundDialog::forget);
    connect(m_withoutReceiptButton, &QPushButton::clicked, this, &RefundDialog::showWithoutReceipt);
    connect(m_refundButton, &QPushButton::clicked, this, &RefundDialog::refundNow);
    connect(m_linesTable, &QTableWidget::itemChanged, this, &RefundDialog::nextLine);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_saleBox->setFocus();
    resize(640, 420);
}

RefundDialog::~RefundDialog() = default;

void RefundDialog::refused(const Refusal& refusal, QWidget* focusBefore)
{
    MessageBox::error(this, refusal.message);
    // A quantity or a code to mend is in the table, whatever had the focus (a click on Refund
    // gives it to the button); anything else goes back where it was.
    switch (refusal.reason) {
    case Refusal::Reason::BadQuantity:
    case Refusal::Reason::AboveRefundable:
    case Refusal::Reason::NothingToRefund:
    case Refusal::Reason::InvalidItemCode:
        m_linesTable->setFocus();
        break;
    default:
        if (focusBefore)
            focusBefore->setFocus();
    }
}

void RefundDialog::forget()
{
    if (!m_sale)
        return;
    m_sale.reset();
    m_linesTable->setRowCount(0);
    m_refundButton->setEnabled(false);
    m_saleLabel->setText(u"Type or scan the number of the sale, then Enter."_s);
}

void RefundDialog::load()
{
    if (m_withoutReceipt)
        return;
    const auto read = m_register.refundableSale(m_saleBox->text().trimmed());
    if (!read) {
        forget();
        refused(read.refusal(), m_saleBox);
        m_saleBox->selectAll();
        return;
    }
    m_sale = read.value();
    QString text = u"Sale %1, total %2"_s.arg(m_sale->transid, m_sale->total);
    if (m_sale->paidAt.isValid()) {
        const QDateTime at = m_sale->paidAt.toLocalTime();
        text += u", paid %1 %2"_s.arg(conversions::dateText(at.date()),
                                      conversions::timeText(at.time()));
    }
    if (!m_sale->tenders.isEmpty())
        text += u"; by %1"_s.arg(tendersText(m_rules, m_sale->tenders));
    if (!m_sale->refundedTenders.isEmpty())
        text += u"; given back before: %1"_s.arg(tendersText(m_rules, m_sale->refundedTenders));
    if (m_rules.refundsInCash)
        text += u". The refund is given back in cash."_s;
    else
        text += u'.';
    m_saleLabel->setText(text);

    m_linesTable->setRowCount(int(m_sale->lines.size()));
    int first = -1;
    for (int row = 0; row < int(m_sale->lines.size()); ++row) {
        const sale::RefundableLine& line = m_sale->lines[row];
        m_linesTable->setItem(row, ItemColumn, shownOnly(line.itemname));
        m_linesTable->setItem(row, PriceColumn, shownOnly(line.price, true));
        m_linesTable->setItem(row, SoldColumn, shownOnly(QString::number(line.sold), true));
        m_linesTable->setItem(row, RefundedColumn, shownOnly(QString::number(line.refunded), true));
        m_linesTable->setItem(row, RefundableColumn,
                              shownOnly(QString::number(line.refundable()), true));
        m_linesTable->setItem(row, TakeBackColumn,
                              line.refundable() > 0 ? typedIn(true) : shownOnly(QString()));
        if (first < 0 && line.refundable() > 0)
            first = row;
    }
    m_linesTable->resizeColumnsToContents();
    m_linesTable->horizontalHeader()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    m_refundButton->setEnabled(true);
    // The cashier types the first quantity at once.
    m_linesTable->setFocus();
    m_linesTable->setCurrentCell(first < 0 ? 0 : first, TakeBackColumn);
}

void RefundDialog::nextLine(QTableWidgetItem* typed)
{
    // A quantity typed, the next line that may be taken back is the one to type in; the code of
    // an item brought back without its receipt is followed by its quantity.
    if (!typed || typed->text().isEmpty() || typed->row() != m_linesTable->currentRow())
        return;
    const int column = m_withoutReceipt ? 1 : int(TakeBackColumn);
    if (m_withoutReceipt && typed->column() == 0) {
        m_linesTable->setCurrentCell(typed->row(), 1);
        return;
    }
    if (typed->column() != column)
        return;
    for (int row = typed->row() + 1; row < m_linesTable->rowCount(); ++row) {
        const QTableWidgetItem* next = m_linesTable->item(row, m_withoutReceipt ? 0 : column);
        if (next && (next->flags() & Qt::ItemIsEditable)) {
            m_linesTable->setCurrentCell(row, m_withoutReceipt ? 0 : column);
            return;
        }
    }
}

void RefundDialog::showWithoutReceipt()
{
    m_withoutReceipt = true;
    m_sale.reset();
    m_saleBox->clear();
    m_saleBox->setEnabled(false);
    m_withoutReceiptButton->setEnabled(false);
    setWindowTitle(u"Refund without receipt"_s);
    m_saleLabel->setText(
        u"Type each item's code and how many are brought back; they are refunded at their price "
        "now."_s);
    m_linesTable->clear();
    m_linesTable->setColumnCount(2);
    m_linesTable->setHorizontalHeaderLabels({u"Item code"_s, u"Quantity"_s});
    m_linesTable->setRowCount(itemRows);
    for (int row = 0; row < itemRows; ++row) {
        m_linesTable->setItem(row, 0, typedIn());
        m_linesTable->setItem(row, 1, typedIn(true));
    }
    m_linesTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tenderLabel->show();
    m_tenderBox->show();
    m_refundButton->setEnabled(true);
    m_linesTable->setFocus();
    m_linesTable->setCurrentCell(0, 0);
}

void RefundDialog::refundNow()
{
    QWidget* focusBefore = focusWidget();
    // A quantity still being typed counts as typed: its editor, left, hands it to the table,
    // and the focus goes back to the table rather than to the editor that closes.
    if (focusBefore && m_linesTable->isAncestorOf(focusBefore)) {
        focusBefore = m_linesTable;
        m_refundButton->setFocus();
    }
    const auto text = [this](int row, int column) {
        const QTableWidgetItem* cell = m_linesTable->item(row, column);
        return cell ? cell->text().trimmed() : QString();
    };
    sale::Outcome<sale::Refunded> done = Refusal::notDone(QString());
    if (m_withoutReceipt) {
        QList<sale::ItemReturn> items;
        for (int row = 0; row < m_linesTable->rowCount(); ++row) {
            if (!text(row, 0).isEmpty() || !text(row, 1).isEmpty())
                items.append({text(row, 0), text(row, 1)});
        }
        done =
            m_register.refundWithoutReceipt(m_rules, items, m_tenderBox->currentData().toString());
    } else {
        if (!m_sale)
            return;
        sale::RefundRequest request{m_sale->transid, {}};
        for (int row = 0; row < int(m_sale->lines.size()); ++row) {
            if (!text(row, TakeBackColumn).isEmpty())
                request.lines.append({m_sale->lines[row].place, text(row, TakeBackColumn)});
        }
        done = m_register.refund(m_rules, request);
    }
    if (!done) {
        refused(done.refusal(), focusBefore);
        return;
    }
    m_refunded = done.value();
    accept();
}
