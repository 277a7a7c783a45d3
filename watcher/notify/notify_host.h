// What the notification engine asks of the rest of the program. The main window implements it:
// every call acts for the main window, which owns whatever window or program a call starts.
#pragma once

#include <string>
#include <vector>

#include "message_summary.h"
#include "notification.h"

namespace tw {

class CMailAccount;

class CNotifyHost : public CRepeatTimerHost {
 public:
  // MessageBeep with MB_OK.
  virtual void Beep() = 0;
  // Sounds, videos, programs and documents; parameters are passed as given.
  virtual void PlayMediaFile(const std::string& path, const std::string& parameters,
                             const std::string& directory) = 0;
  // Each run places its first message window at a quarter of the screen again.
  virtual void ResetMessageWindowPosition() = 0;
  // One notification message window; text is already expanded for the message.
  virtual void ShowNotificationMessage(const std::string& sender, const std::string& subject,
                                       const std::string& received, const std::string& text) = 0;
  virtual bool IsEnvelopeWindowOpen() = 0;
  // Creates the Envelope Information window when needed, brings it up and reloads it.
  virtual void ShowEnvelope() = 0;
  // When the window is open: the list sorted and the window reloaded where it stands.
  virtual void RefreshEnvelope() = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  // The automatic actions: sent, deleted or printed without showing a window.
  virtual void ReplyOrForward(CMailAccount& account, const CMessageSummary& message,
                              const std::vector<CMailAddress>& recipients, const std::string& prefix,
                              const std::string& text, bool includeOriginal) = 0;
  virtual void DeleteOnServer(CMailAccount& account, const std::string& identity) = 0;
  virtual void PrintMessage(CMailAccount& account, CMessageSummary& message) = 0;
};

}  // namespace tw
