/*
 * Shows a waiting message either in a modal preview dialog or by handing it to a separate viewer
 * program. PreviewMessage chooses by setting: for the viewer it fetches the text, writes it to one
 * fixed temporary file, and sends that path by WM_COPYDATA to a window found by its title, or
 * starts the viewer program, falling back to the dialog when the executable is absent. The nested
 * CDialog runs modally inside RunDialog and shares the owner's remembered rectangle and font.
 * Reply, forward, print and delete go back to the envelope window as posted commands while the
 * shown message is still selected there; next and previous move that selection and refill the same
 * dialog.
 */
#include "message_preview_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "activity_log.h"
#include "dialog_base_win32.h"
#include "envelope_window_win32.h"
#include "global_settings.h"
#include "help_win32.h"
#include "mail_account.h"
#include "message_actions.h"
#include "message_summary.h"
#include "message_window_parts_win32.h"
#include "notification.h"
#include "private_file_win32.h"
#include "prompts.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

const char kCaption[] = "Tidewatch";
const char kNoLongerListedText[] = "Message is no longer in Envelope Window.";
const char kViewerMissingText[] =
    "The message viewer (Tideread.exe) is not installed beside Tidewatch. The message is shown in the "
    "built-in preview instead.";
const wchar_t kViewerTitle[] = L"Tidewatch Message Viewer";
// The viewer reads the path from a buffer of this size.
constexpr DWORD kViewerPathBytes = 260;
// The placeholder of a message the server no longer has is no message: the viewer would read its
// first line as a header. It gets one with a header block.
const char kGoneMessageHeader[] = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";

// The edits whose Ctrl keys are redirected; they are subclassed at init and unsubclassed on
// destroy.
const int kEdits[] = {IDC_PREVIEW_BODY, IDC_PREVIEW_FROM, IDC_PREVIEW_RECEIVED,
                      IDC_PREVIEW_TO,   IDC_PREVIEW_CC,   IDC_PREVIEW_SUBJECT};
// The header fields whose right edge follows the body's in Layout.
const int kHeaderEdits[] = {IDC_PREVIEW_FROM, IDC_PREVIEW_TO, IDC_PREVIEW_CC, IDC_PREVIEW_SUBJECT,
                            IDC_PREVIEW_RECEIVED};

RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r = WindowRectOf(control);
  // Two POINTs in a row are the RECT's corners, so one call maps the whole rectangle from screen
  // to dialog coordinates.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The Ctrl keys of the dialog's edits; 0 for a key the edit keeps.
unsigned PreviewKeyCommand(WPARAM key, bool shift) {
  // Ctrl+Shift+R selects reply-all and plain Ctrl+R reply; any other key gives 0 and the edit
  // handles it as usual.
  switch (key) {
    case VK_UP: return ID_ENVELOPE_PREVIOUS;
    case VK_DOWN: return ID_ENVELOPE_NEXT;
    case 'D': return ID_PREVIEW_DELETE;
    case 'F': return ID_PREVIEW_FORWARD;
    case 'M': return ID_ENVELOPE_RUN_MAIL;
    case 'P': return ID_PREVIEW_PRINT;
    case 'R': return shift ? ID_PREVIEW_REPLY_ALL : ID_PREVIEW_REPLY;
    default: return 0;
  }
}

LRESULT CALLBACK EditKeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // GetKeyState is negative while the key is down, so only Ctrl combinations are looked at.
  if (msg == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
    if (const unsigned command = PreviewKeyCommand(wParam, GetKeyState(VK_SHIFT) < 0)) {
      // Sent to the dialog as WM_COMMAND, so a key runs through the same OnCommand as the toolbar
      // button; returning 0 keeps the edit from acting on the key itself.
      SendMessageW(GetParent(hwnd), WM_COMMAND, command, 0);
      return 0;
    }
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

constexpr UINT_PTR kKeySubclass = 1;

// The body as the edit shows it: the bytes read as Windows-1252, as the text has no charset of
// its own here; a NUL would end the edit's text, so it shows as a space.
std::wstring BodyText(std::string_view body) {
  // Example: the bytes "a\0b" show as "a b"; without the replacement the edit would end at "a".
  std::string bytes(body);
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  return Widen(Cp1252ToUtf8(bytes));
}

std::string Recipients(const CMessageSummary& message, int kind) {
  std::string joined;
  for (const CMailAddress& recipient : message.recipients) {
    if (recipient.kind != kind) continue;
    if (!joined.empty()) joined += "; ";
    joined += recipient.name.empty() ? recipient.address : recipient.name;
  }
  return joined;
}

std::wstring ViewerPath() {
  std::vector<wchar_t> module(MAX_PATH);
  for (;;) {
    // GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles
    // until the path fits; a failure gives the bare executable name, which is resolved from the
    // current folder.
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) return L"Tideread.exe";
    if (length < module.size()) break;
    module.resize(module.size() * 2);
  }
  std::wstring path(module.data());
  const std::size_t slash = path.find_last_of(L"\\/");
  // Puts the viewer executable beside the running program: the folder of the module path is kept
  // with its trailing separator and the viewer file name appended.
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"Tideread.exe";
}

