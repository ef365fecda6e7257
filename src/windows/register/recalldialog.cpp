#include "register/recalldialog.h"

#include "toolkit/messagebox.h"
#include "values/conversions.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RecallDialog::RecallDialog(sale::Register shop, const QList<sale::ParkedSale>& parked,
                           QWidget* parent)
    : QDialog(parent), m_register(std::move(shop))
{
    setObjectName(u"RecallDialog"_s);
    setWindowTitle(u"Recall a parked sale"_s);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"parkedList"_s);
    m_list->setAccessibleName(u"Parked sales"_s);
    m_list->setHeaderLabels({u"Sale"_s, u"Parked"_s, u"Lines"_s, u"Total"_s});
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(360);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QDialogButtonBox::Ok);
    m_okButton->setObjectName(u"okButton"_s);
    m_okButton->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"cancelButton"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    // Enter in the list goes to the default button, OK; a double click recalls too.
    connect(m_okButton, &QPushButton::clicked, this, &RecallDialog::recall);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &RecallDialog::recall);
    fill(parked);
    m_list->setFocus();
}

RecallDialog::~RecallDialog() = default;

void RecallDialog::fill(const QList<sale::ParkedSale>& parked)
{
    m_list->clear();
    for (const sale::ParkedSale& sale : parked) {
        const QDateTime local = sale.parkedAt.toLocalTime();
        auto* row = new QTreeWidgetItem(
            m_list,
            {sale.transid,
             conversions::dateText(local.date()) + u' ' + conversions::timeText(local.time()),
             QString::number(sale.lines), conversions::amountFormat(sale.total.toText())});
        row->setTextAlignment(2, Qt::AlignRight);
        row->setTextAlignment(3, Qt::AlignRight);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_okButton->setEnabled(m_list->topLevelItemCount() > 0);
}

void RecallDialog::recall()
{
    const QTreeWidgetItem* chosen = m_list->currentItem();
    if (!chosen)
        return;
    const auto recalled = m_register.recallSale(chosen->text(0));
    if (!recalled) {
        MessageBox::error(this, recalled.refusal().message);
        // What another till did meanwhile shows in the list read again.
        if (const auto parked = m_register.parkedSales())
            fill(*parked);
        return;
    }
    m_recalled = recalled.value();
    accept();
}
