// The question whether to trust a server's certificate that did not pass, dialog
// "Tidewatch - Certificate". Windows only.
#pragma once

#include <windows.h>

#include "dialog_base_win32.h"
#include "tls_layer.h"

namespace tw {

class CCertificatePromptDialog : public CDialogBase {
 public:
  CCertificatePromptDialog(CCertificateProblem problem, HINSTANCE module);

  // Opens the dialog without waiting, for a caller that runs the messages itself; false when
  // it cannot be created.
  bool Open(HWND owner);
  // Runs the dialog modally, with the owner disabled meanwhile. True when the user chose Trust.
  bool Run(HWND owner);

  bool Ended() const { return m_ended; }
  bool Accepted() const { return m_accepted; }

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnClose() override { Finish(false); }

 private:
  void Finish(bool accepted);

  CCertificateProblem m_problem;
  HINSTANCE m_module;
  bool m_ended = false;
  bool m_accepted = false;
};

// The question as the accounts ask it, from the watcher's resources.
class CWindowsCertificatePrompt : public CCertificatePrompt {
 public:
  explicit CWindowsCertificatePrompt(HINSTANCE module) : m_module(module) {}
  bool TrustCertificate(PromptOwner owner, const CCertificateProblem& problem) override;

 private:
  HINSTANCE m_module;
};

}  // namespace tw