BOOL CALLBACK FindViewer(HWND hwnd, LPARAM found) {
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return TRUE;
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), length + 1)));
  // A title containing the viewer title anywhere matches, since the viewer puts a page name in
  // front of it; returning FALSE stops the enumeration at the first match.
  if (title.find(kViewerTitle) == std::wstring::npos) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

}  // namespace

class CMessagePreview::CDialog : public CDialogBase {
 public:
  // first must stay alive until OnInit has shown it.
  CDialog(CMessagePreview& preview, CMessageSummary& first, bool textFetched)
      : CDialogBase(HELP_TOPIC_PREVIEW), p(preview), m_first(&first), m_textFetched(textFetched) {}

  void Run(HWND owner) {
    m_owner = owner;
    RunModal(p.m_services.module, IDD_PREVIEW, owner);
  }

 protected:
  BOOL OnInit() override {
    HWND hwnd = Handle();
    const RECT body = ClientRectOf(hwnd, Item(IDC_PREVIEW_BODY));
    m_top = body.top;
    m_left = body.left;
    Place();
    MakeToolbar();
    // All six edits get the Ctrl-key subclass, so the shortcuts work whichever field has the
    // focus.
    for (int id : kEdits) SetWindowSubclass(Item(id), EditKeyProc, kKeySubclass, 0);
    CMessageSummary* first = m_first;
    // The pointer is cleared once used; it is valid only for the first Show.
    m_first = nullptr;
    Show(*first);
    // FALSE because Show has already put the focus on the body; TRUE would let the dialog manager
    // move it.
    return FALSE;
  }

  bool OnCommand(int id, int /*code*/, HWND /*control*/) override {
    switch (id) {
      case IDOK:
      case IDCANCEL: Close(); return true;
      case ID_ENVELOPE_HELP: ShowHelpTopic(Handle(), HELP_TOPIC_PREVIEW); return true;
      case ID_ENVELOPE_RUN_MAIL:
        Close();
        // Closed first so the envelope window runs the command with the modal dialog already
        // ended.
        p.m_services.envelope.PostCommand(ID_ENVELOPE_RUN_MAIL);
        return true;
      case ID_PREVIEW_REPLY: HandOver(ID_ENVELOPE_REPLY); return true;
      case ID_PREVIEW_REPLY_ALL: HandOver(ID_ENVELOPE_REPLY_ALL); return true;
      case ID_PREVIEW_FORWARD: HandOver(ID_ENVELOPE_FORWARD); return true;
      case ID_PREVIEW_PRINT: HandOver(ID_ENVELOPE_PRINT); return true;
      case ID_PREVIEW_DELETE: Delete(); return true;
      case ID_ENVELOPE_NEXT: Step(1); return true;
      case ID_ENVELOPE_PREVIOUS: Step(-1); return true;
      default: return false;
    }
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (AnswerToolbarTip(p.m_services.module, header)) return true;
    if (header.code == TBN_DROPDOWN) {
      const auto& drop = reinterpret_cast<const NMTOOLBARW&>(header);
      if (static_cast<unsigned>(drop.iItem) == ID_ENVELOPE_RUN_MAIL) {
        if (CMailAccount* account = ChooseAccountFromMenu(Handle(), Item(IDC_PREVIEW_TOOLBAR), drop.rcButton,
                                                          p.m_services.accounts, true))
          p.m_services.envelope.RunMailOf(*account);
      }
      // Every drop-down gets the default answer, whether or not the menu was shown.
      result = TBDDRET_DEFAULT;
      return true;
    }
    return false;
  }

