#pragma once

#include <QPushButton>

// A push button whose caption wraps onto more lines when it is wider than the button, as the
// register's narrow buttons ("Delete Selected Item") need.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CommandButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
