// The viewer's frame window: tool bar and header pane in a rebar, the page view, the status bar,
// the menu and accelerators, its settings, and the WM_COPYDATA messages it exchanges with the
// watcher.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "html_view_win32.h"
#include "tideread_doc.h"
#include "viewer_settings_win32.h"

namespace tw::viewer {

// The part of every viewer frame's title after the subject; the watcher finds a running viewer by it.
extern const wchar_t kViewerTitle[];
// Told when a message needs more memory than is left.
extern const wchar_t kOutOfMemoryText[];

// The data words of the WM_COPYDATA messages between the viewer and the watcher.
enum ViewerCopyData : ULONG_PTR {
  kCopyDataOpenFile = 0,
  kCopyDataQuit = 1,
  kCopyDataRunMail = 2229,
  kCopyDataNext = 2262,
  kCopyDataPrevious = 2263,
  kCopyDataEnableTest = 4321,
  kCopyDataDelete = 40020,
  kCopyDataReply = 40022,
  kCopyDataForward = 40023,
  kCopyDataReplyAll = 40037,
};

struct CFrameOptions {
  std::wstring settingsKey = kViewerSettingsKey;
  // The program ends its message loop when the frame goes; tests keep theirs.
  bool quitOnDestroy = true;
  // Tells the user something (text, MB_ flags); tests answer instead of a person.
  std::function<int(HWND owner, const std::wstring& text, UINT flags)> messageBox;
  // Save As asks where to write (the proposed name given); empty when the user cancels. Tests
  // answer instead of the common dialog.
  std::function<std::wstring(HWND owner, const std::wstring& proposed)> chooseSaveFile;
};

class CMainFrame {
 public:
  CMainFrame(HINSTANCE instance, CFrameOptions options);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Creates the window (at the stored rectangle when it has a size) and shows it.
  bool Create(int show);
  // Replaces the document by the message file; a file that cannot be read is reported in a box
  // and leaves the view as it was.
  bool Open(const std::wstring& path);
  // The frame's keyboard shortcuts for a message of the loop; true when it was one.
  bool TranslateKeys(MSG& msg);

  HWND Handle() const { return m_hwnd; }
  HWND HeaderPane() const { return m_header; }
  HWND ToolBar() const { return m_toolBar; }
  HWND StatusBar() const { return m_statusBar; }
  HWND View() const { return m_view.Handle(); }
  // What the rich edit shows when there is no browser control.
  std::wstring ViewText() const { return m_view.FallbackText(); }
  // The bar that offers the remote content a page left out; hidden when there is none.
  HWND RemoteBar() const { return m_remoteBar; }
  // Asks the watcher whether the message commands apply now and enables them by its answer.
  void UpdateCommandStates();
  // A message ran out of memory: the document is let go and the user told.
  void OutOfMemory();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  bool OnCreate();
  void OnCommand(int id);
  LRESULT OnCopyData(const COPYDATASTRUCT& data);
  static HWND FindWatcher();
  void AdoptWatcher(HWND sender);
  LRESULT OnNotify(const NMHDR& header);
  void OnInitMenuPopup(HMENU menu);
  void OnDestroy();
  void Layout();
  void RecordRectangle();
  void SendToWatcher(ULONG_PTR command);
  void SetTitle();
  void ShowPage();
  void ShowRemoteContent();
  void SetStatusText(const std::wstring& text);
  void UpdateIndicators();
  void ToggleToolBar();
  void ToggleStatusBar();
  void SetFontSize(const std::string& fontSize);
  void SaveAs();
  std::wstring ChooseSaveFile(const std::wstring& proposed);
  void PrintSetup();
  std::wstring Prompt(int id, bool tip) const;
  int Tell(const std::wstring& text, UINT flags);

  HINSTANCE m_instance;
  CFrameOptions m_options;
  CViewerSettings m_settings;
  CTidereadDoc m_doc;
  CHtmlView m_view;
  std::wstring m_pagePath;
  HWND m_hwnd = nullptr;
  HWND m_rebar = nullptr;
  HWND m_toolBar = nullptr;
  HWND m_header = nullptr;
  HWND m_statusBar = nullptr;
  HWND m_remoteBar = nullptr;
  HWND m_remoteShow = nullptr;
  HWND m_watcher = nullptr;
  HACCEL m_accelerators = nullptr;
  HGLOBAL m_printerMode = nullptr;
  HGLOBAL m_printerNames = nullptr;
  RECT m_rect{};
  bool m_commandsEnabled = false;
  bool m_remoteAllowed = false;
  bool m_toolBarVisible = true;
  bool m_statusBarVisible = true;
};

// The program: starts the frame on the file the command line names (or empty) and runs its
// message loop; the exit code.
int RunTideread(HINSTANCE instance, const wchar_t* commandLine, int show);

// The file a command line names: a quoted first argument, or the whole line trimmed (the watcher
// passes the path unquoted, and a temporary folder may hold spaces).
std::wstring CommandLineFile(const wchar_t* commandLine);

// Hands the file to a running viewer (a top-level window whose title holds kViewerTitle, not
// except); false when there is none or the path cannot be told.
bool HandToRunningViewer(const std::wstring& path, HWND except);

}  // namespace tw::viewer
