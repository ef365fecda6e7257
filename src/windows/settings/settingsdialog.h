#pragma once

#include "values/settings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The register's settings, as plain as the rest of the register: one row for each key of
// kel.ini, each showing the value the file holds. OK checks every value in one place and either
// names what cannot be used, keeping the dialog open, or closes with the values as its result;
// the dialog writes nothing itself. Besides the values themselves, OK checks the place the
// printer names as it is now: a PDF folder must be there, and a device path may name only a
// printer device.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // folder: the folder of kel.ini, which a relative folder or device is taken from.
    SettingsDialog(const Settings::Texts& texts, const QString& folder, QWidget* parent = nullptr);

    // The values the cashier left, once the dialog was accepted.
    const Settings::Texts& result() const { return m_result; }

    void accept() override;

private:
    QLabel* createPrinterBoxes(const Settings::Texts& texts);
    void createPaperBoxes(const Settings::Texts& texts);
    void createReceiptBoxes(const Settings::Texts& texts);
    void createRegisterBoxes(const Settings::Texts& texts);
    void layOut(QLabel* printerHint);
    Settings::Texts texts() const;

    QString m_folder;
    Settings::Texts m_result;

    QLineEdit* m_printerBox = nullptr;
    QComboBox* m_baudBox = nullptr;
    QComboBox* m_widthBox = nullptr;
    QComboBox* m_columnsBox = nullptr;
    QComboBox* m_dotsBox = nullptr;
    QPlainTextEdit* m_headerBox = nullptr;
    QPlainTextEdit* m_footerBox = nullptr;
    QComboBox* m_copiesBox = nullptr;
    QComboBox* m_imageBox = nullptr;
    QComboBox* m_codePageBox = nullptr;
    QComboBox* m_statusBox = nullptr;
    QComboBox* m_kickBox = nullptr;
    QLineEdit* m_quantityLimitBox = nullptr;
    QComboBox* m_defaultQuantityBox = nullptr;
};
