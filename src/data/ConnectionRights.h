#pragma once

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>

// How much the connection's login role may do beyond what the program needs.
// The stations should log in as members of varnel_usuarios; a superuser or
// the schema's owner can drop tables, rewrite sent titles and switch the
// audit trail off.
enum class ConnectionRights {
    Ordinary,
    SchemaOwner, // the owner of schema varnel, or a member of the owner's role
    Superuser,
};

Result<ConnectionRights> ReadConnectionRights(QSqlDatabase db);

// The one-line warning for a connection with more rights than it needs
// (empty for an ordinary one), naming the role.
QString ExcessRightsWarning(ConnectionRights rights, const QString& role);
