/*
 * Shows the waiting messages in a modeless dialog whose list view is virtual: it is told only the
 * row count and asks for each cell's text and image as it paints. The rows hold message keys, not
 * pointers, and every paint and command looks its message up again in the shared message list.
 * This matters because password dialogs, prompts and menus run message loops in which a check may
 * reload the list. State that must outlive one opening lives in CEnvelopeWindow: the rectangle,
 * margins, locks, guard and remembered key. CDialog holds the rows and visible columns, which last
 * only as long as its window. Sort order, rectangle and column widths are kept in the default
 * notification settings and saved through the settings store.
 */
#include "envelope_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "activity_log.h"
#include "dialog_base_win32.h"
#include "envelope_options_win32.h"
#include "global_settings.h"
#include "help_win32.h"
#include "mail_account.h"
#include "message_list.h"
#include "message_window_parts_win32.h"
#include "notification.h"
#include "prompts.h"
#include "resource.h"
#include "settings_store.h"
#include "utf.h"

namespace tw {

namespace {

// The caption of every prompt this window raises.
const char kCaption[] = "Tidewatch";
// Room beside a cell's text.
constexpr int kCellPadding = 12;

// Returns screen coordinates. The rectangle is all zeros if GetWindowRect fails, since it starts
// zeroed.
RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r = WindowRectOf(control);
  // Passing 2 points converts both corners of the RECT, top-left and bottom-right.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// OnCommand passes only these ids to Command; any other WM_COMMAND is left to the base dialog.
bool IsEnvelopeCommand(unsigned id) {
  switch (id) {
    case IDOK:
    case IDCANCEL:
    case ID_ENVELOPE_HELP:
    case ID_ENVELOPE_DELETE_BUTTON:
    case ID_ENVELOPE_HIDE_BUTTON:
    case ID_ENVELOPE_PREVIEW:
    case ID_ENVELOPE_CLOSE:
    case ID_ENVELOPE_COMMANDS:
    case ID_ENVELOPE_OPTIONS:
    case ID_ENVELOPE_RUN_MAIL:
    case ID_ENVELOPE_IGNORE_AUTHOR:
    case ID_ENVELOPE_IGNORE_SUBJECT:
    case ID_ENVELOPE_ADD_NOTIFICATION:
    case ID_ENVELOPE_DELETE:
    case ID_ENVELOPE_HIDE:
    case ID_ENVELOPE_REPLY:
    case ID_ENVELOPE_FORWARD:
    case ID_ENVELOPE_COMPOSE:
    case ID_ENVELOPE_UNHIDE_ALL:
    case ID_ENVELOPE_PRINT:
    case ID_ENVELOPE_HIDE_ALL:
    case ID_ENVELOPE_REPLY_ALL: return true;
    default: return false;
  }
}

}  // namespace

// Reaches the outer window through w for everything that persists across openings. Its own m_rows
// and m_columns are cleared when the window is destroyed, and the object itself is reused by the
// next ShowEnvelope.
class CEnvelopeWindow::CDialog : public CDialogBase {
 public:
  explicit CDialog(CEnvelopeWindow& window) : CDialogBase(HELP_TOPIC_ENVELOPE), w(window) {}

  bool Create(HWND owner) { return CreateModeless(w.m_services.module, IDD_ENVELOPE, owner) != nullptr; }
  HWND List() const { return Item(IDC_ENVELOPE_LIST); }
  HWND ToolbarWindow() const { return Item(IDC_ENVELOPE_TOOLBAR); }

  // The rows again from the message list; the message remembered when a check began stays
  // selected, or else the one selected now.
  void Reload() {
    // std::exchange empties m_remembered, so a remembered key applies to one reload only; later
    // reloads fall back to the current selection.
    CMessageKey keep = std::exchange(w.m_remembered, CMessageKey{});
    if (keep.Empty()) keep = FirstSelectedKey();
    SetRows(&keep);
    // Passing true leaves columns with a stored width as they are, so widths the user set survive
    // a reload.
    SizeColumns(true);
  }

  // The selection one row down (1) or up (-1), after the password step; the message now
  // selected and marked previewed.
  EnvelopeStep StepSelection(int delta, CMessageKey& key) {
    key = {};
    // Only the first selected row counts. The result is -1 when nothing is selected.
    const int selected = ListView_GetNextItem(List(), -1, LVNI_SELECTED);
    if (selected < 0) return EnvelopeStep::NoSelection;
    // With delta -1 on row 0, the sum is -1 and is caught here. A row past the end counts as no
    // neighbour when At yields null.
    const CMessageKey* row =
        selected + delta >= 0 ? m_rows.At(static_cast<std::size_t>(selected + delta)) : nullptr;
    if (!row || !Lookup(*row)) return EnvelopeStep::NoNeighbour;
    const CMessageKey neighbour = *row;
    if (!PasswordStep(neighbour.accountId)) return EnvelopeStep::Refused;
    // The password dialog ran a message loop: the rows may have been reloaded under it.
    CMessageSummary* message = Lookup(neighbour);
    // The row index is found again because a reload during the password dialog may have moved the
    // neighbour.
    const int next = m_rows.Find(neighbour);
    if (!message || next < 0) return EnvelopeStep::NoNeighbour;
    message->previewed = true;
    HWND list = List();
    // Clearing every item (-1) first collapses a multiple selection to the single new row.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, next, FALSE);
    // Repaints the rows so the previewed flag just set shows.
    InvalidateRect(list, nullptr, FALSE);
    key = neighbour;
    return EnvelopeStep::Moved;
  }

