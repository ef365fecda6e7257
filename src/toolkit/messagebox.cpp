/*
 * Sends each message to the installed presenter or, when there is none, to a modal box whose
 * exec() blocks until it is closed.
 */
#include "toolkit/messagebox.h"

#include <QMessageBox>

namespace MessageBox {
namespace {

Presenter& presenter()
{
    // Built on first use, so setPresenter() works even while other statics are still being
    // initialised.
    static Presenter current;
    return current;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Critical:
        return QMessageBox::Critical;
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

} // namespace MessageBox
