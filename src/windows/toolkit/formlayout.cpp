#include "toolkit/formlayout.h"

#include "toolkit/changelabel.h"
#include "toolkit/commandbutton.h"
#include "toolkit/reportlist.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace FormLayout {

QRect pixelRect(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

QFont formFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {

QWidget* create(Kind kind, QWidget* parent)
{
    switch (kind) {
    case Kind::Label:
    case Kind::AutoSizeLabel:
        return new QLabel(parent);
    case Kind::ChangeLabel:
        return new ChangeLabel(parent);
    case Kind::TextBox:
        return new QLineEdit(parent);
    case Kind::Button:
        return new CommandButton(parent);
    case Kind::List:
        return new ReportList(parent);
    }
    throw std::logic_error("a table row of no known kind");
}

bool takesFocus(Kind kind)
{
    return kind == Kind::TextBox || kind == Kind::Button || kind == Kind::List;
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
        if (control.kind == Kind::AutoSizeLabel || control.kind == Kind::ChangeLabel)
            label->adjustSize();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(control.caption);
    }
}

} // namespace

bool isOfKind(const QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::Label:
    case Kind::AutoSizeLabel:
        return qobject_cast<const QLabel*>(widget) && !qobject_cast<const ChangeLabel*>(widget);
    case Kind::ChangeLabel:
        return qobject_cast<const ChangeLabel*>(widget);
    case Kind::TextBox:
        return qobject_cast<const QLineEdit*>(widget);
    case Kind::Button:
        return qobject_cast<const CommandButton*>(widget);
    case Kind::List:
        return qobject_cast<const ReportList*>(widget);
    }
    return false;
}

QWidget* Controls::widget(const QString& name) const
{
    QWidget* found = m_widgets.value(name);
    if (!found)
        throw std::logic_error("a window asked its layout for a control it does not have");
    return found;
}

Controls build(QWidget* window, std::span<const Control> table)
{
    Controls controls;
    QWidget* previous = nullptr;
    for (const Control& control : table) {
        QWidget* widget = create(control.kind, window);
        apply(widget, control);
        controls.m_widgets.insert(control.name, widget);
        // Labels take no focus; disabled controls are skipped by Qt itself.
        if (!takesFocus(control.kind))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    return controls;
}

} // namespace FormLayout
