// The register's settings: kel.ini beside the store, made with its defaults, read and written
// through the settings module, every value checked with a message for one that cannot be used;
// the menu bar above the register's client area; the Settings dialog.

#include "register/frmmain.h"
#include "register/paidreceipts.h"
#include "register/registerwindow.h"
#include "startup/modmain.h"
#include "store/connection.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/settings.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with expected text fails when the file is missing. The file is opened without the Text flag, so
// the bytes are compared exactly as they lie on disk.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly empties a file that is already there, so nothing of an earlier kel.ini is left behind
// the new bytes. The folder must exist, since QFile does not make it. The file closes when this
// returns, so the register can read it straight away.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What one key came to mean, as a short text.
QString meaning(const Settings::Values& values, const QString& key)
{
    if (key == u"printer") {
        const Settings::Printer& printer = values.printer;
        switch (printer.output) {
        case Settings::Printer::Output::None:
            return u"none"_s;
        case Settings::Printer::Output::Pdf:
            return u"pdf "_s + printer.place;
        case Settings::Printer::Output::SystemQueue:
            return u"queue "_s + printer.place;
        case Settings::Printer::Output::Network:
            return u"network %1 %2"_s.arg(printer.place).arg(printer.port);
        case Settings::Printer::Output::Device:
            return u"device "_s + printer.place;
        }
    }
    if (key == u"baud")
        return QString::number(values.baud);
    if (key == u"width")
        return QString::number(values.width);
    if (key == u"copies")
        return QString::number(values.copies);
    if (key == u"image")
        return values.image == Settings::Image::Yes    ? u"yes"_s
               : values.image == Settings::Image::Auto ? u"auto"_s
                                                       : u"no"_s;
    if (key == u"codepage")
        return values.codePage == Settings::CodePage::Pc858 ? u"pc858"_s : u"pc437"_s;
    if (key == u"kick")
        return values.kick == Settings::Kick::Pin2   ? u"pin2"_s
               : values.kick == Settings::Kick::Pin5 ? u"pin5"_s
                                                     : u"none"_s;
    if (key == u"columns")
        return QString::number(values.columns);
    if (key == u"dots")
        return QString::number(values.dots);
    if (key == u"status")
        return values.askStatus ? u"yes"_s : u"no"_s;
    if (key == u"quantity_limit")
        return QString::number(values.quantityLimit);
    if (key == u"default_quantity")
        return values.emptyQuantityPostsOne ? u"posts one"_s : u"asks"_s;
    return u"no such key"_s;
}

void setText(Settings::Texts& texts, const QString& key, const QString& text)
{
    QString* fields[] = {&texts.printer, &texts.baud,          &texts.width,
                         &texts.copies,  &texts.image,         &texts.codepage,
                         &texts.kick,    &texts.columns,       &texts.dots,
                         &texts.status,  &texts.quantityLimit, &texts.defaultQuantity};
    const char* names[] = {"printer", "baud",     "width",          "copies",
                           "image",   "codepage", "kick",           "columns",
                           "dots",    "status",   "quantity_limit", "default_quantity"};
    for (int i = 0; i < 12; ++i) {
        if (key == QLatin1String(names[i]))
            *fields[i] = text;
    }
}

template <typename Widget> Widget* field(QWidget* dialog, const QString& name)
{
    return control<Widget>(dialog, name);
}

// Reads the data behind the chosen entry, which is the text kel.ini uses, so the wording shown in
// the list can change without touching the tests.
QString chosen(QWidget* dialog, const QString& name)
{
    return field<QComboBox>(dialog, name)->currentData().toString();
}

// findData() gives -1 for a text the list does not offer, and setting that index leaves nothing
// chosen. The box then yields an empty text, not the entry it had before.
void choose(QWidget* dialog, const QString& name, const QString& text)
{
    auto* box = field<QComboBox>(dialog, name);
    box->setCurrentIndex(box->findData(text));
}

// Clicks the button as a person would, so the dialog's own handling of Ok and Cancel runs. The
// button is found by its role and not by its label, which varies with the language and the style.
void press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(field<QDialogButtonBox>(dialog, u"buttons"_s)->button(which), Qt::LeftButton);
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name and
// _data at its end. The first group calls the settings module and start-up directly; the second
// opens a register window on a chosen kel.ini, works the dialog through inSettingsDialog(), and
// then compares the file, the recorded messages and the settings the window holds.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The file
    void madeWithItsDefaults();
    void readAsItStands();
    void linesWrittenAndReadBack_data();
    void linesWrittenAndReadBack();
    void check_data();
    void check();
    void startUpMakesItBesideTheStore();
    void besideTheStoreALinkLeadsTo();

    // The window
    void menuBarAboveTheClientArea();
    void dialogShowsAndSaves();
    void dialogRefusesWhatCannotBeUsed_data();
    void dialogRefusesWhatCannotBeUsed();
    void fileThatCannotBeWritten();

