/*
 * Lets the user-interface thread wait on a handle while still handling its own messages.
 * HandleThreadMessage is the single message step, offering each message to the filter set by
 * SetDialogMessageFilter before translating and dispatching it. WaitHandlingMessages alternates
 * between MsgWaitForMultipleObjectsEx and draining the queue through that step, until the handle
 * is signalled, the deadline passes, a WM_QUIT arrives or the shared cancel flag is set.
 */
#include "message_wait_win32.h"

#include "network.h"

namespace tw {

namespace {
// Null until SetDialogMessageFilter is called, and then every message goes through
// HandleThreadMessage's filter check first.
DialogMessageFilter g_filter = nullptr;
}

void SetDialogMessageFilter(DialogMessageFilter filter) {
  g_filter = filter;
}

void HandleThreadMessage(MSG& msg) {
  if (g_filter && g_filter(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

WaitOutcome WaitHandlingMessages(HANDLE handle, DWORD ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (NetworkCancelRequested()) return WaitOutcome::kCancelled;
    DWORD left = INFINITE;
    if (ms != INFINITE) {
      // The deadline runs from the first call, so time spent handling messages counts against it.
      // With ms 500 and 480 already spent, the next wait gets 20.
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= ms) return WaitOutcome::kTimedOut;
      left = static_cast<DWORD>(ms - spent);
    }
    // MWMO_INPUTAVAILABLE: messages already in the queue wake the wait too, not only new ones.
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0) return WaitOutcome::kReady;
    if (woken == WAIT_TIMEOUT) return WaitOutcome::kTimedOut;
    // WAIT_OBJECT_0 + 1 means input is waiting in the queue; any other value ends the wait as
    // kFailed.
    if (woken != WAIT_OBJECT_0 + 1) return WaitOutcome::kFailed;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        RequestNetworkCancel();
        return WaitOutcome::kCancelled;
      }
      HandleThreadMessage(msg);
      // Checked after each message so that no further queued messages are handled once a handled
      // one has asked to cancel.
      if (NetworkCancelRequested()) return WaitOutcome::kCancelled;
    }
  }
}

}  // namespace tw
