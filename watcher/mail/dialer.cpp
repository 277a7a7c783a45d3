/*
 * QueryDialup never reports a connection; Dial never dials, marks accounts without a connection
 * type connected, and otherwise returns true when already connected, else dialIfNeeded.
 */
#include "dialer.h"

#include "mail_account.h"

namespace tw {

bool CNoDialer::QueryDialup(CMailAccount& account, bool& needed, bool& connected, bool& anyConnected) {
  needed = account.dialup.connectionType;
  connected = false;
  anyConnected = false;
  return true;
}

bool CNoDialer::Dial(CMailAccount& account, bool& connected, bool& dialled) {
  dialled = false;
  if (!account.dialup.connectionType) {
    connected = true;
    return true;
  }
  if (connected) return true;
  return account.dialIfNeeded;
}

}  // namespace tw