private:
    // The path lies in the fixture's store folder, so it can be asked for only between init() and
    // cleanup().
    QString settingsPath() const { return m_fixture->store().folder() + u"/kel.ini"_s; }
    RegisterWindow& openRegister(const QString& settingsPath);
    // Opens the Settings dialog from the menu and runs `action` in it; the action closes it.
    void inSettingsDialog(const std::function<void(QDialog*)>& action);

    // Made anew for each test and each data row, so a kel.ini written by one row is not there for
    // the next.
    std::unique_ptr<WindowFixture> m_fixture;
};

// Runs before every test and every row. If the fixture is not valid, the failed check here keeps
// the test itself from running.
void TestSettings::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
}

// Closes the fixture first and frees it after that. References got from it, such as the register
// window, are not to be used beyond this point.
void TestSettings::cleanup()
{
    m_fixture->close();
    m_fixture.reset();
}

// Takes the path as an argument so that a test can point the window at a kel.ini that is not
// beside the store, as fileThatCannotBeWritten() does.
RegisterWindow& TestSettings::openRegister(const QString& settingsPath)
{
    return m_fixture->openRegisterWindow(settingsPath);
}

void TestSettings::inSettingsDialog(const std::function<void(QDialog*)>& action)
{
    // A failed check must not leave the dialog open over the register: the script closes it.
    const ModalScript dialog([&](QDialog* opened) {
        QCOMPARE(opened->objectName(), u"SettingsDialog"_s);
        action(opened);
    });
    m_fixture->window().findChild<QAction*>(u"settingsAction"_s)->trigger();
    QVERIFY(dialog.ran());
}

// --- The file ---

void TestSettings::madeWithItsDefaults()
{
    QVERIFY(!QFile::exists(settingsPath()));
    const Settings::Read read = Settings::read(settingsPath());
    QCOMPARE(read.error, QString());
    QCOMPARE(read.texts, Settings::defaults());

    // An INI file a person can read and edit, with every key in it.
    const QString text = QString::fromUtf8(contents(settingsPath()));
    for (const QString& line :
         {u"[receipt]"_s, u"printer=none"_s, u"baud=9600"_s, u"width=80"_s,
          u"header=KEL System, Access and Orvik"_s, u"footer=Thank you"_s, u"copies=1"_s,
          u"image=no"_s, u"codepage=pc437"_s, u"columns=auto"_s, u"dots=auto"_s, u"status=yes"_s,
          u"[drawer]"_s, u"kick=none"_s, u"[register]"_s, u"quantity_limit=999"_s,
          u"default_quantity=0"_s})
        QVERIFY2(text.split(u'\n').contains(line), qPrintable(line + u" in:\n"_s + text));

    // The defaults print nothing and open no drawer: the register works as it always has.
    const Settings::Checked checked = Settings::check(read.texts, m_fixture->store().folder());
    QVERIFY(checked.ok());
    QVERIFY(!checked.printerNamed);
    QCOMPARE(checked.values.printer.output, Settings::Printer::Output::None);
    QCOMPARE(checked.values.header, (QStringList{u"KEL System"_s, u"Access and Orvik"_s}));
    QCOMPARE(checked.values.footer, QStringList{u"Thank you"_s});
}

void TestSettings::readAsItStands()
{
    // A file as edited by hand: a comment on top, the keys in another order, and no baud, copies,
    // image, codepage or drawer section. The quotes keep the comma inside the header; without them
    // it would part the text into two lines.
    const QByteArray written = "; the shop's printer\n[receipt]\nwidth=58\nprinter=pdf:out\n"
                               "header=\"Smith, Jones & Co\"\nfooter=\n";
    QVERIFY(writeFile(settingsPath(), written));
    const Settings::Read read = Settings::read(settingsPath());
    QCOMPARE(read.error, QString());
    Settings::Texts expected = Settings::defaults();
    expected.width = u"58"_s;
    expected.printer = u"pdf:out"_s;
    expected.header = {u"Smith, Jones & Co"_s};
    // A key that is there but empty means no lines at all. Only a key that is missing falls back
    // to its default, here "Thank you".
    expected.footer = {};
    QCOMPARE(read.texts, expected);
    // Reading never writes: the keys it lacks read as their defaults.
    QCOMPARE(contents(settingsPath()), written);
}

void TestSettings::linesWrittenAndReadBack_data()
{
    QTest::addColumn<QStringList>("lines");
    // No lines must come back as no lines. If the empty list were written as a missing key,
    // reading would give the default header and footer instead.
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{u"Thank you"_s};
    QTest::newRow("two") << QStringList{u"KEL System"_s, u"Access and Orvik"_s};
    QTest::newRow("commas and quotes")
        << QStringList{u"Smith, Jones & Co"_s, u"\"Best\" bread, since 1921"_s};
    // The empty text in the middle must survive as a line of its own, and the letters outside
    // ASCII must come back unchanged.
    QTest::newRow("a blank line between") << QStringList{u"Café Müller"_s, QString(), u"☎ 0123"_s};
    // These characters have a meaning in an INI file: a semicolon can start a comment, a backslash
    // an escape, and brackets a section. They must return as plain text.
    QTest::newRow("backslashes and semicolons")
        << QStringList{u"C:\\shop; open 8-18"_s, u"=; # [x]"_s};
}

