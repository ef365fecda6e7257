#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message the register shows goes through here: caption "kel", an OK button only, and
// one of three icons; or a question with Yes and No. Tests put a presenter (and a questioner) in
// place of the real box, so that they can record each message, answer each question and look at
// the windows while it is "open".
namespace MessageBox {

enum class Icon { None, Information, Critical, Question };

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

enum class Button { Yes, No };

// Asks a question with the buttons Yes and No (question icon, caption "kel"), modally over
// parent; Enter and the focus start on defaultButton, Escape and the close control say No.
// True when the cashier chose Yes.
bool question(QWidget* parent, const QString& text, Button defaultButton);

using Questioner = std::function<bool(QWidget* parent, const QString& text, Button defaultButton)>;

// Replaces the real question box; an empty questioner brings the real one back.
void setQuestioner(Questioner questioner);

} // namespace MessageBox
