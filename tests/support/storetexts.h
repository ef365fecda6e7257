#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class StoreFixture;

// The store's rows as texts, to compare what a window left in the store with what it should hold.

// A stored value as text; a missing value reads NULL, so that it is told from an empty text.
QString cellText(const QVariant& value);
// The rows of a query, each as its cells joined by "|".
QStringList rowTexts(StoreFixture& store, const QString& sql);
// The rows of each query in turn, each query's rows closed by "--"; a %1 in a query is the
// column of the store's order.
QStringList rowTexts(StoreFixture& store, const QStringList& queries);
// Every sale line in the store, in store order, as "transid|itemcode|itemname|qty|price|total".
QStringList storedLines(StoreFixture& store);
// Every transaction record, in store order, as "transid|paid|Change|totalamount".
QStringList storedTransactions(StoreFixture& store);
