#pragma once

#include "editor/salehost.h"
#include "register/opensalenote.h"
#include "sale/outcome.h"
#include "sale/receiptmodel.h"
#include "sale/receiptrows.h"
#include "sale/register.h"
#include "toolkit/formlayout.h"
#include "values/barcode.h"
#include "values/tenders.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>
#include <span>

class ChangeLabel;
class CustomerDisplays;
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
    // What the customer sees: the customer's window and the pole display.
    CustomerDisplays& customerDisplays() const { return *m_displays; }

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
    // that sale again after it was closed (or stopped) in the middle of it. On a store file
    // (everySale false) its last sale is the one left open, and the note is kept only for a sale
    // recalled from the parked ones, which is no last sale.
    void setOpenSaleNote(const QString& settingsPath, bool everySale = true);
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

    // The tenders the shop takes beside cash, from kel.ini: each gets a key, F5 for the first,
    // F6 for the next, answered wherever the focus is while a sale is open. A shop that takes
    // cash alone has none, and the window it has always had.
    void setTenders(const Tenders::Rules& rules);
    const Tenders::Rules& tenders() const { return m_rules; }
    const QList<QAction*>& tenderEntries() const { return m_tenderEntries; }
    // The tenders taken toward the open sale so far, before the rest is paid: a split payment.
    const QList<sale::TenderAmount>& pendingTenders() const { return m_tendered; }
    // The shop's in-store barcodes and whether a quantity may be typed before a code ("3*"),
    // from kel.ini; none by default, and then every code is looked up as always.
    void setBarcodes(const Barcodes::Rules& rules);
    const Barcodes::Rules& barcodes() const { return m_barcodes; }
    // The entries for money beyond a sale: "Void sale" while a sale is open; "Refund...",
    // "No sale", "Paid in..." and "Paid out..." while none is.
    const QList<QAction*>& moneyEntries() const { return m_moneyEntries; }
    // The entries for sales parked at the counter: "Park sale" (F9) while a sale is open,
    // "Recall..." (F10) while none is.
    const QList<QAction*>& parkingEntries() const { return m_parkingEntries; }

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
    void addMoneyEntries(QWidget* menu);
    // Pays the sale with the cash typed and the tenders taken before it.
    void payWith(const QString& cash, const QList<sale::TenderAmount>& tendered);
    // The key of a tender: takes the amount in the paid box (all that is due when it is empty).
    void takeTender(const Tenders::Tender& tender);
    // Shows the tenders taken so far and what is still due; hides the line when there are none.
    void showPendingTenders();
    void voidOpenSale();
    // Asks whether to void the sale, naming it and its total, then why; voids it. False when
    // the cashier said No or the store refused (the cashier was told why).
    bool askAndVoid(const QString& transid, const QString& total, QWidget* over);
    void refundSale();
    void moveCash(sale::DrawerMoveKind kind);
    // A void asked for from the takings window: any open sale but the one open here.
    bool voidFromReport(const QString& transid, QWidget* over);
    void addParkingEntries(QWidget* menu);
    // Puts the open sale aside and leaves the register ready for the next one.
    void parkOpenSale();
    // Lists the parked sales; the one chosen is open here again, as it was parked.
    void recallParkedSale();
    // Shows a sale of the store that holds no payment as the open sale: its lines, its total.
    void showStoredOpenSale(const QString& transid, const QList<sale::ReceiptRow>& lines,
                            const QString& total);
    void setControlState(ControlState state);
    void showRefusal(const sale::Refusal& refusal);
    // The rows of the receipt list that show lines of the sale.
    // After a payment the store's server saved though the window was not told: the sale as
    // paid, its receipt printed. False when the store holds no payment of the open sale.
    bool showPaidAfterAll();
    QList<sale::ReceiptRow> shownLines();
    void appendFooter(const QList<sale::TenderAmount>& tenders);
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
    // The receipt, the total and the empty entry boxes after a line was posted.
    void showPosted(const QString& newTotal);
    // Enter in the code box: a barcode carrying its price or weight, or a code with its quantity
    // before it, is posted at once (or refused, the code box selected for the next scan); false
    // for an ordinary code, which is looked up.
    bool postScanned();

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
    CustomerDisplays* m_displays = nullptr;

    // The item name of the receipt row last clicked, and the line that row showed.
    QString Itemo;
    QList<QAction*> m_takingsEntries;
    QList<QAction*> m_catalogueEntries;
    QList<QAction*> m_tenderEntries;
    QList<QAction*> m_moneyEntries;
    QAction* m_voidAction = nullptr;
    QList<QAction*> m_parkingEntries;
    QAction* m_parkAction = nullptr;
    Tenders::Rules m_rules;
    Barcodes::Rules m_barcodes;
    QList<sale::TenderAmount> m_tendered;
    std::optional<qint64> m_pickedLine;
    // The item code whose item the name and price boxes show, set by a lookup that filled both.
    std::optional<QString> m_lookedUpCode;
    std::optional<OpenSaleNote> m_note;
    bool m_noteEverySale = true;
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
    // The tenders taken so far of a split payment and what is still due, beside the paid box;
    // hidden while there are none.
    QLabel* lbltendered = nullptr;
};
