#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message the register shows goes through here: caption "kel", an OK button only, and
// one of three icons. Tests put a presenter in place of the real box, so that they can record
// each message and look at the windows while it is "open".
namespace MessageBox {

enum class Icon { None, Information, Critical };

// Shows the message modally over parent (or on its own when parent is null) and returns when
// the cashier has closed it.
void show(QWidget* parent, Icon icon, const QString& text);

inline void error(QWidget* parent, const QString& text)
{
    show(parent, Icon::Critical, text);
}
inline void information(QWidget* parent, const QString& text)
{
    show(parent, Icon::Information, text);
}
inline void plain(QWidget* parent, const QString& text)
{
    show(parent, Icon::None, text);
}

using Presenter = std::function<void(QWidget* parent, Icon icon, const QString& text)>;

// Replaces the real message box; an empty presenter brings the real one back.
void setPresenter(Presenter presenter);

} // namespace MessageBox
