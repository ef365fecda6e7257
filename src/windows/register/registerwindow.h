#pragma once

#include "sale/register.h"
#include "values/settings.h"

#include <QMainWindow>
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
    RegisterWindow(sale::Register shop, const QString& settingsPath, QWidget* parent = nullptr);
    ~RegisterWindow() override;

    frmmain& form() const { return *m_form; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void applySettings(const Settings::Texts& texts);

    // Handlers, one per menu command.
    void reprintLast();
    void editSettings();

    frmmain* m_form = nullptr;
    QString m_settingsPath;

    QMenu* m_saleMenu = nullptr;
    QAction* m_reprintAction = nullptr;
    // Between the tenders' keys and the sale's corrections, shown once there are tenders.
    QAction* m_tenderSeparator = nullptr;
    QAction* m_settingsAction = nullptr;
    QMenu* m_takingsMenu = nullptr;
    QMenu* m_catalogueMenu = nullptr;
};
