#include "catalogue/frmitems.h"

#include "catalogue/frmadd.h"
#include "catalogue/frmchange.h"
#include "catalogue/frmimport.h"
#include "catalogue/itemmodel.h"
#include "sale/catalogue.h"
#include "toolkit/messagebox.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

frmitems::frmitems(QSqlDatabase store, QWidget* parent) : QDialog(parent), m_store(std::move(store))
{
    setObjectName(u"frmitems"_s);
    setWindowTitle(u"Items"_s);
    m_model = new ItemModel(this);

    txtsearch = new QLineEdit(this);
    txtsearch->setObjectName(u"txtsearch"_s);
    txtsearch->setAccessibleName(u"Search"_s);
    txtsearch->setPlaceholderText(u"Search by code or name"_s);
    txtsearch->setClearButtonEnabled(true);

    tblitems = new QTableView(this);
    tblitems->setObjectName(u"tblitems"_s);
    tblitems->setAccessibleName(u"Items"_s);
    tblitems->setModel(m_model);
    tblitems->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblitems->setSelectionMode(QAbstractItemView::SingleSelection);
    tblitems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblitems->verticalHeader()->hide();
    // Every row is as high as the font: no row is measured, however many there are.
    tblitems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblitems->horizontalHeader()->setSectionResizeMode(ItemModel::Name, QHeaderView::Stretch);

    cmdchange = makeButton(this, u"cmdchange"_s, u"&Change..."_s);
    cmdsold = makeButton(this, u"cmdsold"_s, u"&Stop selling"_s);
    cmddelete = makeButton(this, u"cmddelete"_s, u"&Delete"_s);
    cmdnew = makeButton(this, u"cmdnew"_s, u"&New Item..."_s);
    cmdimport = makeButton(this, u"cmdimport"_s, u"&Import..."_s);
    cmdexport = makeButton(this, u"cmdexport"_s, u"E&xport..."_s);
    cmdclose = makeButton(this, u"cmdclose"_s, u"Close"_s);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {cmdchange, cmdsold, cmddelete, cmdnew, cmdimport, cmdexport})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(cmdclose);
    auto* list = new QVBoxLayout;
    list->addWidget(txtsearch);
    list->addWidget(tblitems);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    resize(760, 520);

    connect(txtsearch, &QLineEdit::textChanged, this, &frmitems::txtsearch_Change);
    connect(cmdchange, &QPushButton::clicked, this, &frmitems::cmdchange_Click);
    connect(cmdsold, &QPushButton::clicked, this, &frmitems::cmdsold_Click);
    connect(cmddelete, &QPushButton::clicked, this, &frmitems::cmddelete_Click);
    connect(cmdnew, &QPushButton::clicked, this, &frmitems::cmdnew_Click);
    connect(cmdimport, &QPushButton::clicked, this, &frmitems::cmdimport_Click);
    connect(cmdexport, &QPushButton::clicked, this, &frmitems::cmdexport_Click);
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::accept);
    connect(tblitems, &QTableView::doubleClicked, this, &frmitems::cmdchange_Click);
    connect(tblitems->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmitems::selectionChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &frmitems::selectionChanged);
    // Said after the list has drawn itself, not while it asks for the rows.
    connect(
        m_model, &ItemModel::unreadable, this,
        [this](const QString& message) { MessageBox::error(this, message); },
        Qt::QueuedConnection);
    selectionChanged();
}

frmitems::~frmitems() = default;

bool frmitems::load()
{
    if (const auto refusal = m_model->load(m_store)) {
        MessageBox::error(this, refusal->message);
        return false;
    }
    txtsearch->setFocus();
    return true;
}

std::optional<sale::CatalogueItem> frmitems::selected() const
{
    const QModelIndexList rows = tblitems->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->item(rows.first().row());
}

void frmitems::selectionChanged()
{
    const auto item = selected();
    for (QPushButton* button : {cmdchange, cmdsold, cmddelete})
        button->setEnabled(item.has_value());
    cmdsold->setText(item && !item->sold ? u"&Sell again"_s : u"&Stop selling"_s);
}

std::optional<qint64> frmitems::selectedPlace() const
{
    const QModelIndexList rows = tblitems->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->place(rows.first().row());
}

void frmitems::reload(std::optional<qint64> place)
{
    if (const auto refusal = m_model->load(m_store)) {
        MessageBox::error(this, refusal->message);
        return;
    }
    if (!place)
        return;
    if (const int row = m_model->rowOf(*place); row >= 0)
        tblitems->selectRow(row);
}

