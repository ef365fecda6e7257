#include "values/settings.h"

#include "values/inivalue.h"
#include "values/printerdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;
using IniValue::scalarText;

namespace Settings {
namespace {

const QString printerKey = u"receipt/printer"_s;
const QString baudKey = u"receipt/baud"_s;
const QString widthKey = u"receipt/width"_s;
const QString headerKey = u"receipt/header"_s;
const QString footerKey = u"receipt/footer"_s;
const QString copiesKey = u"receipt/copies"_s;
const QString imageKey = u"receipt/image"_s;
const QString codepageKey = u"receipt/codepage"_s;
const QString kickKey = u"drawer/kick"_s;
const QString columnsKey = u"receipt/columns"_s;
const QString dotsKey = u"receipt/dots"_s;
const QString statusKey = u"receipt/status"_s;

// Receipt printers print 8 dots a millimetre; fewer than 8 dots a character cannot be read.
constexpr int dotsPerMillimetre = 8;
constexpr int fewestDotsPerColumn = 8;
const QString quantityLimitKey = u"register/quantity_limit"_s;
const QString defaultQuantityKey = u"register/default_quantity"_s;

// The port receipt printers listen on, as a rule.
constexpr int rawPrintingPort = 9100;

// A key as the file shows it: "[receipt] width".
QString shownKey(const QString& key)
{
    const qsizetype slash = key.indexOf(u'/');
    return u"[%1] %2"_s.arg(key.left(slash), key.mid(slash + 1));
}

QString problem(const QString& key, const QString& text, const QString& rule)
{
    return u"%1=%2: %3."_s.arg(shownKey(key), text, rule);
}

// A header or footer: a list of lines, one line, or none when the key is empty.
QStringList linesText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    const QString line = value.toString();
    return line.isEmpty() ? QStringList() : QStringList{line};
}

QVariant linesValue(const QStringList& lines)
{
    if (lines.isEmpty())
        return QString();
    if (lines.size() == 1)
        return lines.first();
    return lines;
}

QString placeIn(const QString& folder, const QString& path)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

struct PrinterCheck
{
    Printer printer;
    QString problem;
};

PrinterCheck checkPrinter(const QString& text, const QString& folder)
{
    const QString rule =
        u"write none, pdf:FOLDER, system:QUEUE, escpos:tcp://HOST:PORT or escpos:DEVICE"_s;
    const auto refused = [&](const QString& why) {
        return PrinterCheck{{}, problem(printerKey, text, why)};
    };
    const QString trimmed = text.trimmed();
    const auto startsWith = [&](QStringView prefix) {
        return trimmed.startsWith(prefix, Qt::CaseInsensitive);
    };
    if (trimmed.isEmpty() || trimmed.compare(u"none"_s, Qt::CaseInsensitive) == 0)
        return {};
    if (startsWith(u"pdf:")) {
        const QString folderText = trimmed.mid(4).trimmed();
        if (folderText.isEmpty())
            return refused(
                u"name the folder the PDF files go into, as in pdf:/home/shop/receipts"_s);
        return {{Printer::Output::Pdf, placeIn(folder, folderText), 0}, {}};
    }
    if (trimmed.compare(u"system"_s, Qt::CaseInsensitive) == 0)
        return {{Printer::Output::SystemQueue, {}, 0}, {}};
    if (startsWith(u"system:"))
        return {{Printer::Output::SystemQueue, trimmed.mid(7).trimmed(), 0}, {}};
    if (!startsWith(u"escpos:"))
        return refused(rule);

    const QString place = trimmed.mid(7).trimmed();
    if (place.startsWith(u"tcp:"_s, Qt::CaseInsensitive)) {
        const QUrl url(place, QUrl::StrictMode);
        const bool plain = url.isValid() && url.scheme().compare(u"tcp"_s) == 0 &&
                           !url.host().isEmpty() && url.userInfo().isEmpty() &&
                           (url.path().isEmpty() || url.path() == u"/"_s) && !url.hasQuery() &&
                           !url.hasFragment();
        if (!plain || url.port(rawPrintingPort) < 1)
            return refused(u"a network receipt printer is written escpos:tcp://HOST:PORT, as in "
                           "escpos:tcp://192.168.1.50:9100"_s);
        return {{Printer::Output::Network, url.host(), quint16(url.port(rawPrintingPort))}, {}};
    }
    // Any other address of the network is no device.
    if (place.isEmpty() || place.contains(u"://"_s))
        return refused(u"name the receipt printer's serial port or device, as in "
                       "escpos:/dev/ttyUSB0 or escpos:/dev/usb/lp0"_s);
    return {{Printer::Output::Device, placeIn(folder, place), 0}, {}};
}

// A whole number as text, or nothing.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// "auto" (or nothing): the paper's own figure.
bool isAuto(const QString& text)
{
    return text.trimmed().isEmpty() || text.trimmed().compare(u"auto"_s, Qt::CaseInsensitive) == 0;
}

// One of the named choices, whatever its case, or nothing.
template <typename Choice>
std::optional<Choice> choiceOf(const QString& text,
                               std::initializer_list<std::pair<QStringView, Choice>> choices)
{
    for (const auto& [name, choice] : choices) {
        if (text.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return choice;
    }
    return std::nullopt;
}

} // namespace

QString pathBeside(const QString& storePath)
{
    // Beside the store file itself: a store reached through a link, as the installed register
    // reaches its own, keeps its settings in its own folder, where the register may write.
    const QString store = QFileInfo(storePath).canonicalFilePath();
    return QFileInfo(store.isEmpty() ? storePath : store).dir().filePath(u"kel.ini"_s);
}

namespace {

// The settings file ends a value at a ";", where a comment begins, so that
// "url=postgresql://kel@host/shop;port=1" would read as the address without the setting: the URL
// as written up to the first blank, when a ";" is part of it, so that such a setting is seen
// and refused rather than dropped. Empty when the URL holds none (or is quoted, where the
// settings file keeps the ";").
QString urlWithSemicolon(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString section;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (section != u"store"_s || equals < 0 || line.left(equals).trimmed() != u"url"_s)
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        const QString written = value.section(QRegularExpression(u"\\s"_s), 0, 0);
        return !value.startsWith(u'"') && written.contains(u';') ? written : QString();
    }
    return {};
}

} // namespace

