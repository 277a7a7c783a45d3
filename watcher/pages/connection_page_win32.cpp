#include "connection_page_win32.h"

namespace tw {

namespace {
// Placeholder until the Connection page lands.
class CPlaceholderPage : public CPropertyPageBase {};
}  // namespace

std::unique_ptr<CPropertyPageBase> MakeConnectionPage(CMailAccount&, CPageServices&, CAccountValidation&,
                                                      std::function<void(bool)>) {
  return std::make_unique<CPlaceholderPage>();
}

}  // namespace tw