  // The message viewer's next (1) or previous (-1); true when one was previewed.
  bool Step(int delta) {
    // The viewer receives PreviewMessage only when the selection really moved and the message is
    // still listed.
    CMessageKey key;
    if (StepSelection(delta, key) != EnvelopeStep::Moved) return false;
    CMessageSummary* message = Lookup(key);
    if (!message) return false;
    w.m_actions.PreviewMessage(*message);
    return true;
  }

  // The message a key names as the list holds it now; nullptr when it has left the list or the
  // next notification pass drops it.
  CMessageSummary* Lookup(const CMessageKey& key) const { return w.Lookup(key); }

  // The "&Run Mail/Compose" password step for the account, then its mail program.
  void RunMailOf(CMailAccount& account) {
    // The mail program runs only when every asked password was given.
    if (RunMailPasswords(account.id)) w.m_actions.RunMailProgram(account);
  }

  // Returns an empty key when nothing is selected.
  CMessageKey FirstSelectedKey() const {
    std::vector<CMessageKey> selected = Selected();
    return selected.empty() ? CMessageKey{} : selected.front();
  }

 protected:
  // The order here matters. The toolbar comes first because the top margin needs its height. Place
  // runs before Layout. Columns must exist before SetRows and SizeColumns. Returning FALSE keeps
  // the dialog manager from moving the focus just set to the list.
  BOOL OnInit() override {
    HWND hwnd = Handle();
    CDefaultNotification& settings = Settings();
    MakeToolbar();
    // Margins are measured once per CEnvelopeWindow, at its first opening, and reused by later
    // openings.
    if (!w.m_marginsKnown) {
      // The template says where the list begins; the toolbar's height is known only now.
      const RECT top = ClientRectOf(hwnd, Item(IDC_ENVELOPE_PLACEHOLDER));
      const RECT tool = ClientRectOf(hwnd, ToolbarWindow());
      // With the placeholder's top at 30 and the toolbar's bottom at 26, the margin is max(30, 28)
      // = 30. With the toolbar's bottom at 40, it becomes 42.
      w.m_topMargin = std::max<int>(top.top, tool.bottom + 2);
      w.m_leftMargin = ClientRectOf(hwnd, Item(IDC_ENVELOPE_TREE)).left;
      w.m_marginsKnown = true;
    }
    ShowItem(IDC_ENVELOPE_LINE, false);
    ShowItem(IDC_ENVELOPE_PLACEHOLDER, false);
    Place(settings);
    // A font is made on each opening, because OnDestroyed deletes it and clears w.m_font.
    if (!w.m_font) w.m_font = MakeEnvelopeFont(settings.envelopeFont);
    HWND list = List();
    if (w.m_font) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_font), FALSE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    MakeImages();
    // List subitem i shows m_columns[i].dataColumn. GetDispInfo, header clicks, SizeColumns and
    // StoreState all rely on this mapping.
    m_columns = VisibleEnvelopeColumns(settings);
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      std::wstring caption = Widen(EnvelopeColumnCaption(m_columns[i].dataColumn));
      LVCOLUMNW column{};
      column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      column.fmt = LVCFMT_LEFT;
      // A stored width of -1 means unset. It is clamped to 0 here, and SizeColumns fits the column
      // afterwards.
      column.cx = std::max<int>(m_columns[i].width, 0);
      column.pszText = caption.data();
      column.iSubItem = static_cast<int>(i);
      SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // With no remembered key, the first row is selected.
    SetRows(nullptr);
    SizeColumns(false);
    Layout();
    SetFocus(list);
    return FALSE;
  }

