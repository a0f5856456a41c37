#pragma once

#include "common/Result.h"

#include <QSqlDatabase>

// The schema's version this program was built for: the number of the last
// script of db/migrations.
int RequiredSchemaVersion();

// The version a database's schema is at: 0 for a database from before the
// version table.
Result<int> ReadSchemaVersion(QSqlDatabase db);

// Fails, saying plainly what to run, when the database's schema is older than
// this program (a newer one is fine: its new tables are simply not used).
Status CheckSchemaVersion(QSqlDatabase db);
