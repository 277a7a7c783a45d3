// Waiting on the user-interface thread without freezing it: the thread's messages are handled
// while a socket (or any handle) is not ready. Windows only.
#pragma once

#include <windows.h>

namespace tw {

// Offers a message to the modeless dialogs before it is translated; true when one took it.
using DialogMessageFilter = bool (*)(MSG& msg);
void SetDialogMessageFilter(DialogMessageFilter filter);

// One step of the thread's message loop: the modeless dialogs first, then translation and
// dispatch. The program's main loop and the waits below share it.
void HandleThreadMessage(MSG& msg);

enum class WaitOutcome { kReady, kTimedOut, kCancelled, kFailed };

// Waits until handle is signalled or ms milliseconds have passed (INFINITE: no limit),
// handling the thread's messages in between. A WM_QUIT met on the way is posted again for the
// main loop and, like a cancel request made by a handled message, ends the wait as
// kCancelled (the request then stands for the rest of the check). kFailed leaves the reason
// in GetLastError.
WaitOutcome WaitHandlingMessages(HANDLE handle, DWORD ms);

}  // namespace tw
