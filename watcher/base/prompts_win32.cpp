/*
 * Turns the portable button and icon choices into MessageBoxW style bits, widens the UTF-8 text
 * and caption, and maps the button the user pressed back to a PromptAnswer.
 */
#include "prompts_win32.h"

#include <windows.h>

#include "utf.h"

namespace tw {

PromptAnswer CWin32Prompts::Message(PromptOwner owner, const std::string& text, const std::string& caption,
                                    PromptButtons buttons, PromptIcon icon) {
  UINT type = 0;
  switch (buttons) {
    case PromptButtons::Ok: type |= MB_OK; break;
    case PromptButtons::OkCancel: type |= MB_OKCANCEL; break;
    case PromptButtons::YesNo: type |= MB_YESNO; break;
    case PromptButtons::YesNoCancel: type |= MB_YESNOCANCEL; break;
  }
  switch (icon) {
    case PromptIcon::None: break;
    case PromptIcon::Information: type |= MB_ICONINFORMATION; break;
    case PromptIcon::Warning: type |= MB_ICONWARNING; break;
    case PromptIcon::Error: type |= MB_ICONERROR; break;
    case PromptIcon::Question: type |= MB_ICONQUESTION; break;
  }
  // An owner of 0 becomes a null HWND, which gives an unowned box.
  int rc = MessageBoxW(reinterpret_cast<HWND>(owner), Widen(text).c_str(), Widen(caption).c_str(), type);
  switch (rc) {
    case IDYES: return PromptAnswer::Yes;
    case IDNO: return PromptAnswer::No;
    case IDCANCEL: return PromptAnswer::Cancel;
    // IDOK lands here, and so does any other code, including the 0 that MessageBoxW returns when
    // it fails.
    default: return PromptAnswer::Ok;
  }
}

}  // namespace tw