void TestSettings::linesWrittenAndReadBack()
{
    QFETCH(QStringList, lines);
    Settings::Texts texts = Settings::defaults();
    texts.header = lines;
    texts.footer = lines;
    QCOMPARE(Settings::write(settingsPath(), texts).message(), QString());
    const Settings::Read read = Settings::read(settingsPath());
    QCOMPARE(read.error, QString());
    QCOMPARE(read.texts.header, lines);
    QCOMPARE(read.texts.footer, lines);
}

// The table keeps one case a line, which the formatter would break apart.
// clang-format off
void TestSettings::check_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("meaning"); // when the text can be used
    QTest::addColumn<QString>("problem"); // when it cannot
    const QString folder = QDir::cleanPath(QDir::tempPath() + u"/shop"_s);
    const QString printerRule = u"write none, pdf:FOLDER, system:QUEUE, escpos:tcp://HOST:PORT or escpos:DEVICE."_s;
    const QString networkRule = u"a network receipt printer is written escpos:tcp://HOST:PORT, as in escpos:tcp://192.168.1.50:9100."_s;
    const QString deviceRule = u"name the receipt printer's serial port or device, as in escpos:/dev/ttyUSB0 or escpos:/dev/usb/lp0."_s;
    auto good = [](const char* name, const QString& key, const QString& text, const QString& meaning) {
        QTest::newRow(name) << key << text << meaning << QString();
    };
    auto bad = [](const char* name, const QString& key, const QString& text, const QString& rule) {
        QTest::newRow(name) << key << text << QString() << u"[%1] %2=%3: %4"_s.arg(key == u"kick" ? u"drawer"_s : key.contains(u"quantity") ? u"register"_s : u"receipt"_s, key, text, rule);
    };
    good("no printer", u"printer"_s, u"none"_s, u"none"_s);
    good("no printer, empty", u"printer"_s, QString(), u"none"_s);
    good("no printer, capitals", u"printer"_s, u"None"_s, u"none"_s);
    good("pdf, absolute folder", u"printer"_s, u"pdf:/srv/receipts/"_s, u"pdf /srv/receipts"_s);
    good("pdf, folder beside kel.ini", u"printer"_s, u"pdf:receipts"_s, u"pdf "_s + folder + u"/receipts"_s);
    good("pdf, capitals", u"printer"_s, u"PDF:/srv/r"_s, u"pdf /srv/r"_s);
    good("the default queue", u"printer"_s, u"system:"_s, u"queue "_s);
    good("the default queue, no colon", u"printer"_s, u"system"_s, u"queue "_s);
    good("a named queue", u"printer"_s, u"system:Office Laser"_s, u"queue Office Laser"_s);
    good("network printer", u"printer"_s, u"escpos:tcp://192.168.1.50:9100"_s, u"network 192.168.1.50 9100"_s);
    good("network printer, port 9100 as a rule", u"printer"_s, u"escpos:tcp://till-printer.local"_s, u"network till-printer.local 9100"_s);
    good("network printer, IPv6", u"printer"_s, u"escpos:tcp://[::1]:9101"_s, u"network ::1 9101"_s);
    good("network printer, capitals", u"printer"_s, u"ESCPOS:TCP://10.0.0.7:9100"_s, u"network 10.0.0.7 9100"_s);
    good("serial port", u"printer"_s, u"escpos:/dev/ttyUSB0"_s, u"device /dev/ttyUSB0"_s);
    good("printer device file", u"printer"_s, u"escpos:/dev/usb/lp0"_s, u"device /dev/usb/lp0"_s);
    bad("a printer the register does not know", u"printer"_s, u"lpt1"_s, printerRule);
    bad("pdf without a folder", u"printer"_s, u"pdf:"_s, u"name the folder the PDF files go into, as in pdf:/home/shop/receipts."_s);
    bad("escpos without a device", u"printer"_s, u"escpos:"_s, deviceRule);
    bad("escpos over another protocol", u"printer"_s, u"escpos:http://10.0.0.7"_s, deviceRule);
    bad("network printer without a host", u"printer"_s, u"escpos:tcp://:9100"_s, networkRule);
    bad("network printer, port out of range", u"printer"_s, u"escpos:tcp://10.0.0.7:99999"_s, networkRule);
    bad("network printer, port 0", u"printer"_s, u"escpos:tcp://10.0.0.7:0"_s, networkRule);
    bad("network printer with a path", u"printer"_s, u"escpos:tcp://10.0.0.7:9100/queue"_s, networkRule);
    bad("network printer with a user", u"printer"_s, u"escpos:tcp://shop@10.0.0.7:9100"_s, networkRule);

    good("9600 baud", u"baud"_s, u"9600"_s, u"9600"_s);
    good("115200 baud, blanks round it", u"baud"_s, u" 115200 "_s, u"115200"_s);
    const QString speeds = u"a serial receipt printer runs at one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 baud."_s;
    bad("a speed serial ports do not run at", u"baud"_s, u"9601"_s, speeds);
    bad("a word for a speed", u"baud"_s, u"fast"_s, speeds);
    bad("no speed", u"baud"_s, QString(), speeds);

    good("80 mm", u"width"_s, u"80"_s, u"80"_s);
    good("58 mm", u"width"_s, u"58"_s, u"58"_s);
    bad("70 mm", u"width"_s, u"70"_s, u"receipt paper is 80 or 58 mm wide."_s);
    bad("with its unit", u"width"_s, u"80mm"_s, u"receipt paper is 80 or 58 mm wide."_s);

    good("one copy", u"copies"_s, u"1"_s, u"1"_s);
    good("five copies", u"copies"_s, u"5"_s, u"5"_s);
    bad("no copy", u"copies"_s, u"0"_s, u"a receipt is printed in 1 to 5 copies."_s);
    bad("six copies", u"copies"_s, u"6"_s, u"a receipt is printed in 1 to 5 copies."_s);
    bad("copies in words", u"copies"_s, u"two"_s, u"a receipt is printed in 1 to 5 copies."_s);

    good("text", u"image"_s, u"no"_s, u"no"_s);
    good("always a picture", u"image"_s, u"yes"_s, u"yes"_s);
    good("a picture when needed", u"image"_s, u"Auto"_s, u"auto"_s);
    bad("neither", u"image"_s, u"maybe"_s, u"write no (text), yes (always a picture) or auto (a picture when the code page lacks a character)."_s);

    // Characters and dots a line, on the default 80 mm paper.
    const QString columnsRule = u"write auto (48 characters a line on 80 mm paper) or the characters a line from 16 to 64."_s;
    good("the paper's characters", u"columns"_s, u"auto"_s, u"0"_s);
    good("the paper's characters, empty", u"columns"_s, QString(), u"0"_s);
    good("42 characters", u"columns"_s, u"42"_s, u"42"_s);
    good("the fewest characters", u"columns"_s, u"16"_s, u"16"_s);
    good("the most characters", u"columns"_s, u" 64 "_s, u"64"_s);
    bad("too few characters", u"columns"_s, u"15"_s, columnsRule);
    bad("too many characters", u"columns"_s, u"65"_s, columnsRule);
    bad("characters in words", u"columns"_s, u"forty-two"_s, columnsRule);
    const QString dotsRule = u"write auto (576 dots a line on 80 mm paper) or the dots a line from 384 (8 a character) to 640 (8 a millimetre of the paper)."_s;
    good("the paper's dots", u"dots"_s, u"AUTO"_s, u"0"_s);
    good("512 dots", u"dots"_s, u"512"_s, u"512"_s);
    good("the fewest dots for 48 characters", u"dots"_s, u"384"_s, u"384"_s);
    good("the whole width of 80 mm", u"dots"_s, u"640"_s, u"640"_s);
    bad("fewer than 8 dots a character", u"dots"_s, u"383"_s, dotsRule);
    bad("wider than the paper", u"dots"_s, u"641"_s, dotsRule);
    bad("dots with their unit", u"dots"_s, u"512 dots"_s, dotsRule);

    good("status asked", u"status"_s, u"yes"_s, u"yes"_s);
    good("status not asked", u"status"_s, u"No"_s, u"no"_s);
    bad("status neither", u"status"_s, u"sometimes"_s, u"write yes (ask the receipt printer for its status) or no (send without asking)."_s);

    good("PC437", u"codepage"_s, u"pc437"_s, u"pc437"_s);
    good("PC858", u"codepage"_s, u"PC858"_s, u"pc858"_s);
    bad("a code page receipt printers lack", u"codepage"_s, u"utf8"_s, u"write pc437 or pc858."_s);

    // The keys below are checked beside a network receipt printer.
    good("no drawer", u"kick"_s, u"none"_s, u"none"_s);
    good("drawer on pin 2", u"kick"_s, u"pin2"_s, u"pin2"_s);
    good("drawer on pin 5", u"kick"_s, u"PIN5"_s, u"pin5"_s);
    bad("a pin the drawer port lacks", u"kick"_s, u"pin3"_s, u"write none, pin2 or pin5."_s);

    const QString limitRule = u"the largest quantity posted without asking is a whole number of 1 or more."_s;
    good("the usual limit", u"quantity_limit"_s, u"999"_s, u"999"_s);
    good("a limit of one", u"quantity_limit"_s, u"1"_s, u"1"_s);
    good("a high limit, blanks round it", u"quantity_limit"_s, u" 50000 "_s, u"50000"_s);
    bad("a limit of none", u"quantity_limit"_s, u"0"_s, limitRule);
    bad("a negative limit", u"quantity_limit"_s, u"-5"_s, limitRule);
    bad("a limit in words", u"quantity_limit"_s, u"many"_s, limitRule);
    bad("no limit written", u"quantity_limit"_s, QString(), limitRule);
    const QString oneRule = u"write 0 (Enter in an empty quantity box asks for a quantity) or 1 (it posts one)."_s;
    good("an empty quantity asks", u"default_quantity"_s, u"0"_s, u"asks"_s);
    good("an empty quantity posts one", u"default_quantity"_s, u"1"_s, u"posts one"_s);
    bad("an empty quantity posts two", u"default_quantity"_s, u"2"_s, oneRule);
    bad("yes for one", u"default_quantity"_s, u"yes"_s, oneRule);
}
// clang-format on

