#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <span>

class QWidget;

// Windows are laid out from a table of controls, one row per control in tab order, with
// positions and sizes in twips as the forms were designed (15 twips make one pixel at 96 dpi).
namespace FormLayout {

enum class Kind { Label, AutoSizeLabel, TextBox, Button, List };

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

// Finds the row of a control by name; every window asks only for names its table holds.
const Control& find(std::span<const Control> table, const QString& name);

// Gives a created widget its name, caption, place, size, font, enabled flag and accessible name.
void apply(QWidget* widget, const Control& control);

} // namespace FormLayout

namespace FormLayout {

// Creates a control of the given kind from its row of the table, as a child of parent.
template <typename Widget>
Widget* create(QWidget* parent, std::span<const Control> table, const QString& name)
{
    auto* widget = new Widget(parent);
    apply(widget, find(table, name));
    return widget;
}

} // namespace FormLayout
