#include "toolkit/changelabel.h"

ChangeLabel::ChangeLabel(QWidget* parent) : QLabel(parent) {}

void ChangeLabel::setText(const QString& text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    if (m_autoSize)
        adjustSize();
    emit changed();
}

void ChangeLabel::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (m_autoSize)
        adjustSize();
}
