#pragma once

#include "sale/daytakings.h"
#include "sale/takings.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QChartView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The X report (takings so far) and the Z report (close the day) of the open session: the
// figures as on paper, the takings per hour as a bar chart, and a PDF of both. In the Z report
// the cashier types the cash counted, sees the difference, and closes the day; a checked backup
// of the store is then written into backups/ beside it, off the window's thread on a connection
// of its own, with the closed day shown meanwhile; what became of it is told once it is written.
// Print sends the figures to the receipt printer; what became of them is shown beside the button,
// and takes the focus from nothing.
class TakingsWindow : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { X, Z };

    TakingsWindow(Kind kind, sale::DayTakings takings, QWidget* parent = nullptr);
    ~TakingsWindow() override;

    // Prints the figures shown on the receipt printer; `told` hears, once, what became of them,
    // in a sentence the window shows, as long as `context` lives.
    using PrintReport = std::function<void(const sale::Takings& takings, QObject* context,
                                           std::function<void(const QString&)> told)>;
    // Shows the Print button, which prints through `print`.
    void setPrintReport(PrintReport print);

    // Voids a sale still open (one left by a register that was stopped), asking the cashier
    // over `over` first; true when it is void.
    using VoidSale = std::function<bool(const QString& transid, QWidget* over)>;
    // Shows the sales still open in a list, with a Void sale button that voids through `voidSale`.
    void setVoidSale(VoidSale voidSale);

    // The shop's lines (its receipt header), which head the PDF.
    void setShopHeader(const QStringList& header) { m_shopHeader = header; }

    // The name Save as PDF suggests: the Z report's number, or the time of the X report.
    QString suggestedPdfName() const;

    // Reads the figures anew; false (with a message) when the store could not give them.
    bool refresh();
    // Writes the report, figures and chart, as a PDF; false with the reason when it cannot.
    bool savePdf(const QString& path, QString* reason = nullptr) const;
    const sale::Takings& takings() const { return m_takings; }
    // Whether the backup of a close is still being written.
    bool writingBackup() const;

private:
    void display(const sale::Takings& takings);
    // The report's lines as the window shows them.
    QStringList shownLines() const;
    void fillChart(const sale::Takings& takings);
    void countedChanged();
    void closeDay();
    void saveAsPdf();
    void printReport();
    void voidPicked();
    void listOpenSales();
    void showBackupWriting();
    void tellBackup(QWidget* parent);

    Kind m_kind;
    sale::DayTakings m_day;
    sale::Takings m_takings;
    bool m_closed = false;
    PrintReport m_print;
    VoidSale m_voidSale;
    // The backup of the close, written on a thread of its own; told once, when it is done.
    std::shared_ptr<sale::DayBackup> m_backup;
    QStringList m_shopHeader;

    QPlainTextEdit* m_reportText = nullptr;
    QChartView* m_perHourChart = nullptr;
    QLineEdit* m_countedBox = nullptr;
    QLabel* m_differenceLabel = nullptr;
    QPushButton* m_closeDayButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QLabel* m_printedLabel = nullptr;
    QLabel* m_backupLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QListWidget* m_openSalesList = nullptr;
    QPushButton* m_voidButton = nullptr;
};
