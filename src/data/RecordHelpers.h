#pragma once

#include "common/Result.h"

#include <QString>

class TDTM;

// True when at least one row of the table holds the value in the column.
// On a database error the result is the error, whose message is the fixed
// "Error: <message>Unidade: Ufuncoes rotina: GetExists" the user is shown.
Result<bool> GetExists(TDTM& dtm, const QString& tableWord, const QString& column, const QString& value);

// The next free key of the table: the largest "COD_" + table word of all rows,
// whatever their status, plus one; 1 for an empty table.
Result<int> NextKey(TDTM& dtm, const QString& tableWord);
