// The "Tidewatch Activity Log" window: a modeless dialog that shows the activity log, newest
// line first, and follows the log while it is open. Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "activity_log.h"
#include "dialog_base_win32.h"

namespace tw {

struct CGlobalSettings;
class CSettingsStore;

class CActivityLogWindow : public CDialogBase, public CActivityLogView {
 public:
  // Becomes the log's view for its whole life; the log, settings and store must outlive it.
  // rootPath is the instance's settings root, where "ShowEachError" is saved on closing.
  CActivityLogWindow(CActivityLog& log, CGlobalSettings& settings, CSettingsStore& store,
                     std::string rootPath, HINSTANCE module);
  ~CActivityLogWindow() override;

  // Opens the window beside the task bar, or brings the open one to the top where it is.
  void Show(HWND owner);

  bool IsOpen() const override { return Handle() != nullptr; }
  // The line goes first in the window, which comes to the top, once the message loop runs.
  void ShowNewLine(const CLogEntry& entry) override;
  void OpenForError() override { Show(nullptr); }
  void ClearText() override;

  // The task bar's screen rectangle, false when there is none; tests put their own here.
  std::function<bool(RECT&)> taskbarRect;
  // Told the dialog's handle when it opens and nullptr when it is gone, for the message
  // loop's list of modeless dialogs.
  std::function<void(HWND)> onHandleChanged;

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnClose() override { Close(); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnDestroyed() override;

 private:
  void ShowPendingLines();
  void Close();
  void CopyAll();
  void Place();
  void BringToTop();
  HWND Edit() const;

  CActivityLog& m_log;
  CGlobalSettings& m_settings;
  CSettingsStore& m_store;
  std::string m_rootPath;
  HINSTANCE m_module;
  std::vector<std::wstring> m_pending;  // oldest first
};

}  // namespace tw
