#include "values/tenders.h"

#include "values/inivalue.h"

#include <QFileInfo>
#include <QSettings>

#include <optional>

using namespace Qt::StringLiterals;
using IniValue::listText;
using IniValue::scalarText;

namespace Tenders {
namespace {

const QString drawerMark = u":drawer"_s;

// A yes or no key: none when the text is neither.
std::optional<bool> yesOrNo(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == u"yes"_s || word == u"1"_s || word == u"true"_s)
        return true;
    if (word.isEmpty() || word == u"no"_s || word == u"0"_s || word == u"false"_s)
        return false;
    return std::nullopt;
}

void readSwitch(const QSettings& file, const QString& key, Rules& rules, const Tender& tender)
{
    const QString text = scalarText(file.value(key));
    const std::optional<bool> on = yesOrNo(text);
    if (!on) {
        rules.problems << u"[tenders] %1=%2: yes or no."_s.arg(key.section(u'/', 1), text);
        return;
    }
    if (*on)
        rules.tenders << tender;
}

} // namespace

Tender cash()
{
    return {cashId.toString(), u"Cash"_s, true};
}

const Tender* Rules::find(QStringView id) const
{
    for (const Tender& tender : tenders) {
        if (tender.id == id)
            return &tender;
    }
    return nullptr;
}

QString Rules::nameOf(QStringView id) const
{
    if (const Tender* tender = find(id))
        return tender->name;
    if (id == cardId)
        return u"Card"_s;
    if (id == voucherId)
        return u"Voucher"_s;
    return id.toString();
}

QList<Tender> Rules::others() const
{
    QList<Tender> all;
    for (const Tender& tender : tenders) {
        if (!tender.isCash())
            all << tender;
    }
    return all;
}

Rules read(const QString& settingsPath)
{
    Rules rules;
    if (!QFileInfo(settingsPath).isFile())
        return rules;
    const QSettings file(settingsPath, QSettings::IniFormat);
    readSwitch(file, u"tenders/card"_s, rules, {cardId.toString(), u"Card"_s, false});
    readSwitch(file, u"tenders/voucher"_s, rules, {voucherId.toString(), u"Voucher"_s, true});
    for (const QString& entry : listText(file.value(u"tenders/other"_s))) {
        QString name = entry.trimmed();
        const bool drawer = name.endsWith(drawerMark, Qt::CaseInsensitive);
        if (drawer)
            name = name.chopped(drawerMark.size()).trimmed();
        // A shop's tender is kept under its name: it must not pass for cash, card or voucher,
        // nor for a tender named before, or two tenders' records would be one.
        if (name.isEmpty()) {
            rules.problems << u"[tenders] other=%1: each tender needs a name."_s.arg(
                scalarText(file.value(u"tenders/other"_s)));
            continue;
        }
        const QString id = name;
        if (rules.find(id) || id.compare(cashId, Qt::CaseInsensitive) == 0 ||
            id.compare(cardId, Qt::CaseInsensitive) == 0 ||
            id.compare(voucherId, Qt::CaseInsensitive) == 0) {
            rules.problems
                << u"[tenders] other: %1 is named twice, or is cash, card or voucher."_s.arg(name);
            continue;
        }
        rules.tenders << Tender{id, name, drawer};
    }
    const QString to = scalarText(file.value(u"refunds/to"_s, u"original"_s)).trimmed().toLower();
    if (to == u"cash"_s)
        rules.refundsInCash = true;
    else if (to != u"original"_s && !to.isEmpty())
        rules.problems << u"[refunds] to=%1: original or cash."_s.arg(to);
    const QString without = scalarText(file.value(u"refunds/without_receipt"_s));
    if (const std::optional<bool> allowed = yesOrNo(without))
        rules.refundWithoutReceipt = *allowed;
    else
        rules.problems << u"[refunds] without_receipt=%1: yes or no."_s.arg(without);
    return rules;
}

} // namespace Tenders
