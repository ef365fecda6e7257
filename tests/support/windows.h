#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Finds a control of a window by its name; fails the test when there is none.
template <typename Control> Control* control(const QWidget* window, const QString& name)
{
    auto* found = window->findChild<Control*>(name);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no control named %1").arg(name)), __FILE__,
                     __LINE__);
    return found;
}

// Runs an action on the next modal dialog as soon as it is open (the dialog's exec() blocks the
// test, so the action runs from inside its event loop). The action must close the dialog.
void whenModalOpens(std::function<void(QDialog*)> action);
