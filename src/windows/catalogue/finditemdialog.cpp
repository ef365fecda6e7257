#include "catalogue/finditemdialog.h"

#include "catalogue/itemmodel.h"
#include "toolkit/messagebox.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FindItemDialog::FindItemDialog(sale::Items items, QWidget* parent)
    : QDialog(parent), m_items(std::move(items))
{
    setObjectName(u"FindItemDialog"_s);
    setWindowTitle(u"Find item"_s);
    m_model = new ItemModel(this);

    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(u"nameBox"_s);
    m_nameBox->setAccessibleName(u"Name or code"_s);
    m_nameBox->setPlaceholderText(u"Part of a name or code"_s);
    m_nameBox->installEventFilter(this);

    m_itemList = new QTableView(this);
    m_itemList->setObjectName(u"itemList"_s);
    m_itemList->setAccessibleName(u"Items found"_s);
    m_itemList->setModel(m_model);
    m_itemList->setColumnHidden(ItemModel::Sold, true);
    m_itemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_itemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemList->verticalHeader()->hide();
    m_itemList->horizontalHeader()->setSectionResizeMode(ItemModel::Name, QHeaderView::Stretch);
    // Every row is as high as the font: no row is measured, however many there are.
    m_itemList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_itemList->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_nameBox);
    layout->addWidget(m_itemList);
    layout->addWidget(buttons);
    resize(520, 380);

    connect(m_nameBox, &QLineEdit::textChanged, this, &FindItemDialog::nameChanged);
    connect(m_itemList, &QTableView::doubleClicked, this, &FindItemDialog::take);
    connect(buttons, &QDialogButtonBox::accepted, this, &FindItemDialog::take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(
        m_model, &ItemModel::unreadable, this,
        [this](const QString& message) { MessageBox::error(this, message); }, Qt::QueuedConnection);
    // The first item found is the one Enter takes until another is picked.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_itemList->selectRow(0);
    });
}

FindItemDialog::~FindItemDialog() = default;

bool FindItemDialog::load()
{
    if (const auto refusal = m_model->load(m_items)) {
        MessageBox::error(this, refusal->message);
        return false;
    }
    m_model->setFilter(m_nameBox->text(), true);
    if (m_model->rowCount() > 0)
        m_itemList->selectRow(0);
    m_nameBox->setFocus();
    return true;
}

void FindItemDialog::nameChanged()
{
    m_model->setFilter(m_nameBox->text(), true);
}

void FindItemDialog::take()
{
    const QModelIndexList rows = m_itemList->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        MessageBox::error(this, u"No item is found by this name."_s);
        return;
    }
    const auto item = m_model->item(rows.first().row());
    if (!item) {
        MessageBox::error(this, u"No item is found by this name."_s);
        return;
    }
    m_chosenCode = item->itemcode;
    accept();
}

bool FindItemDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        take();
        return true;
    }
    // The arrows move through the list while the cashier goes on typing in the box.
    if (watched == m_nameBox && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
                                 key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
        QCoreApplication::sendEvent(m_itemList, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