void TestSettings::check()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, meaning);
    QFETCH(QString, problem);
    Settings::Texts texts = Settings::defaults();
    // The drawer needs an escpos: printer, so the kick rows would bring a second problem with the
    // default printer. Rows for the printer key replace this text in the next line.
    texts.printer = u"escpos:tcp://127.0.0.1:9100"_s;
    setText(texts, key, text);
    const Settings::Checked checked =
        Settings::check(texts, QDir::cleanPath(QDir::tempPath() + u"/shop"_s));
    if (problem.isEmpty()) {
        // The whole list is compared, so a usable text must raise no problem with any other key
        // either.
        QCOMPARE(checked.problems, QStringList());
        // The fetched column `meaning` hides the function of that name here; the leading colons
        // reach the function.
        QCOMPARE(::meaning(checked.values, key), meaning);
        return;
    }
    // Exactly one problem is expected. A printer that is refused must not bring a further
    // complaint about the drawer, which is none by default.
    QCOMPARE(checked.problems, QStringList{problem});
    // A value that cannot be used is never guessed at: the key keeps its default.
    QCOMPARE(::meaning(checked.values, key),
             ::meaning(Settings::check(Settings::defaults(), {}).values, key));
}

void TestSettings::startUpMakesItBesideTheStore()
{
    // Start-up opens the store connection itself.
    StoreConnection::release();
    {
        // The inner block destroys this window before the connection is released again and the
        // second start begins.
        const auto window = modmain::Main();
        QVERIFY(window);
        QVERIFY(m_fixture->messages().messages().isEmpty());
    }
    QVERIFY(QFile::exists(settingsPath()));
    QCOMPARE(Settings::read(settingsPath()).texts, Settings::defaults());

    // A kel.ini that is there is read as it stands and never rewritten.
    const QByteArray edited = "[receipt]\nprinter=pdf:receipts\n[drawer]\nkick=pin2\n";
    // The file lacks most keys and holds a drawer setting that cannot work with a PDF, two
    // occasions on which start-up might be tempted to write it anew.
    QVERIFY(writeFile(settingsPath(), edited));
    StoreConnection::release();
    {
        const auto window = modmain::Main();
        QVERIFY(window);
        const Settings::Checked& settings = window->form().receipts().settings();
        QCOMPARE(settings.values.printer.output, Settings::Printer::Output::Pdf);
        // The expected folder is resolved through any links, as pathBeside() resolves the store's
        // own path, so the comparison also holds where the temporary folder is reached through
        // one.
        QCOMPARE(settings.values.printer.place,
                 QDir(m_fixture->store().folder()).canonicalPath() + u"/receipts"_s);
        // The drawer hangs on a receipt printer, and a PDF has none: the register says so.
        QCOMPARE(settings.problems.size(), 1);
        // Only the start is compared here; the full wording is held in the rows of
        // dialogRefusesWhatCannotBeUsed_data().
        QVERIFY(settings.problems.first().startsWith(u"[drawer] kick=pin2: "_s));
    }
    QCOMPARE(contents(settingsPath()), edited);
}

