// The key of a dataset's rows, by which a row is found again wherever it stands.
#pragma once

#include <QString>
#include <QVariant>

class TADOQuery;

// The columns of the table's key, joined by ";" as Locate takes them, when the dataset's result holds every one
// of them; empty otherwise (closed, no table, no key).
QString KeyFieldsOf(const TADOQuery &dataSet);
// The current row's values of `keyFields` (KeyFieldsOf's text): the value itself for a one-column key, else the
// list of values, as Locate takes them.
QVariant KeyValueOf(TADOQuery &dataSet, const QString &keyFields);
