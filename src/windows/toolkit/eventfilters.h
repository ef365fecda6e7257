#pragma once

#include <QObject>

#include <functional>

class QLineEdit;
class QWidget;

// The register's boxes react to single typed characters and to the focus leaving them. These
// filters hand those moments to a window's handler in that form.

// Hands every typed character of a box to a handler as its character code (Enter is 13,
// backspace 8). The handler answers with the code the box takes: the same code lets the key
// through, another code types that character instead, 0 discards the key. Keys that type no
// character (arrows, Delete, Home) pass untouched.
class KeyPressFilter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<int(int keyAscii)>;

    KeyPressFilter(QLineEdit* box, Handler handler);

    // The character code a key event types, or 0 when it types none.
    static int characterCode(const class QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    Handler m_handler;
};

// Calls a handler when the focus leaves a widget for another widget of the program. Switching
// to another window, or opening a context menu, is not leaving: the box keeps its focus there.
class LostFocusFilter : public QObject
{
    Q_OBJECT

public:
    LostFocusFilter(QWidget* widget, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_handler;
};

// Calls a handler for a key pressed in a widget (Delete on a list, say), which then takes the
// key; other keys pass untouched.
class KeyDownFilter : public QObject
{
    Q_OBJECT

public:
    KeyDownFilter(QWidget* widget, int key, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_key;
    std::function<void()> m_handler;
};

// A box claims the keys of its own editing commands before any shortcut sees them: in a line
// edit Ctrl+Shift+Z is Redo, so a window's command on those keys would do nothing while the
// focus is in a box. With this filter on the box, the window's own commands (the actions of
// `window`) take their keys first, wherever the focus is; every other key stays the box's.
class WindowShortcutsFirst : public QObject
{
    Q_OBJECT

public:
    WindowShortcutsFirst(QWidget* box, const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget* m_window;
};

// When a dialog closes, the window it was opened over becomes the active window again, with its
// focus where it was. A window manager hands the activation on as it sees fit once a dialog is
// gone, and with fast input the desktop itself could keep it: the next scan would go nowhere.
// One filter for the application, living as long as its parent.
class DialogReturnFilter : public QObject
{
    Q_OBJECT

public:
    explicit DialogReturnFilter(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