  void OnClose() override { Close(); }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/) override {
    switch (msg) {
      case WM_SIZE:
        if (HWND toolbar = Item(IDC_PREVIEW_TOOLBAR)) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
        // A minimized window has an empty client area, and laying out against it would shrink the
        // controls to nothing.
        if (wParam != SIZE_MINIMIZED) Layout();
        RememberRect();
        return true;
      case WM_MOVE: RememberRect(); return true;
      case WM_DESTROY:
        for (int id : kEdits) RemoveWindowSubclass(Item(id), EditKeyProc, kKeySubclass);
        // Returns false so the base dialog still does its own destroy handling.
        return false;
      default: return false;
    }
  }

 private:
  PromptOwner Owner() const { return reinterpret_cast<PromptOwner>(Handle()); }

  void Place() {
    HWND hwnd = Handle();
    // MoveWindow sends WM_MOVE and WM_SIZE, and this flag keeps RememberRect from saving the
    // rectangle mid-placement.
    m_placing = true;
    // The first run centres the dialog; later runs with the same CMessagePreview reopen it where
    // the previous one was left.
    const RECT r = p.m_placed ? p.m_rect : CentredInWorkArea(hwnd);
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    m_placing = false;
    p.m_placed = true;
    p.m_rect = WindowRectOf(hwnd);
    Layout();
  }

  void RememberRect() {
    HWND hwnd = Handle();
    // A minimized or maximized rectangle is not stored, so the next run opens at the last normal
    // size.
    if (!hwnd || m_placing || !p.m_placed || IsIconic(hwnd) || IsZoomed(hwnd)) return;
    p.m_rect = WindowRectOf(hwnd);
  }

  void Layout() {
    HWND hwnd = Handle();
    RECT client{};
    GetClientRect(hwnd, &client);
    // The body keeps the margin it had in the template on the left, right and bottom. Example:
    // client 600 x 400, m_left 8, m_top 120 give a body of 584 x 272 at (8, 120).
    const int width = std::max(0, static_cast<int>(client.right) - 2 * m_left);
    const int height = std::max(0, static_cast<int>(client.bottom) - m_top - m_left);
    MoveWindow(Item(IDC_PREVIEW_BODY), m_left, m_top, width, height, TRUE);
    // The header fields reach as far right as the body.
    for (int id : kHeaderEdits) {
      const RECT r = ClientRectOf(hwnd, Item(id));
      // Width runs to the body's right edge: with m_left 8 and body width 584, a field starting at
      // x 80 gets 8 + 584 - 80 = 512, ending at 592 like the body.
      MoveWindow(Item(id), r.left, r.top, std::max(0, m_left + width - static_cast<int>(r.left)),
                 r.bottom - r.top, TRUE);
    }
  }

  void MakeToolbar() {
    const BYTE plain = BTNS_BUTTON | BTNS_AUTOSIZE;
    // The drop-down arrow for choosing an account appears only when there is an account menu to
    // offer.
    const BYTE runMail =
        static_cast<BYTE>(plain | (HasAccountMenu(p.m_services.accounts, true) ? BTNS_DROPDOWN : 0));
    TBBUTTON buttons[] = {
        {0, ID_ENVELOPE_RUN_MAIL, TBSTATE_ENABLED, runMail, {}, 0, reinterpret_cast<INT_PTR>(L"Run Mail")},
        {2, IDCANCEL, TBSTATE_ENABLED, plain, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {5, ID_PREVIEW_REPLY, TBSTATE_ENABLED, plain, {}, 0, -1},
        {13, ID_PREVIEW_REPLY_ALL, TBSTATE_ENABLED, plain, {}, 0, -1},
        {6, ID_PREVIEW_FORWARD, TBSTATE_ENABLED, plain, {}, 0, -1},
        {12, ID_PREVIEW_PRINT, TBSTATE_ENABLED, plain, {}, 0, -1},
        {4, ID_PREVIEW_DELETE, TBSTATE_ENABLED, plain, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {9, ID_ENVELOPE_PREVIOUS, TBSTATE_ENABLED, plain, {}, 0, -1},
        {10, ID_ENVELOPE_NEXT, TBSTATE_ENABLED, plain, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {8, ID_ENVELOPE_HELP, TBSTATE_ENABLED, plain, {}, 0, -1},
    };
    HWND toolbar = MakeMessageToolbar(Handle(), p.m_services.module, IDC_PREVIEW_TOOLBAR, buttons,
                                      sizeof buttons / sizeof buttons[0]);
    if (!toolbar) return;
    if (!p.m_services.settings.showCloseButtons) SendMessageW(toolbar, TB_HIDEBUTTON, IDCANCEL, TRUE);
    if (!p.m_services.settings.showDeleteButtons)
      SendMessageW(toolbar, TB_HIDEBUTTON, ID_PREVIEW_DELETE, TRUE);
    // Resized again after hiding buttons so the toolbar fits what is left.
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  }

  // Fills the dialog with the message; closes it when the message cannot be shown.
  void Show(CMessageSummary& message) {
    // The account is looked up by id because it may have been removed since the message was
    // listed.
    CMailAccount* account = p.m_services.accounts.FindById(message.accountId);
    if (!account) {
      Close();
      return;
    }
    // Only the key is kept: the message list may change while the dialog waits for the user.
    m_shown = {message.accountId, message.identity};
    // The flag is consumed, so only the first message skips the fetch; messages reached by Next
    // and Previous are fetched here.
    const bool fetched = m_textFetched;
    m_textFetched = false;
    if (!fetched && !p.m_services.actions.FetchForPreview(*account, message, Owner())) {
      Close();
      return;
    }
    // An edit takes about 32,000 characters unless told otherwise. The NT family has no 64 KB edit
    // limit, so the body is never cut as it was on Windows 95.
    SendMessageW(Item(IDC_PREVIEW_BODY), EM_SETLIMITTEXT, 0, 0);
    const std::optional<std::string_view> body = message.text.GetBody();
    // A message without a body shows an empty body edit.
    SetWindowTextW(Item(IDC_PREVIEW_BODY), body ? BodyText(*body).c_str() : L"");
    // The font is created once per run, on the first message shown, and Close deletes it.
    if (!p.m_font) {
      if (CDefaultNotification* settings = p.m_services.notifications.Default()) {
        p.m_font = MakeEnvelopeFont(settings->envelopeFont);
        if (p.m_font) {
          for (int id : {IDC_PREVIEW_FROM, IDC_PREVIEW_SUBJECT, IDC_PREVIEW_RECEIVED, IDC_PREVIEW_BODY})
            SendMessageW(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(p.m_font), TRUE);
        }
      }
    }
    const CMailAddress& from = message.from;
    SetItemText(IDC_PREVIEW_FROM, from.name.empty() ? from.address : from.name + " [" + from.address + "]");
    SetItemText(IDC_PREVIEW_TO, Recipients(message, CMailAddress::kTo));
    SetItemText(IDC_PREVIEW_CC, Recipients(message, CMailAddress::kCc));
    SetItemText(IDC_PREVIEW_SUBJECT, message.subject);
    SetItemText(IDC_PREVIEW_RECEIVED, message.dateReceived);
    HWND edit = Item(IDC_PREVIEW_BODY);
    SetFocus(edit);
    // The caret goes to the start, so the top of the message is in view.
    SendMessageW(edit, EM_SETSEL, 0, 0);
  }

  void Close() {
    // Close can be reached again after the dialog has ended; with no window there is nothing to
    // do.
    if (!Handle()) return;
    RememberRect();
    if (p.m_font) {
      // The controls let go of the font before it goes.
      for (int id : {IDC_PREVIEW_FROM, IDC_PREVIEW_SUBJECT, IDC_PREVIEW_RECEIVED, IDC_PREVIEW_BODY})
        SendMessageW(Item(id), WM_SETFONT, 0, FALSE);
      DeleteObject(p.m_font);
      p.m_font = nullptr;
    }
    // Every way out of the dialog ends with IDCANCEL; RunModal's result is not used.
    End(IDCANCEL);
  }

  bool ShownIsSelected() const {
    const CMessageKey selected = p.m_services.envelope.FirstSelectedKey();
    return !selected.Empty() && selected.accountId == m_shown.accountId &&
           selected.identity == m_shown.identity;
  }

  // The envelope window carries out the command for its selected message, which must be this one.
  void HandOver(unsigned envelopeCommand) {
    // If the envelope's selection changed while the dialog was open, the command would act on
    // another message, so the user is told instead.
    if (!ShownIsSelected()) {
      p.m_services.prompts.Message(Owner(), kNoLongerListedText, kCaption, PromptButtons::Ok,
                                   PromptIcon::Information);
      return;
    }
    Close();
    p.m_services.envelope.PostCommand(envelopeCommand);
  }

  void Delete() {
    if (ShownIsSelected()) {
      Close();
      p.m_services.envelope.PostCommand(ID_ENVELOPE_DELETE);
      return;
    }
    // When the message is no longer selected, the envelope window cannot delete it, so the dialog
    // asks itself and then deletes on the server directly.
    if (p.m_services.prompts.Message(Owner(), "Delete message?", kCaption, PromptButtons::OkCancel,
                                     PromptIcon::Question) != PromptAnswer::Ok)
      return;
    // Copied before Close, as everything after it runs without the dialog.
    const CMessageKey shown = m_shown;
    Close();
    CMailAccount* account = p.m_services.accounts.FindById(shown.accountId);
    if (!account) return;
    // Prompts after Close go to the window that opened the dialog, since the dialog window is
    // gone.
    const PromptOwner owner = reinterpret_cast<PromptOwner>(m_owner);
    if (account->Busy()) {
      p.m_services.prompts.Message(owner, EnvelopeBusyText("delete the message", account->name), kCaption,
                                   PromptButtons::Ok, PromptIcon::Information);
      return;
    }
    // The delete goes through the account, which is checked for an operation in progress first.
    p.m_services.actions.DeleteOnServer(*account, owner, shown.identity, false);
  }

  void Step(int delta) {
    CMessageKey key;
    switch (p.m_services.envelope.StepSelection(delta, key)) {
      case EnvelopeStep::NoSelection:
        // Previous closes even without a selection; Next waits.
        if (delta < 0) Close();
        return;
      case EnvelopeStep::NoNeighbour: Close(); return;
      case EnvelopeStep::Refused: return;
      case EnvelopeStep::Moved: ShowListed(key); return;
    }
  }

  // The fetch waits on the network, where a check may destroy the listed record: the dialog
  // shows a copy, and the fetched text goes back to the record if it is still there.
  void ShowListed(const CMessageKey& key) {
    // A record removed since the selection moved closes the dialog.
    const CMessageSummary* listed = p.m_services.envelope.Lookup(key);
    if (!listed) {
      Close();
      return;
    }
    CMessageSummary copy;
    copy.CopyFrom(*listed);
    copy.text = listed->text;
    Show(copy);
    // If a check removed the record during the fetch, the fetched text is only dropped.
    if (CMessageSummary* still = p.m_services.envelope.Lookup(key)) still->text = copy.text;
  }

  CMessagePreview& p;
  // Set by the constructor, cleared in OnInit.
  CMessageSummary* m_first;  // until the dialog is initialised
  bool m_textFetched;        // the first message's text was fetched already
  HWND m_owner = nullptr;
  CMessageKey m_shown;
  // The body's top and left margin, read once from the dialog template at init and used by every
  // Layout.
  int m_top = 0, m_left = 0;
  bool m_placing = false;
};

CMessagePreview::CMessagePreview(CPreviewServices services) : m_services(std::move(services)) {}

CMessagePreview::~CMessagePreview() {
  // Releases a font still held, if Close never ran for it.
  if (m_font) DeleteObject(m_font);
}

HWND CMessagePreview::Handle() const {
  // Non-null only while a dialog is running.
  return m_dialog ? m_dialog->Handle() : nullptr;
}

std::wstring CMessagePreview::TemporaryFilePath() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns the needed size when the buffer is too small, and 0 on failure; both give
  // an empty folder, and the file name is then taken relative to the current folder.
  std::wstring path = length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
  return path + L"twtmp0.mime";
}

void CMessagePreview::RunDialog(HWND owner, CMessageSummary& message) {
  RunDialog(owner, message, false);
}

void CMessagePreview::RunDialog(HWND owner, CMessageSummary& message, bool textFetched) {
  // Only one preview dialog at a time; a second request while one is open does nothing.
  if (m_dialog) return;
  CDialog dialog(*this, message, textFetched);
  // The dialog lives on this stack frame, so m_dialog is valid only during the modal run and is
  // cleared after it.
  m_dialog = &dialog;
  dialog.Run(owner);
  m_dialog = nullptr;
}

bool CMessagePreview::PreviewMessage(HWND owner, CMessageSummary& message) {
  // With the viewer setting off, the dialog does its own fetch and the call always reports
  // success.
  if (!m_services.settings.useTideread) {
    RunDialog(owner, message);
    return true;
  }
  CMailAccount* account = m_services.accounts.FindById(message.accountId);
  if (!account) return false;
  // The viewer must be able to come in front of the envelope window.
  if (HWND envelope = m_services.envelope.Handle())
    SetWindowPos(envelope, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_services.setWaitCursor(true);
  // A failed fetch returns false with the cursor restored and nothing shown.
  if (!m_services.actions.FetchForPreview(*account, message, reinterpret_cast<PromptOwner>(owner))) {
    m_services.setWaitCursor(false);
    return false;
  }
  if (const std::optional<std::string>& text = message.text.Text()) {
    const std::wstring path = TemporaryFilePath();
    // A file that cannot be written is not reported: the viewer is told the path anyway and shows
    // what it finds.
    WritePrivateFile(path, *text == kMessageGoneText ? kGoneMessageHeader + *text : *text);
    HWND viewer = nullptr;
    EnumWindows(FindViewer, reinterpret_cast<LPARAM>(&viewer));
    // viewerProgram overrides the executable beside the program when set.
    const std::wstring program = viewerProgram.empty() ? ViewerPath() : viewerProgram;
    if (viewer) {
      // A running viewer is reused and only told the new path; the same file is rewritten for
      // every preview.
      TellViewer(viewer, path);
    } else if (GetFileAttributesW(program.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // The viewer is started with the file path as its argument.
      ShellExecuteW(nullptr, L"open", program.c_str(), path.c_str(), nullptr, SW_SHOW);
    } else {
      m_services.setWaitCursor(false);
      // The missing viewer is logged and reported only once per CMessagePreview; later previews go
      // straight to the dialog.
      if (!m_viewerMissingTold) {
        m_viewerMissingTold = true;
        m_services.log.AddInformation("The message viewer " + Narrow(program) +
                                      " is missing; messages are previewed in the built-in dialog");
        m_services.prompts.Message(reinterpret_cast<PromptOwner>(owner), kViewerMissingText, kCaption,
                                   PromptButtons::Ok, PromptIcon::Information);
      }
      // The text is already fetched, so the dialog shows it without fetching again.
      RunDialog(owner, message, true);
      return true;
    }
  }
  // A message without text reaches this point too, with nothing shown and success returned.
  m_services.setWaitCursor(false);
  return true;
}

void CMessagePreview::TellViewer(HWND viewer, const std::wstring& path) {
  char buffer[kViewerPathBytes] = {};
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS with the lossy flag detects characters the ANSI code page lacks; a path
  // longer than the buffer makes the call return 0.
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, buffer,
                                        static_cast<int>(sizeof buffer), nullptr, &lossy);
  if (bytes <= 0 || lossy) {
    // The viewer takes an ANSI path only; a wrong one would open some other file.
    m_services.log.AddError("Unable to tell the message viewer the path " + Narrow(path));
    return;
  }
  // The buffer starts zeroed, so the bytes after the path's NUL are NULs and the viewer always
  // gets exactly kViewerPathBytes bytes.
  COPYDATASTRUCT data{0, kViewerPathBytes, buffer};
  // A viewer busy with a large page must not hold the tray and every check.
  DWORD_PTR answer = 0;
  // wParam names the program's main window as the sender; SMTO_ABORTIFHUNG gives up at once on a
  // hung viewer, otherwise after viewerAnswerTimeout milliseconds.
  if (!SendMessageTimeoutW(viewer, WM_COPYDATA, reinterpret_cast<WPARAM>(m_services.mainWindow()),
                           reinterpret_cast<LPARAM>(&data), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                           viewerAnswerTimeout, &answer)) {
    m_services.log.AddError(
        "The message viewer did not answer (busy or not responding); the message may not be shown");
  }
}

}  // namespace tw
