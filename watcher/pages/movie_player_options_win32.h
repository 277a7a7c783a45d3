// "Continuous Movie Player Options": how the movie player shows videos. Windows only.
#pragma once

#include "dialog_base_win32.h"

namespace tw {

struct CMoviePlayerOptions;

class CMoviePlayerOptionsDialog : public CDialogBase {
 public:
  explicit CMoviePlayerOptionsDialog(CMoviePlayerOptions& options);
  // True when OK stored the controls into the options; Cancel leaves them untouched.
  bool Run(HINSTANCE module, HWND owner);

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  CMoviePlayerOptions& m_options;
};

}  // namespace tw
