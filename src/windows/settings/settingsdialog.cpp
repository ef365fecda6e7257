#include "settings/settingsdialog.h"

#include "toolkit/messagebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A choice of a few values of a key: each shown by its caption, holding the key's text.
QComboBox* choices(QWidget* parent, const QString& name,
                   std::initializer_list<std::pair<QString, QString>> captionsAndTexts)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto& [caption, text] : captionsAndTexts)
        box->addItem(caption, text);
    return box;
}

// Selects the choice that holds the text. A text that is none of the choices (a value written
// into kel.ini by hand) is shown as it stands, so that OK names it instead of replacing it
// unseen.
void choose(QComboBox* box, const QString& text)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toString().compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->addItem(text, text);
    box->setCurrentIndex(box->count() - 1);
}

QString chosen(const QComboBox* box)
{
    return box->currentData().toString();
}

QPlainTextEdit* linesBox(QWidget* parent, const QString& name, const QStringList& lines)
{
    auto* box = new QPlainTextEdit(lines.join(u'\n'), parent);
    box->setObjectName(name);
    box->setTabChangesFocus(true);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * 4 + 2 * box->frameWidth() + 8);
    return box;
}

// The lines of a header or footer box; blank lines at its end are left out.
QStringList linesOf(const QPlainTextEdit* box)
{
    QStringList lines = box->toPlainText().split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

SettingsDialog::SettingsDialog(const Settings::Texts& texts, const QString& folder, QWidget* parent)
    : QDialog(parent), m_folder(folder), m_result(texts)
{
    setObjectName(u"SettingsDialog"_s);
    setWindowTitle(u"Settings"_s);
    // Made in the order of their rows, which is the order the Tab key goes through them.
    QLabel* printerHint = createPrinterBoxes(texts);
    createPaperBoxes(texts);
    createReceiptBoxes(texts);
    createRegisterBoxes(texts);
    layOut(printerHint);
}

// Where the receipt goes, with a hint of the forms a place takes, and the speed of a serial line.
QLabel* SettingsDialog::createPrinterBoxes(const Settings::Texts& texts)
{
    m_printerBox = new QLineEdit(texts.printer, this);
    m_printerBox->setObjectName(u"printerBox"_s);
    m_printerBox->setMinimumWidth(m_printerBox->fontMetrics().averageCharWidth() * 40);
    auto* hint = new QLabel(u"none, pdf:FOLDER, system: (the default queue), system:QUEUE,\n"
                            "escpos:tcp://HOST:PORT (a network receipt printer),\n"
                            "escpos:DEVICE (/dev/ttyUSB0, /dev/usb/lp0)"_s,
                            this);
    hint->setEnabled(false);

    m_baudBox = new QComboBox(this);
    m_baudBox->setObjectName(u"baudBox"_s);
    for (int speed : Settings::serialSpeeds())
        m_baudBox->addItem(QString::number(speed), QString::number(speed));
    choose(m_baudBox, texts.baud);

    return hint;
}

void SettingsDialog::createPaperBoxes(const Settings::Texts& texts)
{
    m_widthBox = choices(this, u"widthBox"_s, {{u"80 mm"_s, u"80"_s}, {u"58 mm"_s, u"58"_s}});
    choose(m_widthBox, texts.width);

    // The figures printers sold for 80 and 58 mm paper come with; the printer's manual says.
    m_columnsBox = choices(this, u"columnsBox"_s,
                           {{u"As the paper (48 at 80 mm, 32 at 58 mm)"_s, u"auto"_s},
                            {u"32"_s, u"32"_s},
                            {u"42"_s, u"42"_s},
                            {u"48"_s, u"48"_s},
                            {u"56"_s, u"56"_s},
                            {u"64"_s, u"64"_s}});
    choose(m_columnsBox, texts.columns);
    m_dotsBox = choices(this, u"dotsBox"_s,
                        {{u"As the paper (576 at 80 mm, 384 at 58 mm)"_s, u"auto"_s},
                         {u"384"_s, u"384"_s},
                         {u"512"_s, u"512"_s},
                         {u"576"_s, u"576"_s},
                         {u"640"_s, u"640"_s}});
    choose(m_dotsBox, texts.dots);
}

// What the receipt says around its lines, and how it is printed.
void SettingsDialog::createReceiptBoxes(const Settings::Texts& texts)
{
    m_headerBox = linesBox(this, u"headerBox"_s, texts.header);
    m_footerBox = linesBox(this, u"footerBox"_s, texts.footer);

    m_copiesBox = new QComboBox(this);
    m_copiesBox->setObjectName(u"copiesBox"_s);
    for (int copies = 1; copies <= Settings::mostCopies; ++copies)
        m_copiesBox->addItem(QString::number(copies), QString::number(copies));
    choose(m_copiesBox, texts.copies);

    m_imageBox = choices(this, u"imageBox"_s,
                         {{u"Text (a character the printer lacks prints as ?)"_s, u"no"_s},
                          {u"Always as a picture"_s, u"yes"_s},
                          {u"As a picture when the printer lacks a character"_s, u"auto"_s}});
    choose(m_imageBox, texts.image);

    m_codePageBox = choices(this, u"codePageBox"_s,
                            {{u"PC437 (USA, standard Europe)"_s, u"pc437"_s},
                             {u"PC858 (Western Europe, with the euro sign)"_s, u"pc858"_s}});
    choose(m_codePageBox, texts.codepage);

    m_statusBox = choices(this, u"statusBox"_s,
                          {{u"Ask before and after each receipt"_s, u"yes"_s},
                           {u"Send without asking (a printer that never answers)"_s, u"no"_s}});
    choose(m_statusBox, texts.status);
}

// The drawer and the register's own rules for the quantity box.
void SettingsDialog::createRegisterBoxes(const Settings::Texts& texts)
{
    m_kickBox = choices(this, u"kickBox"_s,
                        {{u"None"_s, u"none"_s},
                         {u"Pulse on pin 2"_s, u"pin2"_s},
                         {u"Pulse on pin 5"_s, u"pin5"_s}});
    choose(m_kickBox, texts.kick);

    m_quantityLimitBox = new QLineEdit(texts.quantityLimit, this);
    m_quantityLimitBox->setObjectName(u"quantityLimitBox"_s);
    m_defaultQuantityBox = choices(this, u"defaultQuantityBox"_s,
                                   {{u"Asks for a quantity"_s, u"0"_s}, {u"Posts one"_s, u"1"_s}});
    choose(m_defaultQuantityBox, texts.defaultQuantity);
}

void SettingsDialog::layOut(QLabel* printerHint)
{
    auto* form = new QFormLayout;
    const auto row = [form](const QString& label, QWidget* field) {
        form->addRow(label, field);
        field->setAccessibleName(QString(label).remove(u'&').remove(u':'));
    };
    row(u"&Printer:"_s, m_printerBox);
    form->addRow(QString(), printerHint);
    row(u"Serial &speed (baud):"_s, m_baudBox);
    row(u"Paper &width:"_s, m_widthBox);
    row(u"Characters a &line:"_s, m_columnsBox);
    row(u"Dots a l&ine:"_s, m_dotsBox);
    row(u"&Header lines:"_s, m_headerBox);
    row(u"&Footer lines:"_s, m_footerBox);
    row(u"&Copies:"_s, m_copiesBox);
    row(u"Print &as:"_s, m_imageBox);
    row(u"C&ode page:"_s, m_codePageBox);
    row(u"Printer s&tatus:"_s, m_statusBox);
    row(u"Cash &drawer:"_s, m_kickBox);
    row(u"&Quantity asked above:"_s, m_quantityLimitBox);
    row(u"&Enter in an empty quantity:"_s, m_defaultQuantityBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(u"buttons"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

Settings::Texts SettingsDialog::texts() const
{
    Settings::Texts texts;
    texts.printer = m_printerBox->text().trimmed();
    texts.baud = chosen(m_baudBox);
    texts.width = chosen(m_widthBox);
    texts.header = linesOf(m_headerBox);
    texts.footer = linesOf(m_footerBox);
    texts.copies = chosen(m_copiesBox);
    texts.image = chosen(m_imageBox);
    texts.codepage = chosen(m_codePageBox);
    texts.kick = chosen(m_kickBox);
    texts.columns = chosen(m_columnsBox);
    texts.dots = chosen(m_dotsBox);
    texts.status = chosen(m_statusBox);
    texts.quantityLimit = m_quantityLimitBox->text().trimmed();
    texts.defaultQuantity = chosen(m_defaultQuantityBox);
    return texts;
}

void SettingsDialog::accept()
{
    const Settings::Texts entered = texts();
    const Settings::Checked checked = Settings::check(entered, m_folder);
    const QStringList problems = checked.problems + Settings::placeProblems(entered, checked);
    if (!problems.isEmpty()) {
        MessageBox::error(this, u"These settings cannot be used:\n"_s + problems.join(u'\n'));
        return;
    }
    m_result = entered;
    QDialog::accept();
}
