#include "catalogue/frmfind.h"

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

frmfind::frmfind(QSqlDatabase store, QWidget* parent) : QDialog(parent), m_store(std::move(store))
{
    setObjectName(u"frmfind"_s);
    setWindowTitle(u"Find item"_s);
    m_model = new ItemModel(this);

    txtname = new QLineEdit(this);
    txtname->setObjectName(u"txtname"_s);
    txtname->setAccessibleName(u"Name or code"_s);
    txtname->setPlaceholderText(u"Part of a name or code"_s);
    txtname->installEventFilter(this);

    lstitems = new QTableView(this);
    lstitems->setObjectName(u"lstitems"_s);
    lstitems->setAccessibleName(u"Items found"_s);
    lstitems->setModel(m_model);
    lstitems->setColumnHidden(ItemModel::Sold, true);
    lstitems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstitems->setSelectionMode(QAbstractItemView::SingleSelection);
    lstitems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstitems->verticalHeader()->hide();
    lstitems->horizontalHeader()->setSectionResizeMode(ItemModel::Name, QHeaderView::Stretch);
    // Every row is as high as the font: no row is measured, however many there are.
    lstitems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstitems->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtname);
    layout->addWidget(lstitems);
    layout->addWidget(buttons);
    resize(520, 380);

    connect(txtname, &QLineEdit::textChanged, this, &frmfind::txtname_Change);
    connect(lstitems, &QTableView::doubleClicked, this, &frmfind::take);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmfind::take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(
        m_model, &ItemModel::unreadable, this,
        [this](const QString& message) { MessageBox::error(this, message); },
        Qt::QueuedConnection);
    // The first item found is the one Enter takes until another is picked.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            lstitems->selectRow(0);
    });
}

frmfind::~frmfind() = default;

bool frmfind::load()
{
    if (const auto refusal = m_model->load(m_store)) {
        MessageBox::error(this, refusal->message);
        return false;
    }
    m_model->setFilter(txtname->text(), true);
    if (m_model->rowCount() > 0)
        lstitems->selectRow(0);
    txtname->setFocus();
    return true;
}

void frmfind::txtname_Change()
{
    m_model->setFilter(txtname->text(), true);
}

void frmfind::take()
{
    const QModelIndexList rows = lstitems->selectionModel()->selectedRows();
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

bool frmfind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        take();
        return true;
    }
    // The arrows move through the list while the cashier goes on typing in the box.
    if (watched == txtname && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
                               key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
        QCoreApplication::sendEvent(lstitems, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
