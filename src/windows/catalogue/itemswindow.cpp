#include "catalogue/itemswindow.h"

#include "catalogue/frmadd.h"
#include "catalogue/importdialog.h"
#include "catalogue/itemchangedialog.h"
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

ItemsWindow::ItemsWindow(sale::Items items, QWidget* parent)
    : QDialog(parent), m_items(std::move(items))
{
    setObjectName(u"ItemsWindow"_s);
    setWindowTitle(u"Items"_s);
    m_model = new ItemModel(this);

    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(u"searchBox"_s);
    m_searchBox->setAccessibleName(u"Search"_s);
    m_searchBox->setPlaceholderText(u"Search by code or name"_s);
    m_searchBox->setClearButtonEnabled(true);

    m_itemTable = new QTableView(this);
    m_itemTable->setObjectName(u"itemTable"_s);
    m_itemTable->setAccessibleName(u"Items"_s);
    m_itemTable->setModel(m_model);
    m_itemTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_itemTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemTable->verticalHeader()->hide();
    // Every row is as high as the font: no row is measured, however many there are.
    m_itemTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_itemTable->horizontalHeader()->setSectionResizeMode(ItemModel::Name, QHeaderView::Stretch);

    m_changeButton = makeButton(this, u"changeButton"_s, u"&Change..."_s);
    m_soldButton = makeButton(this, u"soldButton"_s, u"&Stop selling"_s);
    m_deleteButton = makeButton(this, u"deleteButton"_s, u"&Delete"_s);
    m_newButton = makeButton(this, u"newButton"_s, u"&New Item..."_s);
    m_importButton = makeButton(this, u"importButton"_s, u"&Import..."_s);
    m_exportButton = makeButton(this, u"exportButton"_s, u"E&xport..."_s);
    m_closeButton = makeButton(this, u"closeButton"_s, u"Close"_s);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_changeButton, m_soldButton, m_deleteButton, m_newButton,
                                m_importButton, m_exportButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    auto* list = new QVBoxLayout;
    list->addWidget(m_searchBox);
    list->addWidget(m_itemTable);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    resize(760, 520);

    connect(m_searchBox, &QLineEdit::textChanged, this, &ItemsWindow::searchChanged);
    connect(m_changeButton, &QPushButton::clicked, this, &ItemsWindow::changeItem);
    connect(m_soldButton, &QPushButton::clicked, this, &ItemsWindow::toggleSold);
    connect(m_deleteButton, &QPushButton::clicked, this, &ItemsWindow::deleteItem);
    connect(m_newButton, &QPushButton::clicked, this, &ItemsWindow::addItem);
    connect(m_importButton, &QPushButton::clicked, this, &ItemsWindow::chooseImportFile);
    connect(m_exportButton, &QPushButton::clicked, this, &ItemsWindow::chooseExportFile);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_itemTable, &QTableView::doubleClicked, this, &ItemsWindow::changeItem);
    connect(m_itemTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ItemsWindow::selectionChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ItemsWindow::selectionChanged);
    // Said after the list has drawn itself, not while it asks for the rows.
    connect(
        m_model, &ItemModel::unreadable, this,
        [this](const QString& message) { MessageBox::error(this, message); }, Qt::QueuedConnection);
    selectionChanged();
}

ItemsWindow::~ItemsWindow() = default;

bool ItemsWindow::load()
{
    if (const auto refusal = m_model->load(m_items)) {
        MessageBox::error(this, refusal->message);
        return false;
    }
    m_searchBox->setFocus();
    return true;
}

std::optional<sale::CatalogueItem> ItemsWindow::selected() const
{
    const QModelIndexList rows = m_itemTable->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->item(rows.first().row());
}

void ItemsWindow::selectionChanged()
{
    const auto item = selected();
    for (QPushButton* button : {m_changeButton, m_soldButton, m_deleteButton})
        button->setEnabled(item.has_value());
    m_soldButton->setText(item && !item->sold ? u"&Sell again"_s : u"&Stop selling"_s);
}

std::optional<qint64> ItemsWindow::selectedPlace() const
{
    const QModelIndexList rows = m_itemTable->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->place(rows.first().row());
}

void ItemsWindow::reload(std::optional<qint64> place)
{
    if (const auto refusal = m_model->load(m_items)) {
        MessageBox::error(this, refusal->message);
        return;
    }
    if (!place)
        return;
    if (const int row = m_model->rowOf(*place); row >= 0)
        m_itemTable->selectRow(row);
}

void ItemsWindow::searchChanged()
{
    m_model->setFilter(m_searchBox->text());
}

void ItemsWindow::changeItem()
{
    const auto item = selected();
    if (!item)
        return;
    const auto place = selectedPlace();
    ItemChangeDialog dialog(m_items, item->itemcode, item->itemname, item->price, this);
    if (dialog.exec() == QDialog::Accepted)
        reload(place);
}

void ItemsWindow::toggleSold()
{
    const auto item = selected();
    if (!item)
        return;
    const auto done = m_items.setSold(item->itemcode, !item->sold);
    if (!done) {
        MessageBox::error(this, done.refusal().message);
        return;
    }
    reload(selectedPlace());
}

void ItemsWindow::deleteItem()
{
    const auto item = selected();
    if (!item)
        return;
    const auto done = m_items.remove(item->itemcode);
    if (!done) {
        MessageBox::error(this, done.refusal().message);
        return;
    }
    reload(std::nullopt);
}

void ItemsWindow::addItem()
{
    frmadd dialog(m_items, this);
    dialog.exec();
    reload(selectedPlace());
}

void ItemsWindow::chooseImportFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, u"Import items"_s, {}, u"Catalogue files (*.csv *.txt);;All files (*)"_s);
    if (!path.isEmpty())
        importFile(path);
}

void ItemsWindow::chooseExportFile()
{
    const QString path = QFileDialog::getSaveFileName(
        this, u"Export items"_s, u"items.csv"_s,
        u"Catalogue files (*.csv);;Spreadsheets, codes kept as text (*.xlsx)"_s);
    if (!path.isEmpty())
        exportFile(path);
}

void ItemsWindow::importFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::error(this, u"%1 cannot be read: %2"_s.arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    const auto plan = m_items.planImport(bytes);
    if (!plan) {
        MessageBox::error(this, plan.refusal().message);
        return;
    }
    ImportDialog preview(name, plan.value(), this);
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
    const auto imported =
        m_items.import(bytes, goodRowsOnly ? sale::ImportRows::GoodOnly : sale::ImportRows::All);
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

void ItemsWindow::exportFile(const QString& path)
{
    // The file dialog has asked before replacing a file; the store itself is refused whatever
    // the answer was.
    const sale::ExportFormat format = path.endsWith(u".xlsx"_s, Qt::CaseInsensitive)
                                          ? sale::ExportFormat::Xlsx
                                          : sale::ExportFormat::Csv;
    const auto written = m_items.exportTo(path, format, true);
    if (!written) {
        MessageBox::error(this, written.refusal().message);
        return;
    }
    MessageBox::information(this, u"Exported %1 items to %2."_s.arg(written.value()).arg(path));
}