StorePlace storePlace(const QString& path)
{
    StorePlace place;
    if (QFileInfo(path).isFile()) {
        const QSettings file(path, QSettings::IniFormat);
        place.url = scalarText(file.value(u"store/url"_s)).trimmed();
        if (const QString written = urlWithSemicolon(path); !written.isEmpty())
            place.url = written;
        place.tillName = scalarText(file.value(u"till/name"_s)).trimmed();
    }
    if (place.tillName.isEmpty())
        place.tillName = QSysInfo::machineHostName();
    return place;
}

Texts defaults()
{
    Texts texts;
    texts.printer = u"none"_s;
    texts.baud = u"9600"_s;
    texts.width = u"80"_s;
    // The receipt list's own banner and the register's thanks.
    texts.header = {u"KEL System"_s, u"Access and Orvik"_s};
    texts.footer = {u"Thank you"_s};
    texts.copies = u"1"_s;
    texts.image = u"no"_s;
    texts.codepage = u"pc437"_s;
    texts.kick = u"none"_s;
    texts.columns = u"auto"_s;
    texts.dots = u"auto"_s;
    texts.status = u"yes"_s;
    texts.quantityLimit = u"999"_s;
    texts.defaultQuantity = u"0"_s;
    return texts;
}

Read read(const QString& path)
{
    Read result{defaults(), {}};
    if (!QFileInfo::exists(path)) {
        if (const kel::Outcome<kel::Done> written = write(path, result.texts); !written)
            result.error = written.refusal().message;
        return result;
    }
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        result.error =
            u"The settings file %1 cannot be read."_s.arg(QDir::toNativeSeparators(path));
        return result;
    }
    const auto scalar = [&file](const QString& key, QString& into) {
        if (const QVariant value = file.value(key); value.isValid())
            into = scalarText(value);
    };
    const auto lines = [&file](const QString& key, QStringList& into) {
        if (const QVariant value = file.value(key); value.isValid())
            into = linesText(value);
    };
    Texts& texts = result.texts;
    scalar(printerKey, texts.printer);
    scalar(baudKey, texts.baud);
    scalar(widthKey, texts.width);
    lines(headerKey, texts.header);
    lines(footerKey, texts.footer);
    scalar(copiesKey, texts.copies);
    scalar(imageKey, texts.image);
    scalar(codepageKey, texts.codepage);
    scalar(kickKey, texts.kick);
    scalar(columnsKey, texts.columns);
    scalar(dotsKey, texts.dots);
    scalar(statusKey, texts.status);
    scalar(quantityLimitKey, texts.quantityLimit);
    scalar(defaultQuantityKey, texts.defaultQuantity);
    return result;
}

