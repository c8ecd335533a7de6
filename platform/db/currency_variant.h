// Currency carried in a QVariant (field values and parameters of money columns).
#pragma once

#include <QMetaType>
#include <QVariant>

#include "platform/currency.h"

Q_DECLARE_METATYPE(Currency)

inline QVariant CurrencyVariant(Currency value) { return QVariant::fromValue(value); }
inline bool IsCurrencyVariant(const QVariant &value) { return value.metaType() == QMetaType::fromType<Currency>(); }
