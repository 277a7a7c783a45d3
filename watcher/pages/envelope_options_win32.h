// "Envelope Options": which columns the Envelope Information window shows and in which order,
// how it sorts, whether it stays on top, whether Old messages are listed, and its font. Windows
// only.
#pragma once

#include <windows.h>

namespace tw {

class CDefaultNotification;

// Edits the live record: true when the dialog ended with OK (the caller saves). A font chosen
// before Cancel stays in the record.
bool RunEnvelopeOptions(HINSTANCE module, HWND owner, CDefaultNotification& settings);

}  // namespace tw
