#pragma once

#include "editor/salehost.h"
#include "register/opensalenote.h"
#include "sale/outcome.h"
#include "sale/receiptmodel.h"
#include "sale/receiptrows.h"
#include "sale/register.h"
#include "toolkit/formlayout.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>
#include <span>

class ChangeLabel;
class QAction;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTimer;
class PaidReceipts;
class TakingsWindow;
class ReportList;

namespace sale {
class ReceiptModel;
}

// The register window: it holds the open sale in its boxes, its running total label and its
// receipt list, and every action of a sale is one of its handlers.
class frmmain : public QWidget, public SaleHost
{
    Q_OBJECT

public:
    // Which part of a sale the window is in; each state enables its own set of buttons.
    enum class ControlState { Design, TransactionOpen, TransactionClosed };

    explicit frmmain(sale::Register shop, QWidget* parent = nullptr);
    ~frmmain() override;

    ControlState controlState() const { return m_state; }
    // The sales of the register's store.
    const sale::Register& saleRegister() const { return m_register; }

    // The window's controls as its layout table makes them.
    static std::span<const FormLayout::Control> layoutTable();

    // The receipts of the sales paid here, and the copies the cashier asks for.
    PaidReceipts& receipts() const { return *m_receipts; }

    // SaleHost
    QString currentTransaction() const override;
    QString pickedItemName() const override;
    std::optional<qint64> pickedLine() const override;
    QString runningTotal() const override;
    void setRunningTotal(const QString& total) override;
    void clear() override;
    void additem() override;
    bool resync(const sale::Refusal& refusal) override;

    // Opens the next transaction in the store and writes its number into txttransid. When the
    // store refuses it, the cashier is told why, txttransid stays as it was, and it gives false.
    bool no();

    // On a server: the till notes the sale it has open beside its settings, so that it opens
    // that sale again after it was closed (or stopped) in the middle of it.
    void setOpenSaleNote(const QString& settingsPath);
    // At the start: opens again the sale this register left open, with its lines on the receipt
    // and its total, in the state of an open sale, to be paid or corrected.
    void reopenSaleLeftOpen();
    // Closing the register with a sale open asks first; false when the cashier keeps it open.
    bool mayClose();
    // A quantity above the limit is posted only once the cashier says Yes to it; with
    // emptyPostsOne, Enter in an empty quantity box posts one.
    void setQuantityRules(int limit, bool emptyPostsOne);

    // The entries the register window's menus show: the day's takings ("Takings so far",
    // Ctrl+Shift+X; "Opening float..."; "Close the day...", Ctrl+Shift+Z) and the catalogue
    // ("Items...", F3; "Find by Name...", F2). The window itself answers their keys, in the middle
    // of a sale too.
    const QList<QAction*>& takingsEntries() const { return m_takingsEntries; }
    const QList<QAction*>& catalogueEntries() const { return m_catalogueEntries; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Each adds its entries to a widget whose actions answer them (the window), and to its list.
    void addTakingsEntries(QWidget* menu);
    void showTakings();
    void closeTheDay();
    void setFloat();
    // The takings window's Print button prints on the receipt printer.
    void printReportsOf(TakingsWindow& report);
    void createControls();
    void connectHandlers();
    void addCatalogueEntries(QWidget* menu);
    void setControlState(ControlState state);
    void showRefusal(const sale::Refusal& refusal);
    // The rows of the receipt list that show lines of the sale.
    // After a payment the store's server saved though the window was not told: the sale as
    // paid, its receipt printed. False when the store holds no payment of the open sale.
    bool showPaidAfterAll();
    QList<sale::ReceiptRow> shownLines();
    void appendFooter();
    void armClock();
    // Puts the focus into the item code box with its text selected, so that the next scan or
    // keystroke replaces a refused code instead of joining it.
    void focusItemCode();
    // The payment and entry boxes of a sale that opens, empty.
    void emptyBoxes();
    // The paid box with its text selected, for the cashier to type the amount anew.
    void focusPaid();
    // Posts the looked-up item in the quantity given; false when the cashier said No to a
    // quantity above the limit (the quantity box then has the focus, its text selected).
    bool postLine(const QString& qty);

    // Handlers, one per control and event.
    void cmdnew_Click();
    void cmdadd_Click();
    void cmddelete_Click();
    void cmdedit_Click();
    void cmdcompute_Click();
    void cmdaddnew_Click();
    void showItems();
    void findByName();
    void ListView1_ItemClick(const QModelIndex& row);
    void ListView1_KeyDown();
    int txtitemcode_KeyPress(int keyAscii);
    int txtqty_KeyPress(int keyAscii);
    int txtpaid_KeyPress(int keyAscii);
    void lbltotal_Change();
    void txtprice_Change();
    void txtpaid_LostFocus();
    void Timer1_Timer();

    sale::Register m_register;
    ControlState m_state = ControlState::Design;
    PaidReceipts* m_receipts = nullptr;

    // The item name of the receipt row last clicked, and the line that row showed.
    QString Itemo;
    QList<QAction*> m_takingsEntries;
    QList<QAction*> m_catalogueEntries;
    std::optional<qint64> m_pickedLine;
    // The item code whose item the name and price boxes show, set by a lookup that filled both.
    std::optional<QString> m_lookedUpCode;
    std::optional<OpenSaleNote> m_note;
    int m_quantityLimit = 999;
    bool m_emptyQuantityPostsOne = false;

    // The receipt's rows, which ListView1 shows.
    sale::ReceiptModel* m_receipt = nullptr;
    ReportList* ListView1 = nullptr;
    QLineEdit* txtitemcode = nullptr;
    std::array<QLabel*, 4> Label1{};
    QLabel* Label2 = nullptr;
    ChangeLabel* lbltotal = nullptr;
    ChangeLabel* lbldate = nullptr;
    ChangeLabel* lbltime = nullptr;
    QLineEdit* txtitemname = nullptr;
    QPushButton* cmdnew = nullptr;
    QPushButton* cmdadd = nullptr;
    QPushButton* cmddelete = nullptr;
    QLineEdit* txtpaid = nullptr;
    QLineEdit* txtchange = nullptr;
    QPushButton* cmdcompute = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtqty = nullptr;
    QLineEdit* txtprice = nullptr;
    QLineEdit* txttransid = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* cmdedit = nullptr;
    QPushButton* cmdaddnew = nullptr;
    QTimer* Timer1 = nullptr;
};
