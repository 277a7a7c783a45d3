// The Envelope Information window over in-memory lists, driven by its messages on the test's
// thread.
// The accounts' SendMessage, not the Win32 macro, while their header is read: the test derives
// an account, whose table of virtual functions must name the library's member.
#include <windows.h>
#undef SendMessage
#include "envelope_window_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activity_log.h"
#include "check_engine.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_account.h"
#include "message_list.h"
#include "notification.h"
#include "recording_prompts.h"
#include "resource.h"
#include "settings_store_memory.h"
#include "utf.h"

// Puts back the Win32 macro that was undefined while the account headers were read, so the Windows
// headers and code below see the usual name.
#define SendMessage SendMessageW

namespace tw {

using testing::CRecordingPrompts;
using testing::CShownPrompt;

namespace {

// The instance's key path given to the window's services; Stored reads the default notification's
// values back from under it.
const char kRoot[] = "Software\\Test\\Envelope";
// Fifty hyphens, which the locked-row case expects in the From, Received and Size cells.
const std::string kDashes(50, '-');

// Dispatches whatever is already queued on this thread and returns as soon as the queue is empty,
// so work the window posted to itself is done before a check.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Records the identity of every message handed to an action and counts acknowledgements and icon
// updates, so the cases see which messages reached the program without any network.
class CRecordingActions : public CEnvelopeActions {
 public:
  int acknowledged = 0;
  int iconUpdates = 0;
  std::vector<std::string> deleted, previewed, replied, printed;
  void Acknowledge(int) override { ++acknowledged; }
  void UpdateIcons() override { ++iconUpdates; }
  void RunMailProgram(CMailAccount&) override {}
  void PreviewMessage(CMessageSummary& m) override { previewed.push_back(m.identity); }
  void DeleteOnServer(CMailAccount&, const std::string& identity) override { deleted.push_back(identity); }
  void ReplyOrForward(CMailAccount&, CMessageSummary& m, const std::vector<CMailAddress>&,
                      const std::string& prefix) override {
    // The prefix is stored in front of the identity, so a reply and a forward of the same message
    // leave different records.
    replied.push_back(prefix + m.identity);
  }
  void PrintMessage(CMailAccount&, CMessageSummary& m) override { printed.push_back(m.identity); }
  void ComposeNew(const std::string&) override {}
};

// Answers as told; the first question shown after `during` was set runs it first, as a
// scheduled check runs in the message loop of a real box.
class CLoopingPrompts : public CRecordingPrompts {
 public:
  using CRecordingPrompts::CRecordingPrompts;
  std::function<void()> during;
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon icon) override {
    // std::exchange clears the hook before running it, so it runs once even when the hook itself
    // leads to another question being shown.
    if (auto run = std::exchange(during, nullptr)) run();
    return CRecordingPrompts::Message(owner, text, caption, buttons, icon);
  }
};

// An account whose mailbox a check is using, as far as the window can ask.
class CBusyPop3Account : public CPop3Account {
 public:
  // Set by a case to make every command on this account meet a busy mailbox.
  bool busy = false;
  bool Busy() const override { return busy; }
};

// Reads one cell through LVM_GETITEMTEXTW into a 512-character wide buffer; longer text comes back
// cut at the buffer's size.
std::string CellText(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return Narrow(buffer);
}

std::vector<std::string> Row(HWND list, int row) {
  std::vector<std::string> cells;
  // The column count comes from the header control, so a row has as many cells as the window made
  // columns.
  const int columns = Header_GetItemCount(ListView_GetHeader(list));
  for (int c = 0; c < columns; ++c) cells.push_back(CellText(list, row, c));
  return cells;
}

// One column of every row.
std::vector<std::string> Column(HWND list, int column) {
  std::vector<std::string> cells;
  for (int r = 0; r < ListView_GetItemCount(list); ++r) cells.push_back(CellText(list, r, column));
  return cells;
}

std::uint32_t Stored(CSettingsStore& store, const char* name) {
  // Returned unchanged when the key cannot be opened, so a setting that was never stored fails a
  // comparison instead of passing as zero.
  std::uint32_t value = 0xDEAD;
  if (auto key = store.OpenKey(std::string(kRoot) + "\\Notifications\\Default", false))
    key->ReadNumber(name, value);
  return value;
}

RECT FrameOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

}  // namespace