void TestSettings::besideTheStoreALinkLeadsTo()
{
    // The installed register reaches its store through a link in its own folder.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString link = program.filePath(u"kel.mdb"_s);
    // The link lies in a different folder from the store, so a result of kel.ini beside the link
    // would show that it had not been followed.
    QVERIFY(QFile::link(m_fixture->store().storePath(), link));
    QCOMPARE(Settings::pathBeside(link),
             QDir(m_fixture->store().folder()).canonicalPath() + u"/kel.ini"_s);
    // Asking by the store's real path must lead to the same file as asking through the link, or
    // the two ways in would have separate settings.
    QCOMPARE(Settings::pathBeside(m_fixture->store().storePath()),
             QDir(m_fixture->store().folder()).canonicalPath() + u"/kel.ini"_s);
    // A store that is not there yet has its settings beside the name.
    QCOMPARE(Settings::pathBeside(program.filePath(u"new/kel.mdb"_s)),
             program.filePath(u"new/kel.ini"_s));
}

// --- The window ---

void TestSettings::menuBarAboveTheClientArea()
{
    RegisterWindow& window = openRegister(settingsPath());
    const QMenuBar* bar = window.menuBar();
    const int barHeight = bar->height();
    QVERIFY(barHeight > 0);
    QCOMPARE(window.windowTitle(), u"Form1"_s);

    // The client area keeps its size and its layout; the window grows by the menu bar.
    frmmain& form = window.form();
    QCOMPARE(form.geometry(), QRect(0, barHeight, 709, 421));
    QCOMPARE(window.size(), QSize(709, 421 + barHeight));
    QCOMPARE(bar->geometry(), QRect(0, 0, 709, barHeight));
    const frmmain alone(m_fixture->saleRegister());
    for (const QWidget* control : alone.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto* placed = form.findChild<QWidget*>(control->objectName());
        QVERIFY2(placed && placed->parentWidget() == &form, qPrintable(control->objectName()));
        // The clock has written its labels in the window shown, which size themselves to it.
        if (qobject_cast<const QLabel*>(control))
            QCOMPARE(placed->pos(), control->pos());
        else
            QCOMPARE(placed->geometry(), control->geometry());
    }

    // Sale > Reprint last receipt (Ctrl+P), the money beyond a sale, Settings...; the day's
    // takings; the catalogue. A shop that takes cash alone has no tenders' keys.
    QStringList commands;
    for (const QAction* menu : bar->actions()) {
        for (const QAction* action : menu->menu()->actions()) {
            if (!action->isSeparator())
                commands << menu->text().remove(u'&') + u" > "_s + action->text().remove(u'&') +
                                u'|' + action->shortcut().toString();
        }
    }
    QCOMPARE(
        commands,
        (QStringList{u"Sale > Reprint last receipt|Ctrl+P"_s, u"Sale > Void sale|"_s,
                     u"Sale > Refund...|"_s, u"Sale > No sale|"_s, u"Sale > Paid in...|"_s,
                     u"Sale > Paid out...|"_s, u"Sale > Park sale|F9"_s, u"Sale > Recall...|F10"_s,
                     u"Sale > Settings...|"_s, u"Takings > Takings so far|Ctrl+Shift+X"_s,
                     u"Takings > Opening float...|"_s, u"Takings > Close the day...|Ctrl+Shift+Z"_s,
                     u"Catalogue > Items...|F3"_s, u"Catalogue > Find by Name...|F2"_s}));

    // The takings' entries are the client area's own: their keys answer once, as before.
    QString opened;
    whenModalOpens([&opened](QDialog* dialog) {
        opened = dialog->objectName();
        dialog->reject();
    });
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(opened, u"TakingsWindow"_s);
    QVERIFY(m_fixture->messages().messages().isEmpty());
}

