#include "toolkit/messagebox.h"

#include <QMessageBox>

namespace MessageBox {
namespace {

Presenter& presenter()
{
    static Presenter current;
    return current;
}

Questioner& questioner()
{
    static Questioner current;
    return current;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void show(QWidget* parent, Icon icon, const QString& text)
{
    if (presenter()) {
        presenter()(parent, icon, text);
        return;
    }
    QMessageBox box(boxIcon(icon), QStringLiteral("kel"), text, QMessageBox::Ok, parent);
    box.exec();
}

void setPresenter(Presenter replacement)
{
    presenter() = std::move(replacement);
}

bool question(QWidget* parent, const QString& text, Button defaultButton)
{
    if (questioner())
        return questioner()(parent, text, defaultButton);
    QMessageBox box(QMessageBox::Question, QStringLiteral("kel"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultButton == Button::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void setQuestioner(Questioner replacement)
{
    questioner() = std::move(replacement);
}

} // namespace MessageBox