class EnvelopeWindow : public ::testing::Test {
 protected:
  // Runs once for the whole suite: loads the list view, bar and tree view classes, and copies the
  // system dialog class under the module's instance when its class information can be read.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    // The dialog's own class, as the program registers it.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(nullptr, L"#32770", &wc)) {
      wc.cbSize = sizeof wc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"mydialog";
      RegisterClassExW(&wc);
    }
  }

  // One POP3 account with id "1", a default notification and three messages: a is New, b Notified,
  // c Old. The first case expects their sizes of 500, 2621440 and 4000 bytes to read 1 KB, 2 MB
  // and 3 KB.
  void SetUp() override {
    auto pop = std::make_unique<CBusyPop3Account>();
    pop->id = "1";
    pop->name = "Home";
    // The raw pointer is taken before the account list takes ownership, so cases can still flip
    // busy.
    home = pop.get();
    accounts.Append(std::move(pop));
    notifications.SetDefault(std::make_unique<CDefaultNotification>());
    Add("a", "Ann <ann@example.com>", "Lunch", "2026/12/16 09:00:00", 500, MessageState::New);
    Add("b", "bob@example.org", "Invoice", "2026/12/16 11:00:00", 2621440, MessageState::Notified);
    Add("c", "Cy <cy@example.net>", "Minutes", "2026/12/15 08:00:00", 4000, MessageState::Old);
  }
  void TearDown() override {
    // Destroys the window first, then dispatches what its teardown left queued while the lists and
    // actions it refers to still exist.
    window.reset();
    Pump();
  }

  CMessageSummary* Add(const std::string& identity, const std::string& from, const std::string& subject,
                       const std::string& date, std::int64_t size, MessageState state,
                       const char* account = "1") {
    auto m = std::make_unique<CMessageSummary>();
    m->identity = identity;
    m->accountId = account;
    // For message a's sender, '<' sits at index 4 in a 21-character string: the name is the 3
    // characters before the space and the address the 15 between the brackets. Without '<' the
    // whole text is the address and the name stays empty, so the list shows the address.
    const auto open = from.find('<');
    if (open == std::string::npos) {
      m->from.address = from;
    } else {
      m->from.name = from.substr(0, open - 1);
      m->from.address = from.substr(open + 1, from.size() - open - 2);
    }
    m->subject = subject;
    m->dateReceived = date;
    m->size = size;
    m->state = state;
    // The returned pointer is owned by the message list.
    return messages.Append(std::move(m));
  }

  CDefaultNotification& Settings() { return *notifications.Default(); }

  // Builds the window on the first call only, so later openings reuse it and keep what it
  // remembers between openings, such as the rectangle. The beep and password callbacks feed the
  // fixture's counters.
  HWND Open() {
    if (!window) {
      window = std::make_unique<CEnvelopeWindow>(
          CEnvelopeServices{GetModuleHandleW(nullptr), messages, accounts, icons, notifications, store, kRoot,
                            settings, log, prompts, [this] { ++beeps; },
                            [this](const CMailIcon&, HWND) {
                              ++passwordsAsked;
                              // The password dialog answers as the case sets givePassword, and
                              // each call is counted.
                              return givePassword;
                            }},
          actions);
    }
    EXPECT_TRUE(window->ShowEnvelope(nullptr, true));
    Pump();
    return window->Handle();
  }
  HWND List() { return window->List(); }
  // Sent, not posted, so the command is handled before this returns; the id is the whole wParam
  // and no control handle is passed.
  void Command(unsigned id) { SendMessageW(window->Handle(), WM_COMMAND, id, 0); }
  void Select(std::initializer_list<int> rows) {
    // Clears the selection on every row (index -1) before selecting the given rows, so earlier
    // selections never carry over.
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
    for (int row : rows) ListView_SetItemState(List(), row, LVIS_SELECTED, LVIS_SELECTED);
  }
  // Sends the dialog the LVN_COLUMNCLICK notification the list view would send for a header click,
  // with iItem -1.
  void ClickHeader(int column) {
    NMLISTVIEW click{};
    click.hdr.hwndFrom = List();
    click.hdr.idFrom = IDC_ENVELOPE_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    SendMessageW(window->Handle(), WM_NOTIFY, IDC_ENVELOPE_LIST, reinterpret_cast<LPARAM>(&click));
  }
  // Goes to the list, not the dialog, so the window's handling of keys on the list is what runs.
  void PressKey(WORD key) {
    SendMessageW(List(), WM_KEYDOWN, key, 0);
    SendMessageW(List(), WM_KEYUP, key, 0);
  }

  CMemorySettingsStore store;
  CGlobalSettings settings;
  CFakeClock clock;
  // Members are built in declaration order, so settings and clock must stay above the log that
  // takes them.
  CActivityLog log{settings, clock};
  CLoopingPrompts prompts{PromptAnswer::Ok};
  CAccountList accounts;
  CIconList icons;
  CNotificationList notifications;
  CMessageList messages;
  CRecordingActions actions;
  CBusyPop3Account* home = nullptr;
  int beeps = 0;
  int passwordsAsked = 0;
  bool givePassword = true;
  // Declared last so it is also destroyed before the lists and services it holds references to.
  std::unique_ptr<CEnvelopeWindow> window;
};