void TestSettings::dialogShowsAndSaves()
{
    Settings::Texts texts = Settings::defaults();
    texts.printer = u"escpos:/dev/ttyUSB0"_s;
    texts.baud = u"19200"_s;
    texts.header = {u"Café Müller"_s, u"Market Square 4"_s};
    QCOMPARE(Settings::write(settingsPath(), texts).message(), QString());
    RegisterWindow& window = openRegister(settingsPath());
    QTemporaryDir receipts;
    QVERIFY(receipts.isValid());

    inSettingsDialog([&](QDialog* dialog) {
        // The values of kel.ini, each in its row.
        QCOMPARE(field<QLineEdit>(dialog, u"printerBox"_s)->text(), u"escpos:/dev/ttyUSB0"_s);
        QCOMPARE(chosen(dialog, u"baudBox"_s), u"19200"_s);
        QCOMPARE(chosen(dialog, u"widthBox"_s), u"80"_s);
        QCOMPARE(field<QPlainTextEdit>(dialog, u"headerBox"_s)->toPlainText(),
                 u"Café Müller\nMarket Square 4"_s);
        QCOMPARE(field<QPlainTextEdit>(dialog, u"footerBox"_s)->toPlainText(), u"Thank you"_s);
        QCOMPARE(chosen(dialog, u"copiesBox"_s), u"1"_s);
        QCOMPARE(chosen(dialog, u"imageBox"_s), u"no"_s);
        QCOMPARE(chosen(dialog, u"codePageBox"_s), u"pc437"_s);
        QCOMPARE(chosen(dialog, u"kickBox"_s), u"none"_s);
        QCOMPARE(chosen(dialog, u"columnsBox"_s), u"auto"_s);
        QCOMPARE(chosen(dialog, u"dotsBox"_s), u"auto"_s);
        QCOMPARE(chosen(dialog, u"statusBox"_s), u"yes"_s);
        QCOMPARE(field<QLineEdit>(dialog, u"quantityLimitBox"_s)->text(), u"999"_s);
        QCOMPARE(chosen(dialog, u"defaultQuantityBox"_s), u"0"_s);

        auto* limit = field<QLineEdit>(dialog, u"quantityLimitBox"_s);
        limit->selectAll();
        QTest::keyClicks(limit, u"50"_s);
        choose(dialog, u"defaultQuantityBox"_s, u"1"_s);
        auto* printer = field<QLineEdit>(dialog, u"printerBox"_s);
        printer->selectAll();
        QTest::keyClicks(printer, u"pdf:"_s + receipts.path());
        choose(dialog, u"widthBox"_s, u"58"_s);
        auto* footer = field<QPlainTextEdit>(dialog, u"footerBox"_s);
        footer->selectAll();
        QTest::keyClicks(footer, u"Thank you"_s);
        QTest::keyClick(footer, Qt::Key_Return);
        QTest::keyClicks(footer, u"See you soon"_s);
        QTest::keyClick(footer, Qt::Key_Return);
        QTest::keyClick(footer, Qt::Key_Return);
        choose(dialog, u"copiesBox"_s, u"2"_s);
        choose(dialog, u"imageBox"_s, u"auto"_s);
        choose(dialog, u"codePageBox"_s, u"pc858"_s);
        choose(dialog, u"columnsBox"_s, u"32"_s);
        choose(dialog, u"dotsBox"_s, u"384"_s);
        choose(dialog, u"statusBox"_s, u"no"_s);
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(!dialog->isVisible());
    });
    QVERIFY(m_fixture->messages().messages().isEmpty());

    Settings::Texts saved = texts;
    saved.printer = u"pdf:"_s + receipts.path();
    saved.width = u"58"_s;
    saved.footer = {u"Thank you"_s, u"See you soon"_s};
    saved.copies = u"2"_s;
    saved.image = u"auto"_s;
    saved.codepage = u"pc858"_s;
    saved.columns = u"32"_s;
    saved.dots = u"384"_s;
    saved.status = u"no"_s;
    saved.quantityLimit = u"50"_s;
    saved.defaultQuantity = u"1"_s;
    QCOMPARE(Settings::read(settingsPath()).texts, saved);
    // The register sells with them from now on: Enter in the empty quantity box posts one, and
    // 51 is asked about.
    QVERIFY(m_fixture->store().addItem(u"T1"_s, u"Tea"_s, u"1.00"_s));
    newTransaction(window.form());
    lookUp(window.form(), u"T1"_s);
    QTest::keyClick(box(window.form(), u"txtqty"_s), Qt::Key_Return);
    ringUp(window.form(), u"T1"_s, u"51"_s);
    QCOMPARE(m_fixture->messages().questions(), QStringList{u"Post 51 x Tea?"_s});
    QCOMPARE(saleLines(window.form()), QStringList{u"1|Tea|1.00|1"_s});
    // The register prints with them from now on.
    const Settings::Checked& now = window.form().receipts().settings();
    QVERIFY(now.ok());
    QCOMPARE(now.values.printer.output, Settings::Printer::Output::Pdf);
    QCOMPARE(now.values.width, 58);
    QCOMPARE(now.values.copies, 2);
    QCOMPARE(now.values.footer, saved.footer);
    QCOMPARE(now.values.columns, 32);
    QCOMPARE(now.values.dots, 384);
    QVERIFY(!now.values.askStatus);
}

