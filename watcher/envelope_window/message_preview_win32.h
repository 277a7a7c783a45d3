// Previewing one message: the built-in Message Preview dialog (headers and the raw body as text)
// or the hand-off to the message viewer program through a temporary file. Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tw {

class CAccountList;
class CEnvelopeWindow;
class CMessageActions;
class CMessageSummary;
class CNotificationList;
class CPrompts;
class CActivityLog;
struct CGlobalSettings;

// What a preview uses of the program.
struct CPreviewServices {
  HINSTANCE module;
  CAccountList& accounts;
  CGlobalSettings& settings;
  CNotificationList& notifications;  // the envelope values: font, which buttons show
  CPrompts& prompts;
  CActivityLog& log;
  CMessageActions& actions;
  CEnvelopeWindow& envelope;
  std::function<HWND()> mainWindow;  // told to the viewer as the sender of its requests
  std::function<void(bool)> setWaitCursor;
};

// The one preview of the process and what it keeps for the run (where the dialog stood).
class CMessagePreview {
 public:
  explicit CMessagePreview(CPreviewServices services);
  ~CMessagePreview();
  CMessagePreview(const CMessagePreview&) = delete;
  CMessagePreview& operator=(const CMessagePreview&) = delete;

  // Shows the message, in the viewer program or the built-in dialog as the settings say; true
  // when something was shown.
  bool PreviewMessage(HWND owner, CMessageSummary& message);
  // The built-in dialog, modal, owned by owner; returns when it closes.
  void RunDialog(HWND owner, CMessageSummary& message);

  // The open dialog, or nullptr.
  HWND Handle() const;
  // Where every hand-off to the viewer writes the message: the temporary folder and
  // "twtmp0.mime".
  static std::wstring TemporaryFilePath();
  // The viewer program that is started when none runs: Tideread.exe beside this program unless
  // set (tests name one that is missing, or one of their own).
  std::wstring viewerProgram;
  // How long a running viewer may take to accept a message, in milliseconds (tests wait less).
  DWORD viewerAnswerTimeout = 10000;

 private:
  class CDialog;
  friend class CDialog;

  // textFetched: the text was fetched for this preview already (a hand-off fell back here).
  void RunDialog(HWND owner, CMessageSummary& message, bool textFetched);
  void TellViewer(HWND viewer, const std::wstring& path);

  CPreviewServices m_services;
  CDialog* m_dialog = nullptr;  // while the dialog runs
  bool m_placed = false;        // shown before in this run: m_rect holds where
  RECT m_rect{-1, -1, -1, -1};
  HFONT m_font = nullptr;
  bool m_viewerMissingTold = false;
};

}  // namespace tw
