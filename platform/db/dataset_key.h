// The key of a dataset's rows, by which a row is found again wherever it stands.
#pragma once

#include <QString>

class TADOQuery;

// The columns of the table's key, joined by ";" as Locate takes them, when the dataset's result holds every one
// of them; empty otherwise (closed, no table, no key).
QString KeyFieldsOf(const TADOQuery &dataSet);