void TestSettings::dialogRefusesWhatCannotBeUsed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typedPrinter"); // empty: left as the file has it
    QTest::addColumn<QString>("shownWidth");
    QTest::addColumn<QString>("message");
    QTest::newRow("a printer typed that the register does not know")
        << QByteArray("[receipt]\nprinter=none\n") << u"lpt1"_s << u"80"_s
        << u"These settings cannot be used:\n[receipt] printer=lpt1: write none, pdf:FOLDER, "
           "system:QUEUE, escpos:tcp://HOST:PORT or escpos:DEVICE."_s;
    QTest::newRow("a width in kel.ini that receipts are not laid out for")
        << QByteArray("[receipt]\nwidth=70\n") << QString() << u"70"_s
        << u"These settings cannot be used:\n[receipt] width=70: receipt paper is 80 or 58 mm "
           "wide."_s;
    QTest::newRow("a drawer without a receipt printer")
        << QByteArray("[receipt]\nprinter=pdf:/tmp\n[drawer]\nkick=pin5\n") << QString() << u"80"_s
        << u"These settings cannot be used:\n[drawer] kick=pin5: the cash drawer opens through "
           "an escpos: receipt printer or a raw print queue to one, and [receipt] printer names "
           "none."_s;
    // The place the printer names, as it is at the moment of saving.
    QTest::newRow("a PDF folder that is not there")
        << QByteArray("[receipt]\nprinter=none\n") << u"pdf:/srv/no such folder"_s << u"80"_s
        << u"These settings cannot be used:\n[receipt] printer=pdf:/srv/no such folder: the "
           "folder /srv/no such folder is not there; make it first, or name one that is."_s;
    QTest::newRow("a PDF folder that is a file")
        << QByteArray("[receipt]\nprinter=none\n") << u"pdf:/etc/passwd"_s << u"80"_s
        << u"These settings cannot be used:\n[receipt] printer=pdf:/etc/passwd: /etc/passwd is "
           "no folder."_s;
    QTest::newRow("a device that is a regular file")
        << QByteArray("[receipt]\nprinter=none\n") << u"escpos:/etc/passwd"_s << u"80"_s
        << u"These settings cannot be used:\n[receipt] printer=escpos:/etc/passwd: /etc/passwd "
           "is a regular file, not a printer device: receipts go only to a serial port or a "
           "printer device, as in /dev/ttyUSB0 or /dev/usb/lp0."_s;
    QTest::newRow("a device that is a folder")
        << QByteArray("[receipt]\nprinter=none\n") << u"escpos:/tmp"_s << u"80"_s
        << u"These settings cannot be used:\n[receipt] printer=escpos:/tmp: /tmp is a folder, "
           "not a printer device: receipts go only to a serial port or a printer device, as in "
           "/dev/ttyUSB0 or /dev/usb/lp0."_s;
    QTest::newRow("the null device")
        << QByteArray("[receipt]\nprinter=none\n") << u"escpos:/dev/null"_s << u"80"_s
        << u"These settings cannot be used:\n[receipt] printer=escpos:/dev/null: /dev/null is the "
           "null device, which throws away whatever is written to it: no receipt would ever be "
           "printed; receipts go only to a serial port or a printer device, as in /dev/ttyUSB0 "
           "or /dev/usb/lp0."_s;
    QTest::newRow("characters a line in kel.ini that no printer prints")
        << QByteArray("[receipt]\ncolumns=100\n") << QString() << u"80"_s
        << u"These settings cannot be used:\n[receipt] columns=100: write auto (48 characters a "
           "line on 80 mm paper) or the characters a line from 16 to 64."_s;
}

