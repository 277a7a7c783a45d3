#include "mailboxes_page_win32.h"

namespace tw {

namespace {
// Placeholder until the Mailboxes page lands.
class CPlaceholderPage : public CPropertyPageBase {};
}  // namespace

std::unique_ptr<CPropertyPageBase> MakeMailboxesPage(CPropertiesWorkingCopy&, CPageServices&) {
  return std::make_unique<CPlaceholderPage>();
}

}  // namespace tw