kel::Outcome<kel::Done> write(const QString& path, const Texts& texts)
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue(printerKey, texts.printer);
    file.setValue(baudKey, texts.baud);
    file.setValue(widthKey, texts.width);
    file.setValue(headerKey, linesValue(texts.header));
    file.setValue(footerKey, linesValue(texts.footer));
    file.setValue(copiesKey, texts.copies);
    file.setValue(imageKey, texts.image);
    file.setValue(codepageKey, texts.codepage);
    file.setValue(columnsKey, texts.columns);
    file.setValue(dotsKey, texts.dots);
    file.setValue(statusKey, texts.status);
    file.setValue(kickKey, texts.kick);
    file.setValue(quantityLimitKey, texts.quantityLimit);
    file.setValue(defaultQuantityKey, texts.defaultQuantity);
    file.sync();
    if (file.status() != QSettings::NoError)
        return kel::Refusal::notDone(
            u"The settings file %1 could not be written: the register may not write into "
            "its folder, or the disk is full."_s.arg(QDir::toNativeSeparators(path)));
    return kel::Done{};
}

std::optional<PaperFigures> paperFigures(int millimetres)
{
    switch (millimetres) {
    case 80:
        return PaperFigures{48, 576};
    case 58:
        return PaperFigures{32, 384};
    default:
        return std::nullopt;
    }
}

QStringList placeProblems(const Texts& texts, const Checked& checked)
{
    const Printer& printer = checked.values.printer;
    const QString shown = QDir::toNativeSeparators(printer.place);
    if (printer.output == Printer::Output::Pdf) {
        const QFileInfo folder(printer.place);
        if (!folder.exists())
            return {problem(
                printerKey, texts.printer,
                u"the folder %1 is not there; make it first, or name one that is"_s.arg(shown))};
        if (!folder.isDir())
            return {problem(printerKey, texts.printer, u"%1 is no folder"_s.arg(shown))};
        return {};
    }
    if (printer.output == Printer::Output::Device) {
        if (const QString refused = PrinterDevice::refusalOf(printer.place); !refused.isEmpty())
            return {problem(printerKey, texts.printer, shown + u' ' + refused)};
    }
    return {};
}