  bool OnCommand(int id, int /*code*/, HWND /*control*/) override {
    if (!IsEnvelopeCommand(static_cast<unsigned>(id))) return false;
    const bool done = Command(static_cast<unsigned>(id), true);
    // The message viewer's requests are sent here and read the reply.
    if (Handle()) SetWindowLongPtrW(Handle(), DWLP_MSGRESULT, done ? 1 : 0);
    return true;
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.idFrom == IDC_ENVELOPE_LIST) return OnListNotify(header, result);
    if (AnswerToolbarTip(w.m_services.module, header)) return true;
    if (header.code == TBN_DROPDOWN) {
      const auto& drop = reinterpret_cast<const NMTOOLBARW&>(header);
      AccountMenu(static_cast<unsigned>(drop.iItem), drop.rcButton);
      // The account menu has already run by this point; the default return lets the toolbar finish
      // the drop-down.
      result = TBDDRET_DEFAULT;
      return true;
    }
    return false;
  }

  // Passes false, so the guard never refuses closing from the frame.
  void OnClose() override { Command(IDCANCEL, false); }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/) override {
    switch (msg) {
      case WM_SIZE:
        if (HWND toolbar = ToolbarWindow()) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
        // Layout is skipped while minimised and while Place is moving the window. The rectangle is
        // remembered on every size and move.
        if (wParam != SIZE_MINIMIZED && !m_placing) Layout();
        RememberRect();
        return true;
      case WM_MOVE: RememberRect(); return true;
      default: return false;
    }
  }

  void OnContextHelp(HWND target, LPARAM position) override {
    // The list has a menu of its own (NM_RCLICK).
    if (target == List()) return;
    CDialogBase::OnContextHelp(target, position);
  }

  // After this, m_open is false, so RefreshEnvelope, FirstSelectedKey, StepSelection and Request
  // do nothing until the window is shown again.
  void OnDestroyed() override {
    m_rows.Clear();
    m_columns.clear();
    if (w.m_font) DeleteObject(w.m_font);
    w.m_font = nullptr;
    w.m_open = false;
    if (w.onHandleChanged) w.onHandleChanged(nullptr);
  }

 private:
  // ShowEnvelope creates the dialog only when Default() is non-null.
  CDefaultNotification& Settings() { return *w.m_services.notifications.Default(); }
  CAccountListFacts Facts() const { return CAccountListFacts(w.m_services.accounts); }
  PromptOwner Owner() const { return reinterpret_cast<PromptOwner>(Handle()); }
  // Posted rather than sent, so the main window acts after the current handler returns.
  void PostToMain(unsigned command) const { PostMessageW(w.m_owner, WM_COMMAND, command, 0); }

  void MakeImages() {
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    HIMAGELIST images = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 4, 0);
    // The order of this list fixes image indices 0 to 3. Each icon is destroyed once added,
    // because ImageList_AddIcon copies it.
    for (int id : {IDI_MESSAGE, IDI_MESSAGE_ATTACHMENTS, IDI_MESSAGE_PREVIEWED, IDI_MESSAGE_LOCKED}) {
      HICON icon = static_cast<HICON>(
          LoadImageW(w.m_services.module, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
      ImageList_AddIcon(images, icon);
      if (icon) DestroyIcon(icon);
    }
    // The list destroys its image list with itself.
    ListView_SetImageList(List(), images, LVSIL_SMALL);
  }

  void MakeToolbar() {
    const BYTE plain = BTNS_BUTTON | BTNS_AUTOSIZE;
    // Run Mail and Compose get a drop-down arrow only when HasAccountMenu says there is a menu of
    // accounts to choose from.
    const BYTE runMail =
        static_cast<BYTE>(plain | (HasAccountMenu(w.m_services.accounts, true) ? BTNS_DROPDOWN : 0));
    const BYTE compose =
        static_cast<BYTE>(plain | (HasAccountMenu(w.m_services.accounts, false) ? BTNS_DROPDOWN : 0));
    // TBBUTTON's iString field takes the string's pointer; -1 means a button has no text.
    auto text = [](const wchar_t* s) { return reinterpret_cast<INT_PTR>(s); };
    TBBUTTON buttons[] = {
        {0, ID_ENVELOPE_RUN_MAIL, TBSTATE_ENABLED, runMail, {}, 0, text(L"Run Mail")},
        {2, ID_ENVELOPE_CLOSE, TBSTATE_ENABLED, plain, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {3, ID_ENVELOPE_PREVIEW, TBSTATE_ENABLED, plain, {}, 0, -1},
        {5, ID_ENVELOPE_REPLY, TBSTATE_ENABLED, plain, {}, 0, -1},
        {13, ID_ENVELOPE_REPLY_ALL, TBSTATE_ENABLED, plain, {}, 0, -1},
        {6, ID_ENVELOPE_FORWARD, TBSTATE_ENABLED, plain, {}, 0, -1},
        {12, ID_ENVELOPE_PRINT, TBSTATE_ENABLED, plain, {}, 0, -1},
        {4, ID_ENVELOPE_DELETE, TBSTATE_ENABLED, plain, {}, 0, -1},
        {14, ID_ENVELOPE_HIDE_ALL, TBSTATE_ENABLED, plain, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {1, ID_ENVELOPE_COMPOSE, TBSTATE_ENABLED, compose, {}, 0, text(L"Compose")},
        {7, ID_ENVELOPE_COMMANDS, TBSTATE_ENABLED, plain, {}, 0, text(L"Commands")},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {8, ID_ENVELOPE_HELP, TBSTATE_ENABLED, plain, {}, 0, -1},
    };
    HWND toolbar = MakeMessageToolbar(Handle(), w.m_services.module, IDC_ENVELOPE_TOOLBAR, buttons,
                                      sizeof buttons / sizeof buttons[0]);
    if (!toolbar) return;
    if (!w.m_services.settings.showCloseButtons)
      SendMessageW(toolbar, TB_HIDEBUTTON, ID_ENVELOPE_CLOSE, TRUE);
    if (!w.m_services.settings.showDeleteButtons)
      SendMessageW(toolbar, TB_HIDEBUTTON, ID_ENVELOPE_DELETE, TRUE);
    // Autosized after hiding, so hidden buttons leave no gap.
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  }

  // The first opening in a run: the stored rectangle, or centred when there is none; later
  // openings: where the window was last.
  void Place(const CDefaultNotification& settings) {
    HWND hwnd = Handle();
    m_placing = true;
    RECT r = WindowRectOf(hwnd);
    if (w.m_placed) {
      r = w.m_rect;
    } else if (settings.EnvelopeX == -1) {
      r = CentredInWorkArea(hwnd);
    } else {
      const int width = settings.EnvelopeW > 0 ? settings.EnvelopeW : r.right - r.left;
      const int height = settings.EnvelopeH > 0 ? settings.EnvelopeH : r.bottom - r.top;
      r = {settings.EnvelopeX, settings.EnvelopeY, settings.EnvelopeX + width, settings.EnvelopeY + height};
    }
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    m_placing = false;
    w.m_placed = true;
    // The rectangle is read back as the system actually applied it.
    w.m_rect = WindowRectOf(hwnd);
  }

  void RememberRect() {
    HWND hwnd = Handle();
    // Minimised or maximised rectangles are not kept, so the normal size is what gets stored.
    if (!hwnd || !w.m_placed || m_placing || IsIconic(hwnd) || IsZoomed(hwnd)) return;
    w.m_rect = WindowRectOf(hwnd);
  }

  // The left margin also serves as the bottom and right margins and as the gap between tree and
  // list. For example, with a 600x300 client, left 8, top 40 and a 150-wide tree: height is 252,
  // the list starts at 166 and is 426 wide.
  void Layout() {
    HWND hwnd = Handle();
    RECT client{};
    GetClientRect(hwnd, &client);
    const int left = w.m_leftMargin, top = w.m_topMargin;
    const int height = std::max(0, static_cast<int>(client.bottom) - top - left);
    HWND tree = Item(IDC_ENVELOPE_TREE);
    int listLeft = left;
    if (Settings().ShowEnvelopePane) {
      // The tree keeps whatever width it already has.
      const RECT treeRect = ClientRectOf(hwnd, tree);
      const int treeWidth = treeRect.right - treeRect.left;
      MoveWindow(tree, left, top, treeWidth, height, TRUE);
      ShowWindow(tree, SW_SHOW);
      listLeft = left + treeWidth + left;
    } else {
      ShowWindow(tree, SW_HIDE);
    }
    MoveWindow(List(), listLeft, top, std::max(0, static_cast<int>(client.right) - listLeft - left), height,
               TRUE);
  }

  // The rows filled in one pass; remembered (when given and still listed) or the first row
  // selected.
  void SetRows(const CMessageKey* remembered) {
    HWND list = List();
    // The virtual list receives only the count; cell text comes later through LVN_GETDISPINFOW.
    // Selection is cleared on all items before the count changes.
    m_rows.Fill(w.m_services.messages, Settings());
    const int selectRow = EnvelopeRowToSelect(m_rows, remembered ? *remembered : CMessageKey{});
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(list, LVM_SETITEMCOUNT, m_rows.Count(), 0);
    // A negative or out-of-range row leaves nothing selected.
    if (selectRow >= 0 && static_cast<std::size_t>(selectRow) < m_rows.Count()) {
      ListView_SetItemState(list, selectRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(list, selectRow, FALSE);
    }
    // TRUE erases the background so rows that vanished do not linger.
    InvalidateRect(list, nullptr, TRUE);
  }

  // Columns without a stored width fit their content, never narrower than their caption; with
  // onlyUnset false every column first takes its stored width.
  void SizeColumns(bool onlyUnset) {
    HWND list = List();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      const int column = static_cast<int>(i);
      if (m_columns[i].width != -1) {
        if (!onlyUnset) ListView_SetColumnWidth(list, column, m_columns[i].width);
        continue;
      }
      std::wstring caption = Widen(EnvelopeColumnCaption(m_columns[i].dataColumn));
      const int captionWidth = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                             reinterpret_cast<LPARAM>(caption.c_str()))) +
                               kCellPadding;
      ListView_SetColumnWidth(list, column, std::max(captionWidth, ContentWidth(i)));
    }
  }

  // The widest cell of a column. The list's own sizing measures every row, which takes seconds
  // for ten thousand; measuring only the longest texts gives the same width in practice.
  int ContentWidth(std::size_t column) const {
    constexpr std::size_t kMeasured = 32;
    std::vector<std::pair<std::size_t, std::size_t>> lengths;  // text length, row
    lengths.reserve(m_rows.Count());
    for (std::size_t row = 0; row < m_rows.Count(); ++row)
      lengths.emplace_back(CellOf(row, column).size(), row);
    const std::size_t measured = std::min(kMeasured, lengths.size());
    std::partial_sort(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(measured), lengths.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    HWND list = List();
    HDC dc = GetDC(list);
    // Selecting the list's own font makes the measurement match the drawing. The old font is
    // restored before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (std::size_t k = 0; k < measured; ++k) {
      std::wstring text = Widen(CellOf(lengths[k].second, column));
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // The first column also holds the row's image.
    return widest + kCellPadding + (column == 0 ? GetSystemMetrics(SM_CXSMICON) + 4 : 0);
  }

  // The message of a row, looked up again: nullptr when it has left the list since the fill.
  CMessageSummary* MessageAt(std::size_t row) const {
    const CMessageKey* key = m_rows.At(row);
    return key ? Lookup(*key) : nullptr;
  }

  std::string CellOf(std::size_t row, std::size_t column) const {
    const CMessageSummary* message = MessageAt(row);
    // A gone message or a column index past the visible columns gives an empty cell.
    if (!message || column >= m_columns.size()) return {};
    return EnvelopeCell(*message, m_columns[column].dataColumn, w.m_locks.LockOf(message->accountId),
                        Facts());
  }

  // Copies, never references into the rows: the commands that walk them ask questions, whose
  // message loops may reload the rows.
  std::vector<CMessageKey> Selected() const {
    std::vector<CMessageKey> selected;
    HWND list = List();
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list, i, LVNI_SELECTED)) {
      if (const CMessageKey* key = m_rows.At(static_cast<std::size_t>(i))) selected.push_back(*key);
    }
    return selected;
  }

  std::vector<CMessageKey> All() const {
    std::vector<CMessageKey> all;
    for (std::size_t i = 0; i < m_rows.Count(); ++i) all.push_back(*m_rows.At(i));
    return all;
  }

  // A locked account asks its icons' passwords; true when its messages may be acted on. The
  // dialogs run a message loop: callers look their message up again afterwards.
  bool PasswordStep(const std::string& accountId) {
    // An account without a lock passes at once. After an unlock, the whole list repaints, since
    // cells and images are built with the account's lock.
    if (w.m_locks.LockOf(accountId) == EnvelopeLock::None) return true;
    HWND owner = Handle();
    auto ask = [this, owner](const CMailIcon& icon) { return w.m_services.askIconPassword(icon, owner); };
    if (!w.m_locks.Unlock(accountId, ask)) return false;
    if (HWND list = List()) InvalidateRect(list, nullptr, TRUE);
    return true;
  }

  // One command's walk over its messages.
  struct CWalk {
    explicit CWalk(const char* words) : action(words) {}
    const char* action;  // in the words of "Unable to %s now"
    bool stopped = false;
    std::vector<std::string> toldBusy;  // accounts the user heard about once already
  };

  // The message after its password step, looked up again, and its account (null when gone);
  // nullptr when the walk passes it by or stops. A busy account is told once per command.
  CMessageSummary* Next(CWalk& walk, const CMessageKey& key, CMailAccount*& account) {
    account = nullptr;
    if (walk.stopped || !Lookup(key)) return nullptr;
    if (!PasswordStep(key.accountId)) {
      walk.stopped = true;
      return nullptr;
    }
    account = w.m_services.accounts.FindById(key.accountId);
    if (account && account->Busy()) {
      // An action would talk into the session of the check using the mailbox: the message stays
      // as it is.
      if (std::find(walk.toldBusy.begin(), walk.toldBusy.end(), key.accountId) == walk.toldBusy.end()) {
        walk.toldBusy.push_back(key.accountId);
        w.m_services.prompts.Message(Owner(), EnvelopeBusyText(walk.action, account->name), kCaption,
                                     PromptButtons::Ok, PromptIcon::Information);
      }
      return nullptr;
    }
    return Lookup(key);
  }

  // The "&Run Mail/Compose" password of every icon holding the account.
  bool RunMailPasswords(const std::string& accountId) {
    HWND owner = Handle();
    return w.m_services.icons.AskPasswordForAccount(accountId, [this, owner](const CMailIcon& icon) {
      return w.m_services.askIconPassword(icon, owner);
    });
  }

  void SaveDefault() {
    // If the key cannot be opened, nothing is saved.
    if (auto key = w.m_services.store.OpenKey(w.m_services.root + "\\Notifications", true))
      Settings().Save(*key, "Default");
  }

  // Rectangle and column widths into the settings.
  void StoreState() {
    // The rectangle is refreshed first, unless the window is minimised or maximised.
    RememberRect();
    CDefaultNotification& settings = Settings();
    std::vector<int> widths;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
      widths.push_back(ListView_GetColumnWidth(List(), static_cast<int>(i)));
    StoreEnvelopeWidths(settings, m_columns, widths);
    settings.EnvelopeX = w.m_rect.left;
    settings.EnvelopeY = w.m_rect.top;
    settings.EnvelopeW = w.m_rect.right - w.m_rect.left;
    settings.EnvelopeH = w.m_rect.bottom - w.m_rect.top;
  }

  int RecountWithIcons() {
    return tw::RecountWithIcons(w.m_services.messages, w.m_services.accounts, w.m_services.icons);
  }

  // StoreState must run before Destroy, because it reads the list's column widths and the window's
  // rectangle.
  void Close() {
    w.m_actions.Acknowledge(1);
    // The second Acknowledge happens only when the recount finds no new mail.
    if (RecountWithIcons() < 1) w.m_actions.Acknowledge(1);
    w.m_actions.UpdateIcons();
    StoreState();
    w.m_services.notifications.Save(w.m_services.store, w.m_services.root);
    Destroy();
  }

  // After messages left the list: the first row selected.
  void RowsRemoved() { SetRows(nullptr); }

  // True when the command was carried out, false when the guard refused it.
  bool Command(unsigned id, bool guarded) {
    if (guarded && IsGuardedEnvelopeCommand(id) && w.m_guard.Refuses(GetTickCount64())) {
      w.m_services.beep();
      return false;
    }
    switch (id) {
      case IDCANCEL:
      case ID_ENVELOPE_CLOSE: Close(); return true;
      case ID_ENVELOPE_HELP: ShowHelpTopic(Handle(), HELP_TOPIC_ENVELOPE); return true;
      case ID_ENVELOPE_RUN_MAIL: RunMail(); return true;
      default: break;
    }
    w.m_actions.Acknowledge(1);
    switch (id) {
      case IDOK:
      case ID_ENVELOPE_PREVIEW: Preview(); break;
      case ID_ENVELOPE_DELETE_BUTTON:
      case ID_ENVELOPE_DELETE: Delete(); break;
      case ID_ENVELOPE_HIDE_BUTTON:
      case ID_ENVELOPE_HIDE: Hide(Selected()); break;
      case ID_ENVELOPE_HIDE_ALL: Hide(All()); break;
      case ID_ENVELOPE_UNHIDE_ALL:
        w.m_services.messages.UnhideAll();
        // Reload keeps the current selection after unhiding.
        Reload();
        break;
      case ID_ENVELOPE_REPLY:
      case ID_ENVELOPE_REPLY_ALL:
      case ID_ENVELOPE_FORWARD: Reply(id); break;
      case ID_ENVELOPE_PRINT: Print(); break;
      case ID_ENVELOPE_IGNORE_AUTHOR: AddRules(RuleFromMessage::IgnoreAuthor); break;
      case ID_ENVELOPE_IGNORE_SUBJECT: AddRules(RuleFromMessage::IgnoreSubject); break;
      case ID_ENVELOPE_ADD_NOTIFICATION: AddRules(RuleFromMessage::NotifyAuthorAndSubject); break;
      case ID_ENVELOPE_COMPOSE: Compose(); break;
      case ID_ENVELOPE_COMMANDS: CommandsMenu(); break;
      case ID_ENVELOPE_OPTIONS: Options(); break;
      default: break;
    }
    return true;
  }

  // Every command below holds keys across its questions, passwords and network waits, and
  // looks each message up again after them: a check may run in any of those message loops.
  void Preview() {
    // Only the first selected message is previewed.
    const std::vector<CMessageKey> selected = Selected();
    if (selected.empty()) return;
    CWalk walk{"preview the message"};
    CMailAccount* account = nullptr;
    CMessageSummary* message = Next(walk, selected.front(), account);
    if (!message) return;
    message->previewed = true;
    const int row = m_rows.Find(selected.front());
    // Only that row is redrawn.
    if (row >= 0) ListView_RedrawItems(List(), row, row);
    w.m_actions.PreviewMessage(*message);
  }

  void Delete() {
    const std::vector<CMessageKey> selected = Selected();
    if (selected.empty()) return;
    // One confirmation covers every selected message.
    if (w.m_services.prompts.Message(Owner(), "Delete selected messages ?", kCaption, PromptButtons::OkCancel,
                                     PromptIcon::Question) != PromptAnswer::Ok)
      return;
    CWalk walk{"delete the message"};
    for (const CMessageKey& key : selected) {
      CMailAccount* account = nullptr;
      if (!Next(walk, key, account)) continue;
      // With no account found, nothing is deleted on a server, but the message is still marked
      // below.
      if (account) w.m_actions.DeleteOnServer(*account, key.identity);
      // The next notification pass drops it.
      if (CMessageSummary* message = Lookup(key)) message->state = MessageState::Unconfirmed;
    }
    // Refills the rows and selects the first one.
    RowsRemoved();
    // What is gone from the server no longer counts on the icons.
    RecountWithIcons();
    w.m_actions.UpdateIcons();
  }

  // A refused password stops the remaining keys; messages already hidden stay hidden. There is no
  // busy-account check here, unlike the CWalk commands.
  void Hide(const std::vector<CMessageKey>& keys) {
    for (const CMessageKey& key : keys) {
      if (!Lookup(key)) continue;
      if (!PasswordStep(key.accountId)) break;
      if (CMessageSummary* message = Lookup(key)) message->state = MessageState::Hidden;
    }
    RowsRemoved();
  }

  void Reply(unsigned id) {
    const std::vector<CMessageKey> selected = Selected();
    if (selected.empty()) return;
    CWalk walk{id == ID_ENVELOPE_FORWARD ? "forward the message" : "reply to the message"};
    CMailAccount* account = nullptr;
    CMessageSummary* found = Next(walk, selected.front(), account);
    // Both a message and its account are needed.
    if (!found || !account) return;
    CMessageSummary& message = *found;
    std::vector<CMailAddress> recipients;
    // Reply-To is used unless it is absent or empty. For example, Reply All with recipients {a, b}
    // and Reply-To r gives {a, b, r}; Forward gives an empty list and "FW: ".
    const CMailAddress& replyAddress =
        message.replyTo.kind == CMailAddress::kAbsent || message.replyTo.address.empty() ? message.from
                                                                                         : message.replyTo;
    if (id == ID_ENVELOPE_REPLY_ALL) recipients = message.recipients;
    if (id != ID_ENVELOPE_FORWARD) recipients.push_back(replyAddress);
    w.m_actions.ReplyOrForward(*account, message, recipients, id == ID_ENVELOPE_FORWARD ? "FW: " : "Re: ");
  }

  void Print() {
    CWalk walk{"print the message"};
    for (const CMessageKey& key : Selected()) {
      CMailAccount* account = nullptr;
      CMessageSummary* message = Next(walk, key, account);
      if (message && account) w.m_actions.PrintMessage(*account, *message);
    }
  }

  // The properties are opened only when at least one rule was added.
  void AddRules(RuleFromMessage kind) {
    bool added = false;
    for (const CMessageKey& key : Selected()) {
      if (!Lookup(key)) continue;
      if (!PasswordStep(key.accountId)) break;
      CMessageSummary* message = Lookup(key);
      if (!message) continue;
      w.m_services.notifications.AddRuleFromMessage(kind, *message);
      added = true;
    }
    if (!added) return;
    // The properties open at the custom notifications, where the new rule waits to be edited.
    w.m_services.settings.lastPropPage = 3;
    PostToMain(ID_PROPERTIES);
  }

  // With nothing selected, the main window's Run Mail runs. Otherwise the first selected message's
  // account is used, and the window then closes whether or not the passwords were given. Unlike
  // Close, it saves only the default notification.
  void RunMail() {
    const std::vector<CMessageKey> selected = Selected();
    if (selected.empty()) {
      PostToMain(ID_RUN_MAIL);
      return;
    }
    const std::string accountId = selected.front().accountId;
    if (RunMailPasswords(accountId))
      if (CMailAccount* account = w.m_services.accounts.FindById(accountId))
        w.m_actions.RunMailProgram(*account);
    w.m_actions.Acknowledge(1);
    RecountWithIcons();
    w.m_actions.Acknowledge(1);
    w.m_actions.UpdateIcons();
    StoreState();
    SaveDefault();
    Destroy();
  }

  void Compose() {
    const std::vector<CMessageKey> selected = Selected();
    if (selected.empty()) {
      PostToMain(ID_COMPOSE);
      return;
    }
    const std::string accountId = selected.front().accountId;
    if (RunMailPasswords(accountId)) w.m_actions.ComposeNew(accountId);
  }

  void Options() {
    // Nothing happens unless the options dialog returns true. Then the window closes and the main
    // window reopens it, because columns are built only in OnInit.
    if (!RunEnvelopeOptions(w.m_services.module, Handle(), Settings())) return;
    SaveDefault();
    Close();
    PostToMain(ID_ENVELOPE);
  }

  // The menu's commands return as WM_COMMAND to this window, so they pass through OnCommand and
  // its guard.
  void PopUp(int position, int x, int y) {
    HMENU menus = LoadMenuW(w.m_services.module, MAKEINTRESOURCEW(IDR_MENUS));
    if (!menus) return;
    TrackPopupMenu(GetSubMenu(menus, position), TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr);
    DestroyMenu(menus);
  }

  void CommandsMenu() {
    RECT button{};
    SendMessageW(ToolbarWindow(), TB_GETRECT, ID_ENVELOPE_COMMANDS, reinterpret_cast<LPARAM>(&button));
    // Converts the button's rectangle to screen coordinates, so the menu opens under its left
    // edge.
    MapWindowPoints(ToolbarWindow(), HWND_DESKTOP, reinterpret_cast<POINT*>(&button), 2);
    PopUp(MENU_POSITION_ENVELOPE_COMMANDS, button.left, button.bottom);
  }

  // The drop-down of Run Mail or Compose: the accounts with a name (and a mail program).
  void AccountMenu(unsigned button, RECT rect) {
    const bool runMail = button == ID_ENVELOPE_RUN_MAIL;
    CMailAccount* account =
        ChooseAccountFromMenu(Handle(), ToolbarWindow(), rect, w.m_services.accounts, runMail);
    if (!account) return;
    if (runMail) {
      RunMailOf(*account);
    } else if (RunMailPasswords(account->id)) {
      w.m_actions.ComposeNew(account->id);
    }
  }

  bool OnListNotify(const NMHDR& header, LRESULT& result) {
    switch (header.code) {
      case LVN_GETDISPINFOW: {
        // The list reads the text and image back from this item, so it must be writable.
        auto& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
        const CMessageSummary* message =
            item.iItem >= 0 ? MessageAt(static_cast<std::size_t>(item.iItem)) : nullptr;
        if (!message) return false;
        const EnvelopeLock lock = w.m_locks.LockOf(message->accountId);
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
          std::wstring text =
              Widen(CellOf(static_cast<std::size_t>(item.iItem), static_cast<std::size_t>(item.iSubItem)));
          // lstrcpynW truncates to cchTextMax characters, counting the terminator.
          lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        }
        if (item.mask & LVIF_IMAGE) item.iImage = EnvelopeImage(*message, lock);
        return true;
      }
      case LVN_COLUMNCLICK: {
        const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
        // Clicks outside the visible columns are ignored.
        if (click.iSubItem < 0 || static_cast<std::size_t>(click.iSubItem) >= m_columns.size()) return false;
        CDefaultNotification& settings = Settings();
        ClickEnvelopeHeader(settings, m_columns[static_cast<std::size_t>(click.iSubItem)].dataColumn);
        // The shared message list is sorted, saved and then reloaded, in that order, since the
        // rows follow the list's order.
        w.m_services.messages.Sort(settings.SortColumn, settings.SortAscending != 0, Facts());
        SaveDefault();
        Reload();
        return true;
      }
      case LVN_KEYDOWN: {
        const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
        // A negative GetKeyState means the key is held down.
        const unsigned command =
            EnvelopeKeyCommand(key.wVKey, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0);
        if (command == 0) return false;
        // The guard is checked once here, so Command is called unguarded. The key is consumed even
        // when refused.
        if (w.m_guard.Refuses(GetTickCount64())) {
          w.m_services.beep();
        } else {
          Command(command, false);
        }
        result = 0;
        return true;
      }
      // A double-click is IDOK, which previews, and the guard applies.
      case NM_DBLCLK: Command(IDOK, true); return true;
      case NM_RCLICK: {
        POINT cursor{};
        GetCursorPos(&cursor);
        PopUp(MENU_POSITION_ENVELOPE_CONTEXT, cursor.x, cursor.y);
        return true;
      }
      default: return false;
    }
  }

  // The outer window that owns this dialog; it outlives every opening.
  CEnvelopeWindow& w;
  std::vector<CEnvelopeColumn> m_columns;
  CEnvelopeRows m_rows;
  // True only while Place moves the window.
  bool m_placing = false;
};

