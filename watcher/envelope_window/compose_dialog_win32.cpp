/*
 * A modal Win32 dialog in which the user edits a message before it goes out.
 * CWin32ComposeDialog::Run opens a private CDialog over a CComposeMessage and points m_dialog at
 * it only while the dialog runs. So BringForward, Cancel and Handle act on the open window, and
 * they do nothing once it has closed. OnInit fills the fields from the message and clears its
 * recipients. Send reads the fields back into the message and ends with IDOK, while Close ends
 * with IDCANCEL. The window's last normal rectangle is kept in the owner's m_rect between runs.
 */
#include "compose_dialog_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "activity_log.h"
#include "compose_fields.h"
#include "dialog_base_win32.h"
#include "global_settings.h"
#include "help_win32.h"
#include "message_window_parts_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Every edit gets the Ctrl+Enter subclass; only the three header fields are widened by Layout,
// since the body is sized on its own.
const int kEdits[] = {IDC_COMPOSE_BODY, IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_SUBJECT};
const int kHeaderEdits[] = {IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_SUBJECT};

// The same id and SendKeyProc are needed again to remove the subclass.
constexpr UINT_PTR kSendKeySubclass = 1;

RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r = WindowRectOf(control);
  // The two POINTs are the rectangle's left-top and right-bottom corners, moved from screen to
  // dialog client coordinates.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool CtrlHeld() {
  // GetKeyState sets the high bit, which makes the SHORT negative, while the key is down.
  return GetKeyState(VK_CONTROL) < 0;
}

LRESULT CALLBACK SendKeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // The command is posted, so the dialog runs Send after this key message returns; the key still
  // reaches the edit's own procedure.
  if (msg == WM_KEYDOWN && wParam == VK_RETURN && CtrlHeld())
    PostMessageW(GetParent(hwnd), WM_COMMAND, ID_COMPOSE_SEND, 0);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

class CWin32ComposeDialog::CDialog : public CDialogBase {
 public:
  CDialog(CWin32ComposeDialog& owner, CComposeMessage& message)
      : CDialogBase(HELP_TOPIC_COMPOSE), d(owner), m_message(message) {}

  // True only when the dialog ended with IDOK, and only Send ends it that way.
  bool Run() { return RunModal(d.m_module, IDD_COMPOSE, reinterpret_cast<HWND>(m_message.owner)) == IDOK; }
  // Given up from outside, as its Cancel gives it up.
  void GiveUp() { Close(); }

 protected:
  BOOL OnInit() override {
    // The body's place in the template gives the margins Layout keeps: its top stays fixed, and
    // its left margin is reused on the right and bottom.
    const RECT body = ClientRectOf(Handle(), Item(IDC_COMPOSE_BODY));
    m_top = body.top;
    m_left = body.left;
    // Before the toolbar: under Wine a window that owns pop-ups (its tooltip) stays where it is.
    if (d.onTop && d.onTop())
      SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Place();
    SetItemText(IDC_COMPOSE_SUBJECT, m_message.subject);
    SetItemText(IDC_COMPOSE_TO,
                RecipientField(m_message.recipients, {CMailAddress::kSender, CMailAddress::kTo}));
    SetItemText(IDC_COMPOSE_CC, RecipientField(m_message.recipients, {CMailAddress::kCc}));
    HWND edit = Item(IDC_COMPOSE_BODY);
    // Without a limit an edit takes about 32,000 characters, too few for a long quote.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    // The text is UTF-8 throughout (a quote was converted from its charset when it was built):
    // read as another code page, the quote's UTF-8 names and subject would turn into others.
    SetWindowTextW(edit, Widen(m_message.text).c_str());
    // The caret starts at the top, above any quote.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    // What Send reads back replaces the recipients; Bcc recipients are not shown, so not kept.
    m_message.recipients.clear();
    MakeToolbar();
    Layout();
    // A failed subclass is logged, and that field then has no Ctrl+Enter.
    for (int id : kEdits)
      if (!SetWindowSubclass(Item(id), SendKeyProc, kSendKeySubclass, 0))
        d.m_log.AddError("Out of memory error");
    // Focus goes to To if it is empty, otherwise to Subject if that is empty, otherwise to the
    // body.
    const int focus = ItemText(IDC_COMPOSE_TO).empty()        ? IDC_COMPOSE_TO
                      : ItemText(IDC_COMPOSE_SUBJECT).empty() ? IDC_COMPOSE_SUBJECT
                                                              : IDC_COMPOSE_BODY;
    SetFocus(Item(focus));
    // FALSE because focus was set here; TRUE would make the dialog move it to its default control.
    return FALSE;
  }

  bool OnCommand(int id, int /*code*/, HWND /*control*/) override {
    switch (id) {
      case ID_COMPOSE_SEND: Send(); return true;
      // Enter in a single-line field reaches the dialog as OK: only with Ctrl held is it Send.
      case IDOK:
        if (CtrlHeld()) Send();
        return true;
      case IDCANCEL: Close(); return true;
      case ID_ENVELOPE_HELP: ShowHelpTopic(Handle(), HELP_TOPIC_COMPOSE); return true;
      default: return false;
    }
  }

  bool OnNotify(const NMHDR& header, LRESULT& /*result*/) override {
    return AnswerToolbarTip(d.m_module, header);
  }