void TestSettings::dialogRefusesWhatCannotBeUsed()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typedPrinter);
    QFETCH(QString, shownWidth);
    QFETCH(QString, message);
    QVERIFY(writeFile(settingsPath(), file));
    RegisterWindow& window = openRegister(settingsPath());
    const Settings::Checked before = window.form().receipts().settings();

    bool stayedOpen = false;
    inSettingsDialog([&](QDialog* dialog) {
        // A value the file holds is shown as it stands, not replaced unseen.
        QCOMPARE(chosen(dialog, u"widthBox"_s), shownWidth);
        if (!typedPrinter.isEmpty()) {
            auto* printer = field<QLineEdit>(dialog, u"printerBox"_s);
            printer->selectAll();
            QTest::keyClicks(printer, typedPrinter);
        }
        press(dialog, QDialogButtonBox::Ok);
        stayedOpen = dialog->isVisible();
        press(dialog, QDialogButtonBox::Cancel);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(m_fixture->messages().only(), message);
    QCOMPARE(m_fixture->messages().messages().first().icon, MessageBox::Icon::Critical);
    QCOMPARE(contents(settingsPath()), file);
    QCOMPARE(window.form().receipts().settings().problems, before.problems);
    QCOMPARE(window.form().receipts().settings().values.printer.place, before.values.printer.place);
}

void TestSettings::fileThatCannotBeWritten()
{
    // The settings should lie in a folder where a file of that name is in the way.
    QVERIFY(writeFile(m_fixture->store().folder() + u"/config"_s, "not a folder"));
    const QString path = m_fixture->store().folder() + u"/config/kel.ini"_s;
    RegisterWindow& window = openRegister(path);
    QVERIFY(m_fixture->messages().messages().isEmpty());

    inSettingsDialog([&](QDialog* dialog) {
        choose(dialog, u"widthBox"_s, u"58"_s);
        press(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(m_fixture->messages().texts().size(), 2);
    QVERIFY2(m_fixture->messages().texts().first().startsWith(u"The settings file "_s),
             qPrintable(m_fixture->messages().texts().first()));
    QCOMPARE(m_fixture->messages().texts().last(),
             u"The settings file %1 could not be written: the register may not write into its "
             "folder, or the disk is full.\n\nThe register goes on with the settings it had."_s.arg(
                 path));
    QCOMPARE(window.form().receipts().settings().values.width, 80);
    // The sale goes on as before.
    newTransaction(window.form());
    QCOMPARE(window.form().controlState(), frmmain::ControlState::TransactionOpen);
}

// Makes the application object that widgets need and runs the slots. The class is declared in this
// source file, so its moc output has to be included below.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