void frmitems::txtsearch_Change()
{
    m_model->setFilter(txtsearch->text());
}

void frmitems::cmdchange_Click()
{
    const auto item = selected();
    if (!item)
        return;
    const auto place = selectedPlace();
    frmchange dialog(m_store, item->itemcode, item->itemname, item->price, this);
    if (dialog.exec() == QDialog::Accepted)
        reload(place);
}

void frmitems::cmdsold_Click()
{
    const auto item = selected();
    if (!item)
        return;
    const auto done = sale::setItemSold(m_store, item->itemcode, !item->sold);
    if (!done) {
        MessageBox::error(this, done.refusal().message);
        return;
    }
    reload(selectedPlace());
}

void frmitems::cmddelete_Click()
{
    const auto item = selected();
    if (!item)
        return;
    const auto done = sale::deleteItem(m_store, item->itemcode);
    if (!done) {
        MessageBox::error(this, done.refusal().message);
        return;
    }
    reload(std::nullopt);
}

void frmitems::cmdnew_Click()
{
    frmadd dialog(m_store, this);
    dialog.exec();
    reload(selectedPlace());
}

void frmitems::cmdimport_Click()
{
    const QString path = QFileDialog::getOpenFileName(
        this, u"Import items"_s, {}, u"Catalogue files (*.csv *.txt);;All files (*)"_s);
    if (!path.isEmpty())
        importFile(path);
}

void frmitems::cmdexport_Click()
{
    const QString path = QFileDialog::getSaveFileName(
        this, u"Export items"_s, u"items.csv"_s,
        u"Catalogue files (*.csv);;Spreadsheets, codes kept as text (*.xlsx)"_s);
    if (!path.isEmpty())
        exportFile(path);
}

void frmitems::importFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::error(this, u"%1 cannot be read: %2"_s.arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    const auto plan = sale::planImport(m_store, bytes);
    if (!plan) {
        MessageBox::error(this, plan.refusal().message);
        return;
    }
    frmimport preview(name, plan.value(), this);
    if (preview.exec() != QDialog::Accepted)
        return;
    const bool goodRowsOnly = preview.goodRowsOnly();
    // The refused lines are in their file before the others are in the store, so no line of the
    // file is ever neither imported nor kept.
    QString refusedPath;
    if (goodRowsOnly && !plan->refused.isEmpty()) {
        refusedPath = sale::refusedFilePath(path);
        const QByteArray refused = plan->refusedFile();
        QSaveFile out(refusedPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(refused) != refused.size() ||
            !out.commit()) {
            MessageBox::error(this, u"Nothing was imported: the refused lines could not be "
                                    u"written to %1: %2"_s.arg(refusedPath, out.errorString()));
            return;
        }
    }
    // The store is read again for the import itself, so what another register changed since the
    // preview is not overwritten unseen: the file is taken against the catalogue as it is now.
    const auto imported = sale::importItems(
        m_store, bytes, goodRowsOnly ? sale::ImportRows::GoodOnly : sale::ImportRows::All);
    if (!imported) {
        MessageBox::error(this, imported.refusal().message);
    } else if (!goodRowsOnly && !imported->canImport()) {
        MessageBox::error(this, u"The catalogue changed since the preview and the file cannot be "
                                u"taken now; nothing was imported."_s);
    } else {
        QString done = u"Imported: %1 added, %2 changed."_s.arg(imported->added.size())
                           .arg(imported->changed.size());
        if (!refusedPath.isEmpty()) {
            done += u" The %1 refused lines are in %2."_s.arg(imported->refused.size())
                        .arg(refusedPath);
        }
        MessageBox::information(this, done);
    }
    reload(selectedPlace());
}

void frmitems::exportFile(const QString& path)
{
    // The file dialog has asked before replacing a file; the store itself is refused whatever
    // the answer was.
    const sale::ExportFormat format = path.endsWith(u".xlsx"_s, Qt::CaseInsensitive)
                                          ? sale::ExportFormat::Xlsx
                                          : sale::ExportFormat::Csv;
    const auto written = sale::exportItemsTo(m_store, path, format, true);
    if (!written) {
        MessageBox::error(this, written.refusal().message);
        return;
    }
    MessageBox::information(this, u"Exported %1 items to %2."_s.arg(written.value()).arg(path));
}
