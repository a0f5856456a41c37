#pragma once

#include "common/Result.h"

#include <QString>

// The user's words for a failure that a library reports in its own: one
// Portuguese sentence that says what happened and what to do. The library's
// and the server's own text stays beside it as the error's detail, for the
// one who has to look further.

// A connection to the database that could not be made.
QString DatabaseConnectFailureText();

// A statement that failed for this kind of reason; empty for the kinds whose
// message is the database's own refusal (a rule, a constraint, a trigger of
// the schema, which speak for themselves).
QString DatabaseFailureText(ErrorKind kind);

// A transfer to `server` that failed with this libcurl result code. Empty
// for a server that could not be trusted (certificate or host key refused,
// no secure connection) and for a transfer the program stopped: the sender
// words those itself, with what to check.
QString TransferFailureText(int curlCode, const QString& server);
