// DatabaseIdentity: kept by the connection when it opens.
#include "platform/db/database_identity.h"

#include "platform/db/connection.h"
#include "platform/db/connection_private.h"

QString DatabaseIdentity(const TADOConnection &connection) {
  return connection.Connected() ? connection.Private().identity : QString();
}