TEST_F(EnvelopeWindow, DefaultColumnsShowTheMessagesNewestFirst) {
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(window->IsOpen());
  wchar_t caption[64] = {};
  GetWindowTextW(dialog, caption, 64);
  EXPECT_EQ(Narrow(caption), "Tidewatch Envelope Information");
  EXPECT_TRUE(IsWindowVisible(dialog));

  HWND list = List();
  ASSERT_EQ(ListView_GetItemCount(list), 3);
  using Cells = std::vector<std::string>;
  // Rows are ordered newest received first: b, then a, then c from the day before; a sender with
  // no name shows its address.
  EXPECT_EQ(Row(list, 0), (Cells{"bob@example.org", "Invoice", "2026/12/16 11:00:00", "2 MB", "Home"}));
  EXPECT_EQ(Row(list, 1), (Cells{"Ann", "Lunch", "2026/12/16 09:00:00", "1 KB", "Home"}));
  EXPECT_EQ(Row(list, 2), (Cells{"Cy", "Minutes", "2026/12/15 08:00:00", "3 KB", "Home"}));
  // The first row is selected and every column is wide enough to read.
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 0);
  for (int c = 0; c < 5; ++c) EXPECT_GT(ListView_GetColumnWidth(list, c), 20) << c;
}

TEST_F(EnvelopeWindow, StaysOnTopOnlyWhenAsked) {
  // One window object closed and opened again for each value, so the setting is read afresh on
  // each opening.
  for (std::int32_t onTop : {0, 1}) {
    Settings().EnvelopeOnTop = onTop;
    HWND dialog = Open();
    EXPECT_EQ((GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, onTop == 1);
    Command(IDCANCEL);
  }
}

TEST_F(EnvelopeWindow, HeaderClicksSortAndStoreTheOrder) {
  Open();
  struct Step {
    int column;  // list column: 0 From, 1 Subject, 2 Received, 3 Size
    std::uint32_t sortColumn, ascending;
    std::vector<std::string> subjects;
  };
  // The stored column is one more than the list column here (Subject 1 is stored as 2, Size 3 as
  // 4). A second click on Subject turns the order to descending, and the size sort puts 500 bytes,
  // then 4000, then 2621440 first to last.
  const Step steps[] = {
      {1, 2, 1, {"Invoice", "Lunch", "Minutes"}},
      {1, 2, 0, {"Minutes", "Lunch", "Invoice"}},
      {3, 4, 1, {"Lunch", "Minutes", "Invoice"}},
  };
  for (const Step& step : steps) {
    ClickHeader(step.column);
    EXPECT_EQ(Column(List(), 1), step.subjects) << step.column;
    EXPECT_EQ(Stored(store, "SortColumn"), step.sortColumn);
    EXPECT_EQ(Stored(store, "SortAscending"), step.ascending);
  }
}

TEST_F(EnvelopeWindow, OldMessagesOnlyWhenShowUnreadAndHiddenNever) {
  // A Hidden message, which no setting shows until Unhide All.
  Add("d", "Dee <dee@example.com>", "Hidden one", "2026/12/16 12:00:00", 10, MessageState::Hidden);
  struct Case {
    std::int32_t showUnread;
    std::vector<std::string> subjects;
  };
  for (const Case& c : {Case{1, {"Invoice", "Lunch", "Minutes"}}, Case{0, {"Invoice", "Lunch"}}}) {
    Settings().EIShowUnread = c.showUnread;
    Open();
    EXPECT_EQ(Column(List(), 1), c.subjects) << c.showUnread;
    Command(IDCANCEL);
  }
  // "Unhide All" brings the hidden one back.
  Open();
  Command(ID_ENVELOPE_UNHIDE_ALL);
  // With the last setting showing no Old messages, unhiding adds d at the top as the newest and c
  // stays out.
  EXPECT_EQ(Column(List(), 1), (std::vector<std::string>{"Hidden one", "Invoice", "Lunch"}));
}

TEST_F(EnvelopeWindow, HideRemovesTheRowAndMarksTheMessageHidden) {
  Open();
  // Row 1 is message a; after it goes, the selection lands on row 0 and the notification engine is
  // acknowledged.
  Select({1});
  Command(ID_ENVELOPE_HIDE);
  EXPECT_EQ(Column(List(), 1), (std::vector<std::string>{"Invoice", "Minutes"}));
  EXPECT_EQ(messages.Find("1", "a")->state, MessageState::Hidden);
  EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 0);
  EXPECT_GE(actions.acknowledged, 1);
}

