/*
 * Shows the certificate question as a dialog built from the module's resources. It runs either
 * modeless through Open, where the caller pumps messages and reads Ended and Accepted, or modal
 * through Run, which returns the answer. OnInit fills the fields from the problem and puts the
 * focus on Cancel. The buttons and closing go through Finish, which records the answer once and
 * ends the dialog. CWindowsCertificatePrompt builds a fresh dialog for each question and runs it
 * modally over the given owner.
 */
#include "certificate_prompt_win32.h"

#include <string>
#include <utility>

#include "resource.h"

namespace tw {

namespace {

// The fingerprint on two lines of 16 pairs, so that it is read whole without scrolling.
std::string FingerprintLines(const std::string& fingerprint) {
  // Each pair takes three characters with its colon, so 48 ends just after the 16th pair's colon.
  // A fingerprint of 32 pairs is 95 characters and splits into 48 and 47.
  constexpr std::size_t kFirstLine = 16 * 3;
  if (fingerprint.size() <= kFirstLine) return fingerprint;
  return fingerprint.substr(0, kFirstLine) + "\r\n" + fingerprint.substr(kFirstLine);
}

}  // namespace

CCertificatePromptDialog::CCertificatePromptDialog(CCertificateProblem problem, HINSTANCE module)
    : m_problem(std::move(problem)), m_module(module) {}

bool CCertificatePromptDialog::Open(HWND owner) {
  // Both flags are cleared so that a dialog object opened a second time does not report the
  // previous answer.
  m_ended = m_accepted = false;
  return CreateModeless(m_module, IDD_CERTIFICATE_PROMPT, owner) != nullptr;
}

bool CCertificatePromptDialog::Run(HWND owner) {
  m_ended = m_accepted = false;
  RunModal(m_module, IDD_CERTIFICATE_PROMPT, owner);
  return m_accepted;
}

BOOL CCertificatePromptDialog::OnInit() {
  SetItemText(IDC_CERTIFICATE_SERVER, m_problem.server);
  SetItemText(IDC_CERTIFICATE_PROBLEM, m_problem.problem);
  SetItemText(IDC_CERTIFICATE_SUBJECT, m_problem.subject);
  SetItemText(IDC_CERTIFICATE_ISSUER, m_problem.issuer);
  SetItemText(IDC_CERTIFICATE_VALID_FROM, m_problem.validFrom);
  SetItemText(IDC_CERTIFICATE_VALID_TO, m_problem.validTo);
  SetItemText(IDC_CERTIFICATE_FINGERPRINT, FingerprintLines(m_problem.fingerprint));
  // Nothing is accepted by a stray Enter: the focus starts on Cancel, the default button.
  FocusItem(IDCANCEL);
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  // FALSE is the answer to dialog initialisation for having set the focus here; TRUE would let
  // Windows focus a control of its own choosing.
  return FALSE;
}

bool CCertificatePromptDialog::OnCommand(int id, int, HWND) {
  switch (id) {
    case IDOK: Finish(true); return true;
    case IDCANCEL: Finish(false); return true;
    default: return false;
  }
}

void CCertificatePromptDialog::Finish(bool accepted) {
  // The guard keeps a second Finish, such as a close arriving after a button, from overwriting the
  // first answer or ending the dialog twice.
  if (m_ended) return;
  m_ended = true;
  m_accepted = accepted;
  End(accepted ? IDOK : IDCANCEL);
}

bool CWindowsCertificatePrompt::TrustCertificate(PromptOwner owner, const CCertificateProblem& problem) {
  CCertificatePromptDialog dialog(problem, m_module);
  // The opaque PromptOwner is taken as the window handle that Run passes on as the dialog's owner.
  return dialog.Run(reinterpret_cast<HWND>(owner));
}

}  // namespace tw
