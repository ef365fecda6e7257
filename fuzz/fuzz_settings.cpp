// The settings file kel.ini, as a shop's administrator edits it by hand: any bytes at all, read
// as the register reads it on start and before each receipt. Every value the register goes on
// with is one it can use, the file's own or the default; and what the Settings dialog writes
// back reads as what it was shown.

#include "fuzzinput.h"
#include "values/settings.h"
#include "values/tenders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

using namespace fuzz;
using namespace Qt::StringLiterals;

namespace {

QString shown(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.left(400));
}

// Whether check() named the key's text as one it cannot use: its messages start "[receipt] baud=".
bool refused(const Settings::Checked& checked, QStringView key)
{
    for (const QString& problem : checked.problems) {
        if (problem.startsWith(key.toString() + u'='))
            return true;
    }
    return false;
}

std::optional<int> number(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool named(const QString& text, QStringView name)
{
    return text.trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

bool printerRefused(const Settings::Checked& checked)
{
    return refused(checked, u"[receipt] printer");
}

bool isAuto(const QString& text)
{
    return text.trimmed().isEmpty() || named(text, u"auto");
}

// A number key: the file's value when it is one of those allowed, and then no message; the
// default and a message otherwise.
void checkNumber(const QString& input, const Settings::Checked& checked, QStringView key,
                 const QString& text, int value, int fallback, const auto& allowed)
{
    const std::optional<int> given = number(text);
    const bool usable = given && allowed(*given);
    const QString property =
        key.toString() + u" is the file's value when usable, else the default"_s;
    const QByteArray name = property.toUtf8();
    check(refused(checked, key) != usable, name.constData(), input, checked.problems.join(u'\n'));
    check(value == (usable ? *given : fallback), name.constData(), input, QString::number(value),
          QString::number(usable ? *given : fallback));
}

void checkValues(const QString& input, const Settings::Texts& texts,
                 const Settings::Checked& checked)
{
    using Settings::Printer;
    const Settings::Values& values = checked.values;
    const Settings::Values fallback;

    checkNumber(input, checked, u"[receipt] baud", texts.baud, values.baud, fallback.baud,
                [](int baud) { return Settings::serialSpeeds().contains(baud); });
    checkNumber(input, checked, u"[receipt] width", texts.width, values.width, fallback.width,
                [](int width) { return width == 80 || width == 58; });
    checkNumber(input, checked, u"[receipt] copies", texts.copies, values.copies, fallback.copies,
                [](int copies) { return copies >= 1 && copies <= Settings::mostCopies; });
    checkNumber(input, checked, u"[register] quantity_limit", texts.quantityLimit,
                values.quantityLimit, fallback.quantityLimit, [](int limit) { return limit >= 1; });
    checkNumber(input, checked, u"[register] default_quantity", texts.defaultQuantity,
                values.emptyQuantityPostsOne ? 1 : 0, 0,
                [](int one) { return one == 0 || one == 1; });

    // Characters and dots a line: the paper's own (0), or a figure the paper can hold.
    const auto paper = Settings::paperFigures(values.width);
    check(paper.has_value(), "the paper width is one receipt printers take", input,
          QString::number(values.width));
    if (isAuto(texts.columns)) {
        check(values.columns == 0 && !refused(checked, u"[receipt] columns"),
              "columns=auto is the paper's own", input, QString::number(values.columns));
    } else {
        checkNumber(input, checked, u"[receipt] columns", texts.columns, values.columns, 0,
                    [](int columns) {
                        return columns >= Settings::fewestColumns &&
                               columns <= Settings::mostColumns;
                    });
    }
    const int columns = values.columns != 0 ? values.columns : paper->columns;
    if (isAuto(texts.dots)) {
        check(values.dots == 0 && !refused(checked, u"[receipt] dots"),
              "dots=auto is the paper's own", input, QString::number(values.dots));
    } else {
        checkNumber(input, checked, u"[receipt] dots", texts.dots, values.dots, 0,
                    [&](int dots) { return dots >= columns * 8 && dots <= values.width * 8; });
    }

    // The named choices: one of those the register knows, or the default with a message.
    const auto choice = [&](QStringView key, const QString& text, bool isDefault,
                            std::initializer_list<QStringView> names) {
        bool known = false;
        for (QStringView name : names)
            known = known || named(text, name);
        const QString property = key.toString() + u" is one of its choices, else the default"_s;
        const QByteArray name = property.toUtf8();
        check(refused(checked, key) != known && (known || isDefault), name.constData(), input,
              checked.problems.join(u'\n'));
    };
    choice(u"[receipt] image", texts.image, values.image == fallback.image,
           {u"no", u"yes", u"auto"});
    choice(u"[receipt] codepage", texts.codepage, values.codePage == fallback.codePage,
           {u"pc437", u"pc858"});
    choice(u"[receipt] status", texts.status, values.askStatus == fallback.askStatus,
           {u"yes", u"no"});
    // A drawer kick is refused, known as it is, when no receipt printer can open the drawer.
    const bool noDrawerPort = !printerRefused(checked) && !values.printer.isEscPos() &&
                              values.printer.output != Settings::Printer::Output::SystemQueue;
    if (noDrawerPort && (named(texts.kick, u"pin2") || named(texts.kick, u"pin5")))
        check(refused(checked, u"[drawer] kick") && values.kick == Settings::Kick::None,
              "a drawer kick without a receipt printer is refused", input, texts.kick);
    else
        choice(u"[drawer] kick", texts.kick, values.kick == fallback.kick,
               {u"none", u"pin2", u"pin5"});
    check(values.image == Settings::Image::No || values.image == Settings::Image::Yes ||
              values.image == Settings::Image::Auto,
          "the image choice is a known one", input, QString::number(int(values.image)));
    check(values.codePage == Settings::CodePage::Pc437 ||
              values.codePage == Settings::CodePage::Pc858,
          "the code page is a known one", input, QString::number(int(values.codePage)));

    // The printer: a place for every output that needs one, and a port for a network printer.
    const Printer& printer = values.printer;
    const bool printerWasRefused = printerRefused(checked);
    switch (printer.output) {
    case Printer::Output::None:
        check(printer.place.isEmpty() && printer.port == 0, "no printer has no place", input,
              printer.place);
        check(!checked.printerNamed || printerWasRefused || named(texts.printer, u"none"),
              "a printer named is a printer used, or refused", input, texts.printer);
        break;
    case Printer::Output::Pdf:
    case Printer::Output::Device:
        check(!printer.place.isEmpty() && QDir::isAbsolutePath(printer.place) && printer.port == 0,
              "a PDF folder or a device is a whole path", input, printer.place);
        break;
    case Printer::Output::SystemQueue:
        check(printer.port == 0, "a print queue has no port", input, printer.place);
        break;
    case Printer::Output::Network:
        check(!printer.place.isEmpty() && printer.port >= 1,
              "a network printer has a host and a port", input,
              printer.place + u':' + QString::number(printer.port));
        break;
    default:
        fail("the printer output is a known one", input, QString::number(int(printer.output)));
    }
    check(printer.output == Printer::Output::None || !printerWasRefused,
          "a refused printer is no printer", input, texts.printer);
    check(values.kick == Settings::Kick::None || printerWasRefused || printer.isEscPos() ||
              printer.output == Printer::Output::SystemQueue,
          "the drawer opens only through a receipt printer", input, texts.kick);
    check(values.header == texts.header && values.footer == texts.footer,
          "the header and footer are the file's lines", input, values.header.join(u'\n'));
}

QString joined(const Settings::Texts& texts)
{
    return QStringList{texts.printer,
                       texts.baud,
                       texts.width,
                       texts.header.join(u"\\n"),
                       texts.footer.join(u"\\n"),
                       texts.copies,
                       texts.image,
                       texts.codepage,
                       texts.kick,
                       texts.columns,
                       texts.dots,
                       texts.status,
                       texts.quantityLimit,
                       texts.defaultQuantity}
        .join(u" | ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where the machine has a file system there: writing a settings file flushes it to
    // the disk, which would take most of the run's time.
    static QTemporaryDir work(QFileInfo(u"/dev/shm"_s).isWritable()
                                  ? u"/dev/shm/kel-fuzz-settings-XXXXXX"_s
                                  : QDir::tempPath() + u"/kel-fuzz-settings-XXXXXX"_s);
    // A value the file gives as @Variant(...) of a type no program has makes Qt warn each time
    // it is read; the warnings would only slow the run down.
    static const auto quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;
    // Qt keeps each settings file it read, and reads it again only when its size or its time
    // differs: each input's file gets a time of its own, one second after the last.
    static qint64 run = 0;
    const QString folder = work.path();
    const QString path = QDir(folder).filePath(u"kel.ini"_s);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size() ||
            !file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++run),
                              QFileDevice::FileModificationTime))
            std::abort();
    }

    const Settings::Read read = Settings::read(path);
    const Settings::StorePlace place = Settings::storePlace(path);
    // What the Settings dialog writes back of what it was shown.
    const QString again = QDir(folder).filePath(u"again.ini"_s);
    const QString writeError =
        read.error.isEmpty() ? Settings::write(again, read.texts).message() : QString();
    const Settings::Read back = read.error.isEmpty() ? Settings::read(again) : Settings::Read{};

    check(read.error.isEmpty() || read.texts == Settings::defaults(),
          "a file that cannot be read gives the defaults", shown(bytes), read.error);
    const Settings::Checked checked = Settings::check(read.texts, folder);
    checkValues(shown(bytes), read.texts, checked);
    // A range is wrong at its ends, which a file reaches only by chance: each number the file
    // gives is checked again one lower and one higher.
    for (QString Settings::Texts::*key :
         {&Settings::Texts::baud, &Settings::Texts::width, &Settings::Texts::columns,
          &Settings::Texts::dots, &Settings::Texts::copies, &Settings::Texts::quantityLimit,
          &Settings::Texts::defaultQuantity}) {
        const std::optional<int> given = number(read.texts.*key);
        if (!given)
            continue;
        for (const qint64 next : {qint64(*given) - 1, qint64(*given) + 1}) {
            Settings::Texts texts = read.texts;
            texts.*key = QString::number(next);
            checkValues(shown(bytes) + u"\n  with "_s + texts.*key + u" in place of "_s +
                            read.texts.*key,
                        texts, Settings::check(texts, folder));
        }
    }
    check(Settings::check(read.texts, folder).problems == checked.problems,
          "checking the same texts twice says the same", shown(bytes),
          checked.problems.join(u'\n'));
    check(place.url == place.url.trimmed() && !place.tillName.isEmpty(),
          "the store's address is trimmed and the till has a name", shown(bytes),
          place.url + u" / "_s + place.tillName);
    // The tenders: cash first and always, each other tender once, with a name, and never
    // passing for cash; and the Settings dialog's write keeps them as they were.
    const Tenders::Rules tenders = Tenders::read(path);
    QStringList ids;
    for (const Tenders::Tender& tender : tenders.tenders)
        ids << tender.id;
    check(!tenders.tenders.isEmpty() && tenders.tenders.first() == Tenders::cash(),
          "cash is the first tender", shown(bytes), ids.join(u','));
    check(QSet<QString>(ids.begin(), ids.end()).size() == ids.size() &&
              ids.count(Tenders::cashId.toString()) == 1,
          "each tender is there once, cash among them once", shown(bytes), ids.join(u','));
    for (const Tenders::Tender& tender : tenders.others())
        check(!tender.name.trimmed().isEmpty() &&
                  tender.id.compare(Tenders::cashId, Qt::CaseInsensitive) != 0,
              "a tender other than cash has a name and is not cash", shown(bytes), tender.id);
    if (read.error.isEmpty()) {
        // The dialog saves into the file it read, among the keys it does not show.
        const QString saved = QDir(folder).filePath(u"saved.ini"_s);
        QFile::remove(saved);
        if (QFile::copy(path, saved) && Settings::write(saved, read.texts).ok())
            check(Tenders::read(saved).tenders == tenders.tenders,
                  "the Settings dialog's save keeps the tenders", shown(bytes), ids.join(u','));
    }
    if (read.error.isEmpty()) {
        check(writeError.isEmpty(), "the texts read can be written", shown(bytes), writeError);
        check(back.error.isEmpty() && back.texts == read.texts,
              "the texts written read back as they were read", shown(bytes), joined(back.texts),
              joined(read.texts));
    }
    return 0;
}
