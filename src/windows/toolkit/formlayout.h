#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <QWidget>

#include <span>
#include <stdexcept>

// Windows are laid out from a table of controls, one row per control in tab order, with
// positions and sizes in twips as the forms were designed (15 twips make one pixel at 96 dpi).
namespace FormLayout {

// What a row makes: a label (ChangeLabel raises a Change event on a new caption and sizes itself
// to it, as an AutoSizeLabel does), a text box, a command button, the receipt list.
enum class Kind { Label, AutoSizeLabel, ChangeLabel, TextBox, Button, List };

struct Control
{
    QString name; // objectName, and the member it is kept in
    Kind kind;
    QString caption;              // label and button caption; a text box starts empty
    QString role;                 // accessible name: what the control is for
    int left, top, width, height; // twips
    double pointSize = 0;         // 0: the window's default font
    bool bold = false;
    bool enabled = true;
};

constexpr int pixels(int twips)
{
    return (twips + 7) / 15;
}

QRect pixelRect(int left, int top, int width, int height);

// The font the forms were drawn with, or the closest sans-serif face on this machine.
QFont formFont(double pointSize, bool bold);

// True when a widget is of the type a row of this kind makes.
bool isOfKind(const QWidget* widget, Kind kind);

// The controls that build() made from a table, found by name.
class Controls
{
public:
    QWidget* widget(const QString& name) const;

    // Hands a control to the window member that keeps it; a member of another type than the
    // row's kind makes is a fault in the window's table.
    template <typename Widget> void bind(const QString& name, Widget*& member) const
    {
        member = qobject_cast<Widget*>(widget(name));
        if (!member)
            throw std::logic_error("a window's member does not have the type its table row makes");
    }

private:
    friend Controls build(QWidget* window, std::span<const Control> table);
    QHash<QString, QWidget*> m_widgets;
};

// Creates every control of the table as a child of the window, gives each its name, caption,
// place, size, font, enabled flag and accessible name, and chains the focus through the text
// boxes, buttons and lists in the order of the table.
Controls build(QWidget* window, std::span<const Control> table);

} // namespace FormLayout