  void OnClose() override { Close(); }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/) override {
    switch (msg) {
      case WM_SIZE:
        if (HWND toolbar = Item(IDC_COMPOSE_TOOLBAR)) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
        // A minimized window keeps its layout, so that its controls are not squeezed to zero size.
        if (wParam != SIZE_MINIMIZED) Layout();
        RememberRect();
        return true;
      case WM_MOVE: RememberRect(); return true;
      // False lets the default handling of WM_DESTROY go on after the subclasses are removed.
      case WM_DESTROY: RemoveSubclasses(); return false;
      default: return false;
    }
  }

 private:
  void Place() {
    HWND hwnd = Handle();
    // Stops RememberRect while MoveWindow runs; the rectangle is stored once, afterwards.
    m_placing = true;
    // A negative right edge marks that no rectangle has been kept yet, so the window is centred in
    // the work area.
    const bool shown = d.m_rect.right >= 0;
    const RECT r = shown ? d.m_rect : CentredInWorkArea(hwnd);
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    m_placing = false;
    d.m_rect = WindowRectOf(hwnd);
  }

  void RememberRect() {
    HWND hwnd = Handle();
    // A minimized or maximized rectangle is not kept, so the next run opens at the normal size.
    if (!hwnd || m_placing || IsIconic(hwnd) || IsZoomed(hwnd)) return;
    d.m_rect = WindowRectOf(hwnd);
  }

  void Layout() {
    HWND hwnd = Handle();
    RECT client{};
    GetClientRect(hwnd, &client);
    // Clamped at zero: a window smaller than its margins gives empty controls rather than negative
    // sizes.
    const int width = std::max(0, static_cast<int>(client.right) - 2 * m_left);
    const int height = std::max(0, static_cast<int>(client.bottom) - m_top - m_left);
    MoveWindow(Item(IDC_COMPOSE_BODY), m_left, m_top, width, height, TRUE);
    // The header fields reach as far right as the body.
    for (int id : kHeaderEdits) {
      const RECT r = ClientRectOf(hwnd, Item(id));
      // Each field stretches from its own left edge to the body's right edge, at m_left + width.
      MoveWindow(Item(id), r.left, r.top, std::max(0, m_left + width - static_cast<int>(r.left)),
                 r.bottom - r.top, TRUE);
    }
  }

  void MakeToolbar() {
    const BYTE plain = BTNS_BUTTON | BTNS_AUTOSIZE;
    TBBUTTON buttons[] = {
        {11, ID_COMPOSE_SEND, TBSTATE_ENABLED, plain, {}, 0, reinterpret_cast<INT_PTR>(L"Send")},
        {2, IDCANCEL, TBSTATE_ENABLED, plain, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {8, ID_ENVELOPE_HELP, TBSTATE_ENABLED, plain, {}, 0, -1},
    };
    HWND toolbar = MakeMessageToolbar(Handle(), d.m_module, IDC_COMPOSE_TOOLBAR, buttons,
                                      sizeof buttons / sizeof buttons[0]);
    if (!toolbar) return;
    // With close buttons turned off in the settings, Cancel is hidden; Escape and the window's
    // close still call Close.
    if (!d.m_settings.showCloseButtons) SendMessageW(toolbar, TB_HIDEBUTTON, IDCANCEL, TRUE);
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  }

  void RemoveSubclasses() {
    // Called from Send, Close and WM_DESTROY, so the subclasses are removed before the edits are
    // destroyed.
    for (int id : kEdits) RemoveWindowSubclass(Item(id), SendKeyProc, kSendKeySubclass);
  }

  void Send() {
    RememberRect();
    m_message.sent = true;
    m_message.text = ItemText(IDC_COMPOSE_BODY);
    // Rebuilt from the To and Cc fields only, so a sender shown in To comes back as a To address.
    m_message.recipients.clear();
    AppendRecipientField(m_message.recipients, ItemText(IDC_COMPOSE_TO), CMailAddress::kTo);
    AppendRecipientField(m_message.recipients, ItemText(IDC_COMPOSE_CC), CMailAddress::kCc);
    m_message.subject = ItemText(IDC_COMPOSE_SUBJECT);
    RemoveSubclasses();
    End(IDOK);
  }

  void Close() {
    RememberRect();
    RemoveSubclasses();
    End(IDCANCEL);
  }

  CWin32ComposeDialog& d;
  CComposeMessage& m_message;
  int m_top = 0, m_left = 0;
  bool m_placing = false;
};

bool CWin32ComposeDialog::Run(CComposeMessage& message) {
  // Only one compose window at a time: an open one is raised, and this call returns false without
  // showing another.
  if (BringForward()) return false;
  CDialog dialog(*this, message);
  // m_dialog points to a local variable and is cleared as soon as the modal loop returns.
  m_dialog = &dialog;
  const bool sent = dialog.Run();
  m_dialog = nullptr;
  return sent;
}

bool CWin32ComposeDialog::BringForward() {
  if (!m_dialog) return false;
  if (HWND hwnd = Handle()) {
    // A minimized window is restored first, since raising it alone would leave it as an icon.
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
  }
  return true;
}

bool CWin32ComposeDialog::Cancel() {
  if (!m_dialog) return false;
  // Ends the dialog as its Cancel button does, with IDCANCEL, so Run returns false.
  m_dialog->GiveUp();
  return true;
}

HWND CWin32ComposeDialog::Handle() const {
  return m_dialog ? m_dialog->Handle() : nullptr;
}

}  // namespace tw
