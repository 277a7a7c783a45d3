// The "Connection" page of an account's property sheet: its dial option and dial-up settings.
// Windows only.
#pragma once

#include <functional>
#include <memory>

#include "dialog_base_win32.h"
#include "mail_account.h"
#include "page_services_win32.h"

namespace tw {

// The page over account. validation is the sheet's (its prompts, its page switching and the
// working list); onDialupChosen, when set, hears whether a dial-up option is now chosen (the
// MAPI Mailbox Setup page follows it).
std::unique_ptr<CPropertyPageBase> MakeConnectionPage(CMailAccount& account, CPageServices& services,
                                                      CAccountValidation& validation,
                                                      std::function<void(bool dialupChosen)> onDialupChosen);

}  // namespace tw
