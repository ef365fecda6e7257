// Every window's controls against the layout table it is built from: each row made once, of its
// kind's type, with its name, caption, place, size, font, enabled flag and accessible name, no
// control that no row made, and the focus chained through the rows in table order.

#include "catalogue/frmadd.h"
#include "editor/frmedit.h"
#include "editor/salehost.h"
#include "register/frmmain.h"
#include "support/windowfixture.h"
#include "toolkit/formlayout.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using FormLayout::Kind;

namespace {

// The editor reaches back into a sale; for its layout an empty one will do.
class NoSale final : public SaleHost
{
public:
    QString currentTransaction() const override { return {}; }
    QString pickedItemName() const override { return {}; }
    std::optional<qint64> pickedLine() const override { return std::nullopt; }
    QString runningTotal() const override { return {}; }
    void setRunningTotal(const QString&) override {}
    void clear() override {}
    void additem() override {}
    bool resync(const sale::Refusal&) override { return false; }
};

using WindowMaker = std::function<std::unique_ptr<QWidget>(QSqlDatabase)>;

bool isSelfSizing(Kind kind)
{
    return kind == Kind::AutoSizeLabel || kind == Kind::ChangeLabel;
}

bool takesFocus(Kind kind)
{
    return kind == Kind::TextBox || kind == Kind::Button || kind == Kind::List;
}

} // namespace

Q_DECLARE_METATYPE(WindowMaker)
Q_DECLARE_METATYPE(std::span<const FormLayout::Control>)

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void controlsMatchTheirTable_data();
    void controlsMatchTheirTable();
};

void TestLayout::controlsMatchTheirTable_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<std::span<const FormLayout::Control>>("table");

    QTest::newRow("frmmain") << WindowMaker([](QSqlDatabase store) {
        return std::unique_ptr<QWidget>(new frmmain(sale::Register(store)));
    }) << frmmain::layoutTable();
    QTest::newRow("frmedit") << WindowMaker([](QSqlDatabase store) {
        static NoSale sale;
        return std::unique_ptr<QWidget>(new frmedit(sale::Register(store), sale));
    }) << frmedit::layoutTable();
    QTest::newRow("frmadd") << WindowMaker([](QSqlDatabase store) {
        return std::unique_ptr<QWidget>(new frmadd(sale::Items(store)));
    }) << frmadd::layoutTable();
}

void TestLayout::controlsMatchTheirTable()
{
    QFETCH(WindowMaker, make);
    QFETCH(std::span<const FormLayout::Control>, table);
    WindowFixture fixture;
    QVERIFY(fixture.isValid());
    QWidget* const window = &fixture.hold(make(fixture.db()));

    QStringList rows;
    QList<QWidget*> focusOrder;
    for (const FormLayout::Control& control : table) {
        const QString& name = control.name;
        QVERIFY2(!rows.contains(name), qPrintable(name + u" has two rows"_s));
        rows << name;
        const QList<QWidget*> found =
            window->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        QWidget* widget = found.first();
        QVERIFY2(FormLayout::isOfKind(widget, control.kind), qPrintable(name));

        const QRect place =
            FormLayout::pixelRect(control.left, control.top, control.width, control.height);
        if (isSelfSizing(control.kind)) {
            QCOMPARE(widget->pos(), place.topLeft());
        } else {
            QCOMPARE(widget->geometry(), place);
        }
        const double points =
            control.pointSize > 0 ? control.pointSize : window->font().pointSizeF();
        QCOMPARE(widget->font().pointSizeF(), points);
        QCOMPARE(widget->font().bold(), control.bold);
        QCOMPARE(widget->isEnabled(), control.enabled);
        QCOMPARE(widget->accessibleName(), control.role.isEmpty() ? control.caption : control.role);
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            QCOMPARE(label->text(), control.caption);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), control.caption);
        } else if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
            QCOMPARE(box->text(), QString());
        }
        if (takesFocus(control.kind))
            focusOrder << widget;
    }

    // No control of the window comes from anywhere but its table.
    for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The menu bar holds the commands that came after the form, above it.
        if (child->isWindow() || qobject_cast<const QMenuBar*>(child))
            continue;
        QVERIFY2(rows.contains(child->objectName()),
                 qPrintable(u"no row made "_s + child->objectName()));
    }

    // The focus goes from each control that takes it to the next one of the table.
    for (qsizetype i = 0; i + 1 < focusOrder.size(); ++i) {
        QWidget* next = focusOrder[i]->nextInFocusChain();
        while (next != focusOrder[i + 1] && next != window && !focusOrder.contains(next))
            next = next->nextInFocusChain();
        QCOMPARE(next ? next->objectName() : QString(), focusOrder[i + 1]->objectName());
    }
    fixture.close();
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
