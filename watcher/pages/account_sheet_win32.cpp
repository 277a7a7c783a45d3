#include "account_sheet_win32.h"

namespace tw {

// Placeholders until the account sheet lands.
std::unique_ptr<CMailAccount> NewAccount(HWND, CPageServices&, bool& imported) {
  imported = false;
  return nullptr;
}
std::unique_ptr<CMailAccount> ChooseNewAccount(HWND, CPageServices&) {
  return nullptr;
}
bool SetUpNew(HWND, CMailAccount&, bool, CPageServices&, const CAccountList*) {
  return false;
}
bool EditProperties(HWND, CMailAccount&, CPageServices&, const CAccountList*) {
  return false;
}

}  // namespace tw
