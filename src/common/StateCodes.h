#pragma once

#include <QStringList>

// The 28 state codes offered by the state-code list, in their fixed order.
const QStringList& StateCodes();