TEST_F(EnvelopeWindow, DeletingTwoSelectedMessagesAsksOnce) {
  struct Case {
    PromptAnswer answer;
    std::vector<std::string> deleted, subjectsLeft;
  };
  // Cancel leaves all three rows; Ok deletes b then a in row order and leaves only c's row.
  for (const Case& c : {Case{PromptAnswer::Cancel, {}, {"Invoice", "Lunch", "Minutes"}},
                        Case{PromptAnswer::Ok, {"b", "a"}, {"Minutes"}}}) {
    prompts.answer = c.answer;
    prompts.shown.clear();
    Open();
    Select({0, 1});
    Command(ID_ENVELOPE_DELETE);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Delete selected messages ?");
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
    EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Question);
    EXPECT_EQ(actions.deleted, c.deleted);
    EXPECT_EQ(Column(List(), 1), c.subjectsLeft);
    Command(IDCANCEL);
  }
  // A deleted message keeps its record but is marked Unconfirmed rather than removed from the
  // list.
  EXPECT_EQ(messages.Find("1", "a")->state, MessageState::Unconfirmed);
}

// The question stays open over two scheduled checks: the first finds "a" gone from the server
// (the pass destroys its record), the second brings new mail. The window reloads after each, as
// after every check. The delete goes on with what is still there and touches nothing else.
TEST_F(EnvelopeWindow, DeleteAnsweredAfterACheckDroppedASelectedMessage) {
  Open();
  Select({0, 1, 2});  // b, a, c
  const auto check = [this](std::vector<const char*> found, bool newMail) {
    // Only the messages named get their saved state back; the others are dropped by
    // NotifyWithoutRules, as the assertion below checks for a.
    messages.PrepareForCheck("1");
    for (const char* identity : found) {
      CMessageSummary* m = messages.Find("1", identity);
      m->state = m->savedState;
    }
    if (newMail) Add("n", "Nia <nia@example.com>", "Fresh", "2026/12/16 12:00:00", 700, MessageState::New);
    NotifyWithoutRules(messages, icons);
    window->RefreshEnvelope();
  };
  prompts.during = [&] {
    check({"b", "c"}, false);
    // A failed ASSERT here only leaves the lambda, not the case.
    ASSERT_EQ(messages.Find("1", "a"), nullptr);
    check({"b", "c"}, true);
  };
  Command(ID_ENVELOPE_DELETE);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Delete selected messages ?"});
  // The delete goes on with b and c; a, dropped by the first check, and n, added by the second,
  // are not touched.
  EXPECT_EQ(actions.deleted, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(messages.Find("1", "b")->state, MessageState::Unconfirmed);
  EXPECT_EQ(messages.Find("1", "c")->state, MessageState::Unconfirmed);
  EXPECT_EQ(messages.Find("1", "n")->state, MessageState::Notified);
  EXPECT_EQ(Column(List(), 1), std::vector<std::string>{"Fresh"});
}

// A check is using the account's mailbox: each action says so in its own words, once per
// command, and leaves the messages as they were.
TEST_F(EnvelopeWindow, ActionsOnABusyAccountTellTheUserAndKeepTheRows) {
  struct Case {
    unsigned command;
    const char* words;
  };
  const Case cases[] = {
      {ID_ENVELOPE_DELETE, "delete the message"},  {ID_ENVELOPE_PREVIEW, "preview the message"},
      {ID_ENVELOPE_REPLY, "reply to the message"}, {ID_ENVELOPE_FORWARD, "forward the message"},
      {ID_ENVELOPE_PRINT, "print the message"},
  };
  HWND dialog = Open();
  home->busy = true;
  for (const Case& c : cases) {
    prompts.shown.clear();
    Select({0, 1});
    Command(c.command);
    ASSERT_FALSE(prompts.shown.empty()) << c.words;
    const CShownPrompt& told = prompts.shown.back();
    EXPECT_EQ(told.text, std::string("Unable to ") + c.words +
                             " now: Home is busy with a check or another message action. Try again when it "
                             "has ended.");
    EXPECT_EQ(told.caption, "Tidewatch");
    EXPECT_EQ(told.owner, reinterpret_cast<PromptOwner>(dialog));
    // Delete first asks its own question, so for it the busy notice is the second and last prompt
    // shown.
    EXPECT_EQ(prompts.shown.size(), c.command == ID_ENVELOPE_DELETE ? 2u : 1u) << c.words;
  }
  EXPECT_TRUE(actions.deleted.empty());
  EXPECT_TRUE(actions.previewed.empty());
  EXPECT_TRUE(actions.replied.empty());
  EXPECT_TRUE(actions.printed.empty());
  EXPECT_EQ(Column(List(), 1), (std::vector<std::string>{"Invoice", "Lunch", "Minutes"}));
  EXPECT_EQ(messages.Find("1", "b")->state, MessageState::Notified);
  EXPECT_EQ(messages.Find("1", "a")->state, MessageState::New);
  EXPECT_FALSE(messages.Find("1", "b")->previewed);

  // Once the check has ended, the same delete goes ahead.
  home->busy = false;
  Select({0});
  Command(ID_ENVELOPE_DELETE);
  EXPECT_EQ(actions.deleted, std::vector<std::string>{"b"});
}

TEST_F(EnvelopeWindow, DeleteRightAfterACheckBeepsAndDoesNothing) {
  Open();
  Select({0});
  // A check ending just now puts both the Delete key and the command inside the half-second wait:
  // two beeps and no question.
  window->CheckEnded(GetTickCount64());
  PressKey(VK_DELETE);
  Command(ID_ENVELOPE_DELETE);
  EXPECT_EQ(beeps, 2);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(ListView_GetItemCount(List()), 3);
  // Later the same key asks.
  window->CheckEnded(GetTickCount64() - 600);
  PressKey(VK_DELETE);
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(EnvelopeWindow, ClosingStoresWidthsAndRectangle) {
  HWND dialog = Open();
  MoveWindow(dialog, 50, 60, 520, 310, TRUE);
  // Widths are stored by data column, not list column: From saves as EnvelopeWidth1 and Account as
  // EnvelopeWidth0.
  ListView_SetColumnWidth(List(), 0, 123);  // From, data column 1
  ListView_SetColumnWidth(List(), 4, 77);   // Account, data column 0
  Command(IDCANCEL);
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(window->Handle(), nullptr);
  EXPECT_EQ(Stored(store, "EnvelopeX"), 50u);
  EXPECT_EQ(Stored(store, "EnvelopeY"), 60u);
  EXPECT_EQ(Stored(store, "EnvelopeW"), 520u);
  EXPECT_EQ(Stored(store, "EnvelopeH"), 310u);
  EXPECT_EQ(Stored(store, "EnvelopeWidth1"), 123u);
  EXPECT_EQ(Stored(store, "EnvelopeWidth0"), 77u);
  EXPECT_GE(actions.iconUpdates, 1);
}

// The first opening of the run takes the stored rectangle; after a close, the rectangle the window
// had wins over changed settings.
TEST_F(EnvelopeWindow, FirstOpeningUsesTheStoredRectangleLaterOnesTheRemembered) {
  Settings().EnvelopeX = 40;
  Settings().EnvelopeY = 30;
  Settings().EnvelopeW = 480;
  Settings().EnvelopeH = 260;
  RECT first = FrameOf(Open());
  EXPECT_EQ(first.left, 40);
  EXPECT_EQ(first.top, 30);
  EXPECT_EQ(first.right - first.left, 480);
  EXPECT_EQ(first.bottom - first.top, 260);
  MoveWindow(window->Handle(), 70, 90, 500, 280, TRUE);
  Command(IDCANCEL);
  Settings().EnvelopeX = 5;
  Settings().EnvelopeY = 5;
  RECT second = FrameOf(Open());
  EXPECT_EQ(second.left, 70);
  EXPECT_EQ(second.top, 90);
  EXPECT_EQ(second.right - second.left, 500);
  EXPECT_EQ(second.bottom - second.top, 280);
}

TEST_F(EnvelopeWindow, MessagesOfAnIconLockedBeforeHeadersShowNothing) {
  auto icon = std::make_unique<CMailIcon>();
  icon->accountIds = {"1"};
  // An icon over account "1" with a password that locks the message headers in the list.
  icon->promptEnvelopeHeaders = true;
  icon->password = "pw";
  icons.Append(std::move(icon));
  Open();
  using Cells = std::vector<std::string>;
  EXPECT_EQ(Row(List(), 0), (Cells{kDashes, "This message is locked", kDashes, kDashes, "Home"}));
  // Previewing asks the password once; then every message of the account shows.
  Select({0});
  Command(ID_ENVELOPE_PREVIEW);
  // One password for the previewed message unlocks the rest of the account, so row 1 shows its
  // subject.
  EXPECT_EQ(passwordsAsked, 1);
  EXPECT_EQ(actions.previewed, std::vector<std::string>{"b"});
  EXPECT_EQ(CellText(List(), 1, 1), "Lunch");
}

TEST_F(EnvelopeWindow, TenThousandMessagesFill) {
  // Dated a day older than the fixture's messages, so the three stay on top and the count reaches
  // 10003.
  for (int i = 0; i < 10000; ++i)
    Add("m" + std::to_string(i), "x@example.com", "S" + std::to_string(i), "2026/12/14 10:00:00", i,
        MessageState::Notified);
  Open();
  EXPECT_EQ(ListView_GetItemCount(List()), 10003);
  // An ascending size sort of 10003 rows, checked only for the smallest size reading 1 KB and no
  // rows lost.
  ClickHeader(3);
  EXPECT_EQ(CellText(List(), 0, 3), "1 KB");
  EXPECT_EQ(ListView_GetItemCount(List()), 10003);
}

}  // namespace tw
