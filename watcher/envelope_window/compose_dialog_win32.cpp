#include "compose_dialog_win32.h"

namespace tw {

bool CWin32ComposeDialog::Run(CComposeMessage&) {
  return false;
}

}  // namespace tw
