#pragma once

#include "common/Result.h"

#include <QString>
#include <QVariant>

// The database exchanges Latin-1 text. A text holding a character outside
// Latin-1 would be refused by the server or, worse, changed on the way; the
// data layer checks every text before it is written and names the field and
// the character instead.
Status CheckLatin1(const QString& field, const QString& text);
Status CheckLatin1(const QString& field, const QVariant& value);
