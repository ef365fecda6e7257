#pragma once

#include "values/outcome.h"

#include <QString>
#include <QStringList>

#include <optional>

// The register's settings: the file kel.ini beside the store, in Qt's INI format, made with its
// defaults the first time the register starts on a store. It says where the receipt of a paid
// sale goes and what it looks like, and whether the cash drawer opens:
//
//     [receipt]
//     printer=none             none | pdf:FOLDER | system: | system:QUEUE
//                              | escpos:tcp://HOST:PORT | escpos:DEVICE
//     baud=9600                a serial receipt printer's speed
//     width=80                 the paper, in mm: 80 or 58
//     columns=auto             characters a line: auto (the paper's own: 48 at 80 mm, 32 at
//                              58 mm) or 16 to 64, as the printer's manual gives them
//     dots=auto                dots a line, for a receipt printed as a picture: auto (576 at
//                              80 mm, 384 at 58 mm) or at most 8 a millimetre of the paper
//     header=KEL System, Access and Orvik
//     footer=Thank you
//     copies=1
//     image=no                 no: text in the code page, a character it lacks printed as "?";
//                              yes: every receipt as a picture; auto: as a picture when the
//                              code page lacks a character of it
//     codepage=pc437           the receipt printer's code page: pc437 or pc858 (with the euro)
//     status=yes               yes: ask a network or serial receipt printer for its status
//                              before and after each receipt; no: send without asking (a
//                              printer or print server that never answers)
//     [drawer]
//     kick=none                none | pin2 | pin5
//     [register]
//     quantity_limit=999       a larger quantity is posted only after "Post N x ITEM?" says Yes
//     default_quantity=0       0: Enter in an empty quantity box asks for one; 1: posts one
//
// A key the file lacks reads as its default. A value the register cannot use is never guessed
// at: check() names it in a message of its own, which the Settings dialog and the print of a
// receipt show the cashier.
namespace Settings {

// The file beside a store file; beside the file a link to the store leads to.
QString pathBeside(const QString& storePath);

// Where the register keeps its store and which till it is, from the same file:
//
//     [store]
//     url=                     empty: the store file kel.mdb beside the program;
//                              postgresql://USER@HOST:PORT/DATABASE: the shop's server
//     [till]
//     name=                    this till on receipts and reports; the host name by default
//
// The file is only read: one that is not there names no server.
struct StorePlace
{
    QString url;
    QString tillName;
};

StorePlace storePlace(const QString& path);

// The values as the file holds them, as texts: what the Settings dialog shows and hands back.
struct Texts
{
    QString printer;
    QString baud;
    QString width;
    QStringList header;
    QStringList footer;
    QString copies;
    QString image;
    QString codepage;
    QString kick;
    QString columns;
    QString dots;
    QString status;
    QString quantityLimit;
    QString defaultQuantity;

    friend bool operator==(const Texts&, const Texts&) = default;
};

Texts defaults();

struct Read
{
    Texts texts;
    // Why the file could not be made or read; its values are then the defaults.
    QString error;
};

// Reads the file; one that is not there is first written with the defaults.
Read read(const QString& path);

// Writes every key; refused with the reason when the file could not be written.
kel::Outcome<kel::Done> write(const QString& path, const Texts& texts);

// Where the receipt goes.
struct Printer
{
    enum class Output { None, Pdf, SystemQueue, Network, Device };

    Output output = Output::None;
    // The folder of the PDF files, the queue (empty for the system's default one), the host of a
    // network printer, or the device.
    QString place;
    // A network printer's port.
    quint16 port = 0;

    bool isEscPos() const { return output == Output::Network || output == Output::Device; }
};

enum class Image { No, Yes, Auto };
enum class CodePage { Pc437, Pc858 };
enum class Kick { None, Pin2, Pin5 };

struct Values
{
    Printer printer;
    int baud = 9600;
    int width = 80;
    QStringList header;
    QStringList footer;
    int copies = 1;
    Image image = Image::No;
    CodePage codePage = CodePage::Pc437;
    Kick kick = Kick::None;
    // Characters and dots a line; 0 for the paper's own.
    int columns = 0;
    int dots = 0;
    // Whether a network or serial receipt printer is asked for its status.
    bool askStatus = true;
    int quantityLimit = 999;
    // Enter in an empty quantity box posts one.
    bool emptyQuantityPostsOne = false;
};

struct Checked
{
    // The values; each one whose text could not be used holds its default.
    Values values;
    // One message for each text that could not be used, naming its key and what it may be.
    QStringList problems;
    // The printer key names a printer, usable or not: receipts are meant to be printed.
    bool printerNamed = false;

    bool ok() const { return problems.isEmpty(); }
};

// What the texts mean. A relative folder or device is taken from `folder`, the folder of the
// settings file.
Checked check(const Texts& texts, const QString& folder);

// What a receipt printer prints across paper of that width, unless the settings say otherwise.
// Receipt printers print 8 dots a millimetre (203 dots per inch), and their standard font (font
// A) is 12 x 24 dots a character: 80 mm paper has 72 mm of it printed, 576 dots or 48
// characters; 58 mm paper has 48 mm, 384 dots or 32 characters. Nothing for a width that
// receipt printers do not take.
struct PaperFigures
{
    int columns = 0;
    int dots = 0;
};
std::optional<PaperFigures> paperFigures(int millimetres);

// The narrowest and widest lines a receipt is laid out for, in characters.
inline constexpr int fewestColumns = 16;
inline constexpr int mostColumns = 64;

// What the places the printer key names are on this computer now, checked before the Settings
// dialog saves them: a PDF folder that is not there or is no folder, a device that is no
// printer device. A device that is not there is none of these: a printer unplugged for the
// moment is plugged in again. One message each, as check() words them.
QStringList placeProblems(const Texts& texts, const Checked& checked);

// The largest number of copies a receipt is printed in.
inline constexpr int mostCopies = 5;

// The speeds a serial receipt printer is set to.
QList<int> serialSpeeds();

} // namespace Settings
