#pragma once

#include "values/settings.h"

#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>

class QAction;
class QMenu;
class frmmain;

// The register as the cashier sees it: the register window's client area, with its layout as
// it has always been, under a menu bar of the commands that came later. The window is as much
// taller as the menu bar is high.
class RegisterWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The settings are read from kel.ini at settingsPath, which is written with its defaults
    // when it is not there.
    RegisterWindow(QSqlDatabase store, const QString& settingsPath, QWidget* parent = nullptr);
    ~RegisterWindow() override;

    frmmain& form() const { return *m_form; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void applySettings(const Settings::Texts& texts);

    // Handlers, one per menu command.
    void mnureprint_Click();
    void mnuopendrawer_Click();
    void mnusettings_Click();

    frmmain* m_form = nullptr;
    QString m_settingsPath;

    QMenu* mnusale = nullptr;
    QAction* mnureprint = nullptr;
    QAction* mnuopendrawer = nullptr;
    QAction* mnusettings = nullptr;
    QMenu* mnutakingsmenu = nullptr;
    QMenu* mnucatalogue = nullptr;
};