QList<int> serialSpeeds()
{
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

namespace {

// The paper and what one line of it holds.
void checkPaper(const Texts& texts, Values& values, QStringList& problems)
{
    // The paper widths the receipt layout knows.
    if (const auto width = wholeNumber(texts.width); width && paperFigures(*width))
        values.width = *width;
    else
        problems << problem(widthKey, texts.width, u"receipt paper is 80 or 58 mm wide"_s);

    // Many printers sold for 80 mm paper print narrower than its standard 48 characters and 576
    // dots (42 and 512 as a rule); their manual gives the figures.
    const PaperFigures paper = paperFigures(values.width).value_or(PaperFigures{});
    int columns = paper.columns;
    if (!isAuto(texts.columns)) {
        if (const auto number = wholeNumber(texts.columns);
            number && *number >= fewestColumns && *number <= mostColumns) {
            values.columns = columns = *number;
        } else {
            problems << problem(columnsKey, texts.columns,
                                u"write auto (%1 characters a line on %2 mm paper) or the "
                                "characters a line from %3 to %4"_s.arg(paper.columns)
                                    .arg(values.width)
                                    .arg(fewestColumns)
                                    .arg(mostColumns));
        }
    }
    if (!isAuto(texts.dots)) {
        const int most = values.width * dotsPerMillimetre;
        const int fewest = columns * fewestDotsPerColumn;
        if (const auto number = wholeNumber(texts.dots);
            number && *number >= fewest && *number <= most) {
            values.dots = *number;
        } else {
            problems << problem(dotsKey, texts.dots,
                                u"write auto (%1 dots a line on %2 mm paper) or the dots a line "
                                "from %3 (8 a character) to %4 (8 a millimetre of the "
                                "paper)"_s.arg(paper.dots)
                                    .arg(values.width)
                                    .arg(fewest)
                                    .arg(most));
        }
    }
}

// How the receipt is printed: its copies, a picture or text, the code page, the status asked.
void checkPrinting(const Texts& texts, Values& values, QStringList& problems)
{
    if (const auto copies = wholeNumber(texts.copies);
        copies && *copies >= 1 && *copies <= mostCopies)
        values.copies = *copies;
    else
        problems << problem(copiesKey, texts.copies,
                            u"a receipt is printed in 1 to %1 copies"_s.arg(mostCopies));

    if (const auto image = choiceOf<Image>(
            texts.image, {{u"no", Image::No}, {u"yes", Image::Yes}, {u"auto", Image::Auto}}))
        values.image = *image;
    else
        problems << problem(imageKey, texts.image,
                            u"write no (text), yes (always a picture) or auto (a picture when "
                            "the code page lacks a character)"_s);

    if (const auto page = choiceOf<CodePage>(
            texts.codepage, {{u"pc437", CodePage::Pc437}, {u"pc858", CodePage::Pc858}}))
        values.codePage = *page;
    else
        problems << problem(codepageKey, texts.codepage, u"write pc437 or pc858"_s);

    if (const auto ask = choiceOf<bool>(texts.status, {{u"yes", true}, {u"no", false}}))
        values.askStatus = *ask;
    else
        problems << problem(statusKey, texts.status,
                            u"write yes (ask the receipt printer for its status) or no (send "
                            "without asking)"_s);
}

// The drawer, which opens only through a receipt printer that can open it.
void checkDrawer(const Texts& texts, bool printerProblem, Values& values, QStringList& problems)
{
    if (const auto kick = choiceOf<Kick>(
            texts.kick, {{u"none", Kick::None}, {u"pin2", Kick::Pin2}, {u"pin5", Kick::Pin5}})) {
        values.kick = *kick;
        // The drawer hangs on the receipt printer's drawer port; nothing else can open it. A
        // print queue may be a raw one to such a printer, which is known only when it prints.
        if (values.kick != Kick::None && !printerProblem && !values.printer.isEscPos() &&
            values.printer.output != Printer::Output::SystemQueue) {
            problems << problem(kickKey, texts.kick,
                                u"the cash drawer opens through an escpos: receipt printer or a "
                                "raw print queue to one, and [receipt] printer names none"_s);
            values.kick = Kick::None;
        }
    } else {
        problems << problem(kickKey, texts.kick, u"write none, pin2 or pin5"_s);
    }
}

// The register's own rules for the quantity box.
void checkQuantities(const Texts& texts, Values& values, QStringList& problems)
{
    if (const auto limit = wholeNumber(texts.quantityLimit); limit && *limit >= 1)
        values.quantityLimit = *limit;
    else
        problems << problem(quantityLimitKey, texts.quantityLimit,
                            u"the largest quantity posted without asking is a whole number of 1 "
                            "or more"_s);

    if (const auto one = wholeNumber(texts.defaultQuantity); one && (*one == 0 || *one == 1))
        values.emptyQuantityPostsOne = *one == 1;
    else
        problems << problem(defaultQuantityKey, texts.defaultQuantity,
                            u"write 0 (Enter in an empty quantity box asks for a quantity) or 1 "
                            "(it posts one)"_s);
}

} // namespace

Checked check(const Texts& texts, const QString& folder)
{
    Checked result;
    Values& values = result.values;
    QStringList& problems = result.problems;

    const PrinterCheck printer = checkPrinter(texts.printer, folder);
    values.printer = printer.printer;
    result.printerNamed = !texts.printer.trimmed().isEmpty() &&
                          texts.printer.trimmed().compare(u"none"_s, Qt::CaseInsensitive) != 0;
    if (!printer.problem.isEmpty())
        problems << printer.problem;

    if (const auto baud = wholeNumber(texts.baud); baud && serialSpeeds().contains(*baud)) {
        values.baud = *baud;
    } else {
        QStringList speeds;
        for (int speed : serialSpeeds())
            speeds << QString::number(speed);
        problems << problem(baudKey, texts.baud,
                            u"a serial receipt printer runs at one of "_s + speeds.join(u", "_s) +
                                u" baud"_s);
    }

    checkPaper(texts, values, problems);
    values.header = texts.header;
    values.footer = texts.footer;
    checkPrinting(texts, values, problems);
    checkDrawer(texts, !printer.problem.isEmpty(), values, problems);
    checkQuantities(texts, values, problems);
    return result;
}

} // namespace Settings
