#include "register/cashmovedialog.h"

#include "toolkit/messagebox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using sale::Refusal;

CashMoveDialog::CashMoveDialog(sale::Register shop, sale::DrawerMoveKind kind, QWidget* parent)
    : QDialog(parent), m_register(std::move(shop)), m_kind(kind)
{
    setObjectName(u"CashMoveDialog"_s);
    setWindowTitle(sale::kindName(kind));

    m_amountBox = new QLineEdit(this);
    m_amountBox->setObjectName(u"amountBox"_s);
    m_amountBox->setAccessibleName(u"Amount"_s);
    m_reasonBox = new QLineEdit(this);
    m_reasonBox->setObjectName(u"reasonBox"_s);
    m_reasonBox->setAccessibleName(u"Reason"_s);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QDialogButtonBox::Ok);
    m_okButton->setObjectName(u"okButton"_s);
    m_okButton->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"cancelButton"_s);

    auto* form = new QFormLayout(this);
    form->addRow(kind == sale::DrawerMoveKind::PaidIn ? u"&Amount put in:"_s
                                                      : u"&Amount taken out:"_s,
                 m_amountBox);
    form->addRow(u"&Reason:"_s, m_reasonBox);
    form->addRow(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &CashMoveDialog::keep);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_amountBox->setFocus();
}

CashMoveDialog::~CashMoveDialog() = default;

void CashMoveDialog::keep()
{
    const auto moved =
        m_register.moveCash({m_kind, m_amountBox->text().trimmed(), m_reasonBox->text().trimmed()});
    if (!moved) {
        MessageBox::error(this, moved.refusal().message);
        QLineEdit* mend =
            moved.refusal().reason == Refusal::Reason::NoReasonGiven ? m_reasonBox : m_amountBox;
        mend->setFocus();
        mend->selectAll();
        return;
    }
    m_moved = moved.value();
    accept();
}
