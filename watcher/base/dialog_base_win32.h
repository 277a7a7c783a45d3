// Dialog objects behind dialog resources, in three forms: modeless, modal and property page.
// The dialog procedure finds the object through DWLP_USER and hands it the messages; help
// (F1, the context menu and the Help button) is answered here for every dialog. Windows only.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "prompts.h"

namespace tw {

// A dialog resource, named by number or by string.
class CResourceName {
 public:
  CResourceName(int id) : m_name(MAKEINTRESOURCEW(id)) {}  // NOLINT: either form reads alike
  CResourceName(const wchar_t* name) : m_name(name) {}     // NOLINT
  LPCWSTR Get() const { return m_name; }

 private:
  LPCWSTR m_name;
};

class CDialogBase {
 public:
  // helpTopic: the dialog's own help topic; 0 leaves F1, the context menu and the Help button
  // to the dialog's handlers.
  explicit CDialogBase(DWORD helpTopic = 0) : m_helpTopic(helpTopic) {}
  CDialogBase(const CDialogBase&) = delete;
  CDialogBase& operator=(const CDialogBase&) = delete;
  // A window still open is destroyed without calling back into the object being torn down.
  virtual ~CDialogBase();

  HWND Handle() const { return m_hwnd; }
  DWORD HelpTopic() const { return m_helpTopic; }

  // The dialog's controls by id.
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
  std::string ItemText(int id) const;
  // The same for a secret such as a password: the wide copy is wiped once converted.
  std::string SecretItemText(int id) const;
  void SetItemText(int id, const std::string& text);
  // False, with value untouched, when the text is no number or out of the type's range.
  bool ItemNumber(int id, std::uint32_t& value) const;
  bool ItemNumber(int id, std::int32_t& value) const;
  void SetItemNumber(int id, std::uint32_t value);
  void SetItemNumber(int id, std::int32_t value);
  bool IsItemChecked(int id) const;
  void SetItemChecked(int id, bool checked);
  // The most characters an edit takes.
  void LimitItemText(int id, std::size_t maxChars);
  void EnableItem(int id, bool enabled);
  void ShowItem(int id, bool shown);
  // Through the dialog manager, which also moves the default button and selects an edit's text.
  void FocusItem(int id);

 protected:
  // A modeless dialog; nullptr when it cannot be created.
  HWND CreateModeless(HINSTANCE module, CResourceName resource, HWND owner);
  // A modal dialog: runs its own message loop with the owner disabled until End, and returns
  // End's result; -1 when it cannot be created.
  INT_PTR RunModal(HINSTANCE module, CResourceName resource, HWND owner);
  // Ends either form: RunModal returns result, a modeless dialog is destroyed.
  void End(INT_PTR result);
  void Destroy();
  bool IsModal() const { return m_modal; }

  // The result of WM_INITDIALOG: TRUE lets the dialog manager set the focus.
  virtual BOOL OnInit() { return TRUE; }
  // A WM_COMMAND; false leaves it to the dialog manager (and the Help button to the help topic).
  virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }
  // A WM_NOTIFY; result becomes the message's result (DWLP_MSGRESULT) when it returns true.
  virtual bool OnNotify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
  // The close box (WM_CLOSE).
  virtual void OnClose() { End(IDCANCEL); }
  // Any other message; false leaves it to the dialog manager.
  virtual bool OnMessage(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return false; }
  // After the window is gone and Handle() is nullptr, however it was destroyed.
  virtual void OnDestroyed() {}

  // With a help topic only. F1: the control's topic, the dialog's when F1 was not on a window.
  virtual void OnHelpKey(const HELPINFO& info);
  // With a help topic only. The context menu: position is in screen coordinates, -1 when it
  // came from the keyboard.
  virtual void OnContextHelp(HWND target, LPARAM position);

  // The dialog procedure's work once the object is known; initialising is the object on
  // WM_INITDIALOG, which each form finds in its own way.
  static INT_PTR Route(CDialogBase* initialising, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  DWORD m_helpTopic;
  bool m_modal = false;
};

// A page of a property sheet. The sheet keeps the page's window; the object answers its
// notifications. Pages of a modal sheet are usually owned by whoever runs the sheet; a page
// handed to the sheet with HandOver lives exactly as long as the sheet's page.
class CPropertyPageBase : public CDialogBase {
 public:
  explicit CPropertyPageBase(DWORD helpTopic = 0) : CDialogBase(helpTopic) {}

  // The page for PROPSHEETHEADERW::ppsp (or CreatePropertySheetPageW): its dialog procedure
  // reaches this object, which must outlive the page. Flags, title and icon are the caller's.
  PROPSHEETPAGEW Describe(HINSTANCE module, CResourceName resource);
  // The same, with the object deleted when the sheet releases its page.
  static PROPSHEETPAGEW HandOver(std::unique_ptr<CPropertyPageBase> page, HINSTANCE module,
                                 CResourceName resource);

  // Brings the sheet to this page, by its position among the sheet's pages, unless it is in view:
  // OK reaches every page that was shown, so a page that refuses may be hidden. Selecting the
  // page in view would ask it to be left, so that is not done.
  void BringForward();

 protected:
  // PSN_SETACTIVE: false keeps the sheet off this page.
  virtual bool OnSetActive() { return true; }
  // PSN_KILLACTIVE: false keeps the user on this page (its values do not hold).
  virtual bool OnKillActive() { return true; }
  // PSN_APPLY: false keeps the sheet open on this page.
  virtual bool OnApply() { return true; }
  // PSN_RESET: the sheet is cancelled.
  virtual void OnReset() {}
  // PSN_HELP, the sheet's Help button: the page's topic.
  virtual void OnHelpButton();

  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  // The sheet closes itself; a page never ends on its own.
  void OnClose() override {}
  // F1 on a control only.
  void OnHelpKey(const HELPINFO& info) override;
  // A click on the page itself (or on a static text, which lets clicks through) asks for the
  // page's topic: the page's own id is no control's.
  void OnContextHelp(HWND target, LPARAM position) override;

 private:
  static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static UINT CALLBACK Released(HWND hwnd, UINT msg, PROPSHEETPAGEW* page);
};

// Prompts that bring a page forward before they show anything, for the checks a page runs while
// OK visits every page: the refusal then stands over the page whose field it names.
class CPageForwardPrompts : public CPrompts {
 public:
  CPageForwardPrompts(CPropertyPageBase& page, CPrompts& prompts) : m_page(page), m_prompts(prompts) {}
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon icon) override {
    m_page.BringForward();
    return m_prompts.Message(owner, text, caption, buttons, icon);
  }

 private:
  CPropertyPageBase& m_page;
  CPrompts& m_prompts;
};

// The system's chooser of a file to open, titled title. filter holds its parts separated by bars
// ("Programs|*.exe|All Files|*.*|"); the chooser opens at start. filterIndex, when given, names
// the part shown first (from 1) and takes the one the user last chose. The chosen file, which
// exists; nothing when the user cancelled.
std::optional<std::string> ChooseFileToOpen(HWND owner, const std::string& title, const std::string& filter,
                                            const std::string& start, DWORD* filterIndex = nullptr);

// Runs a modal property sheet and tells whether it was closed with OK. The control itself
// reports OK as a positive result only when some page called itself changed, which a sheet
// without Apply never needs; here every OK that closes the sheet counts. A callback the header
// names still runs.
bool RunModalPropertySheet(PROPSHEETHEADERW& header);

}  // namespace tw