int RecountWithIcons(const CMessageList& messages, const CAccountList& accounts, CIconList& icons) {
  // Returns newCount from a recount that also updates the icons.
  return messages.Recount(CAccountListFacts(accounts), &icons).newCount;
}

CEnvelopeWindow::CEnvelopeWindow(CEnvelopeServices services, CEnvelopeActions& actions)
    : m_services(std::move(services)), m_actions(actions) {}

CEnvelopeWindow::~CEnvelopeWindow() {
  // The dialog is released before the font it may still use is deleted.
  m_dialog.reset();
  if (m_font) DeleteObject(m_font);
}

HWND CEnvelopeWindow::Handle() const {
  // Returns null when there is no dialog object or when its window has been destroyed.
  return m_dialog ? m_dialog->Handle() : nullptr;
}
HWND CEnvelopeWindow::List() const {
  return Handle() ? m_dialog->List() : nullptr;
}
HWND CEnvelopeWindow::Toolbar() const {
  return Handle() ? m_dialog->ToolbarWindow() : nullptr;
}

// Passing show false sends IDCANCEL and closes at once, returning true even with no window.
// Showing returns false when there is no default notification or creation fails. An existing
// window is reloaded instead of created.
bool CEnvelopeWindow::ShowEnvelope(HWND owner, bool show) {
  HWND hwnd = Handle();
  if (!show) {
    if (hwnd) SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    return true;
  }
  CDefaultNotification* settings = m_services.notifications.Default();
  if (!settings) return false;
  // Sorting happens before Create, so OnInit's SetRows fills in the stored order.
  m_services.messages.Sort(settings->SortColumn, settings->SortAscending != 0,
                           CAccountListFacts(m_services.accounts));
  const bool existed = hwnd != nullptr;
  if (!existed) {
    m_locks.Rebuild(m_services.icons);
    m_owner = owner;
    // The dialog object is reused after a close.
    if (!m_dialog) m_dialog = std::make_unique<CDialog>(*this);
    if (!m_dialog->Create(owner)) {
      m_services.log.AddError("Unable to show envelope information");
      return false;
    }
    hwnd = Handle();
    if (onHandleChanged) onHandleChanged(hwnd);
  }
  // The template makes the window topmost: a window that already owns pop-ups (the list's
  // tooltip) does not always become topmost afterwards.
  SetWindowPos(hwnd, settings->EnvelopeOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  m_open = true;
  if (existed) m_dialog->Reload();
  SetForegroundWindow(hwnd);
  SetFocus(m_dialog->List());
  return true;
}

void CEnvelopeWindow::RefreshEnvelope() {
  // Nothing is done unless the window is open.
  if (!m_open || !Handle()) return;
  CDefaultNotification* settings = m_services.notifications.Default();
  if (!settings) return;
  m_services.messages.Sort(settings->SortColumn, settings->SortAscending != 0,
                           CAccountListFacts(m_services.accounts));
  m_dialog->Reload();
}

CMessageKey CEnvelopeWindow::FirstSelectedKey() const {
  return m_open && Handle() ? m_dialog->FirstSelectedKey() : CMessageKey{};
}

EnvelopeStep CEnvelopeWindow::StepSelection(int delta, CMessageKey& key) {
  key = {};
  if (!m_open || !Handle()) return EnvelopeStep::NoSelection;
  return m_dialog->StepSelection(delta, key);
}

CMessageSummary* CEnvelopeWindow::Lookup(const CMessageKey& key) const {
  CMessageSummary* message = m_services.messages.Find(key);
  // Removed messages count as gone.
  return message && message->state != MessageState::Removed ? message : nullptr;
}

void CEnvelopeWindow::PostCommand(unsigned command) {
  // Posted, so it runs later through OnCommand and its guard.
  if (HWND hwnd = Handle()) PostMessageW(hwnd, WM_COMMAND, command, 0);
}

void CEnvelopeWindow::RunMailOf(CMailAccount& account) {
  if (Handle()) m_dialog->RunMailOf(account);
}

void CEnvelopeWindow::RememberSelection() {
  // Read by the next Reload only.
  m_remembered = FirstSelectedKey();
}

long CEnvelopeWindow::Request(unsigned command) {
  HWND hwnd = Handle();
  if (!m_open || !hwnd) return 0;
  // Shows the window without moving it, resizing it or changing its z-order.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  switch (command) {
    case ID_ENVELOPE_NEXT: return m_dialog->Step(1) ? 1 : 0;
    case ID_ENVELOPE_PREVIOUS: return m_dialog->Step(-1) ? 1 : 0;
    case ID_ENVELOPE_REPLY:
    case ID_ENVELOPE_FORWARD:
    // These are posted, so 1 is returned before they run.
    case ID_ENVELOPE_REPLY_ALL: PostMessageW(hwnd, WM_COMMAND, command, 0); return 1;
    // Returns the reply OnCommand stores: 1 when the command was carried out, 0 when refused.
    default: return static_cast<long>(SendMessageW(hwnd, WM_COMMAND, command, 0));
  }
}

}  // namespace tw
