#include "toolkit/formlayout.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <stdexcept>

namespace FormLayout {

// Each value is rounded on its own: pixels() adds 7 before dividing by 15, so 112 twips give 7
// pixels and 113 give 8.
QRect pixelRect(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

QFont formFont(double pointSize, bool bold)
{
    QFont font;
    // Qt tries the families in this order; the style hint steers the fallback when none is
    // installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

const Control& find(std::span<const Control> table, const QString& name)
{
    for (const Control& control : table) {
        if (control.name == name)
            return control;
    }
    throw std::logic_error("a window asked its layout for a control it does not have");
}

void apply(QWidget* widget, const Control& control)
{
    widget->setObjectName(control.name);
    widget->setAccessibleName(control.role.isEmpty() ? control.caption : control.role);
    widget->setGeometry(pixelRect(control.left, control.top, control.width, control.height));
    if (control.pointSize > 0)
        widget->setFont(formFont(control.pointSize, control.bold));
    widget->setEnabled(control.enabled);

    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(control.caption);
        if (control.kind == Kind::AutoSizeLabel)
            label->adjustSize();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(control.caption);
    }
}

} // namespace FormLayout
