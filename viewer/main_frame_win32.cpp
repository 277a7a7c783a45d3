#include "main_frame_win32.h"

namespace tw::viewer {

int RunTideread(HINSTANCE, const wchar_t*, int) {
  return 0;
}

}  // namespace tw::viewer
