// Creating accounts and editing them in their property sheet ("General Setup", "Mailbox Setup",
// "Connection"). Every function works on the account it is given, a new account or a working
// copy: nothing is saved here. workingList is the list whose names a new name must differ
// from. Windows only.
#pragma once

#include <windows.h>

#include <memory>

#include "mail_account.h"
#include "page_services_win32.h"

namespace tw {

// A new account from the mail programs found on this machine ("Mail Programs Detected"), or
// chosen by mail program or mail type ("Create New Mail Account"); nullptr when cancelled.
// imported tells whether its settings were read from a mail program.
std::unique_ptr<CMailAccount> NewAccount(HWND owner, CPageServices& services, bool& imported);
// "Create New Mail Account" alone.
std::unique_ptr<CMailAccount> ChooseNewAccount(HWND owner, CPageServices& services);
// The set-up of a new account: its default name and type, the offer of the mail program's
// settings when offerImport, then its property sheet. True when the sheet was confirmed.
bool SetUpNew(HWND owner, CMailAccount& account, bool offerImport, CPageServices& services,
              const CAccountList* workingList);
// The account's property sheet; true when it was closed with OK.
bool EditProperties(HWND owner, CMailAccount& account, CPageServices& services,
                    const CAccountList* workingList);

}  // namespace tw
