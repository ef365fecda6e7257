#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message the register shows goes through here: caption "kel", an OK button only, and
// one of three icons; and every question it asks, with Yes and No. Tests put a presenter in
// place of the real box, so that they can record each message, answer each question and look at
// the windows while it is "open".
namespace MessageBox {

enum class Icon { None, Information, Critical };

enum class Answer { Yes, No };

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

// Asks a Yes/No question modally over parent. No is the default button, and Escape or the
// box's close control answer No too, so an Enter or a scan meant for something else never says
// Yes.
Answer ask(QWidget* parent, const QString& text);

using Presenter = std::function<void(QWidget* parent, Icon icon, const QString& text)>;

// Replaces the real message box; an empty presenter brings the real one back.
void setPresenter(Presenter presenter);

using Questioner = std::function<Answer(QWidget* parent, const QString& text)>;

// Replaces the real question box; an empty questioner brings the real one back.
void setQuestioner(Questioner questioner);

} // namespace MessageBox
