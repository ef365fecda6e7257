#include "toolkit/changelabel.h"

ChangeLabel::ChangeLabel(QWidget* parent) : QLabel(parent) {}

void ChangeLabel::setText(const QString& text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    adjustSize();
    emit changed();
}
