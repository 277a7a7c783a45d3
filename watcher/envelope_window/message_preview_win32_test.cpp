// The Message Preview dialog and the hand-off to the message viewer, over in-memory lists and a
// real Envelope Information window. The modal dialog is driven from a timer inside its own loop.
#include "message_preview_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "activity_log.h"
#include "dialer.h"
#include "entity.h"
#include "envelope_window_win32.h"
#include "fake_clock.h"
#include "file_access.h"
#include "global_settings.h"
#include "mail_account.h"
#include "message_actions.h"
#include "message_list.h"
#include "notification.h"
#include "recording_prompts.h"
#include "resource.h"
#include "settings_store_memory.h"
#include "utf.h"

namespace tw {

using testing::CRecordingPrompts;

namespace {

// This is the key the envelope window is given for its stored values. The store is in memory, so
// nothing outlives the test.
const char kRoot[] = "Software\\Test\\Preview";

// Dispatches everything already queued on this thread without waiting, so window creation,
// destruction and posted work settle before the next check. It returns as soon as the queue is
// empty.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Takes the actions the envelope window performs once the preview has passed a command on to it.
// Deletions record the identity and replies record prefix + identity; every other action does
// nothing.
class CRecordingEnvelopeActions : public CEnvelopeActions {
 public:
  std::vector<std::string> deleted, replies;
  void Acknowledge(int) override {}
  void UpdateIcons() override {}
  void RunMailProgram(CMailAccount&) override {}
  void PreviewMessage(CMessageSummary&) override {}
  void DeleteOnServer(CMailAccount&, const std::string& identity) override { deleted.push_back(identity); }
  void ReplyOrForward(CMailAccount&, CMessageSummary& m, const std::vector<CMailAddress>&,
                      const std::string& prefix) override {
    // A reply to message "a" with prefix "Re: " is recorded as "Re: a".
    replies.push_back(prefix + m.identity);
  }
  void PrintMessage(CMailAccount&, CMessageSummary&) override {}
  void ComposeNew(const std::string&) override {}
};

// Begin gives no print job, so any print attempt ends at once.
class CNoPrinter : public CPrintSpooler {
 public:
  std::unique_ptr<CPrintJob> Begin() override { return nullptr; }
};

// What the stand-in viewer was told.
struct CViewerCall {
  HWND sender;
  ULONG_PTR kind;
  DWORD bytes;
  std::string path;
};
std::vector<CViewerCall> g_viewerCalls;

// Window procedure of the test viewer window. Each WM_COPYDATA is recorded with the sender from
// wParam, dwData, cbData and the path read up to its first NUL. Returning TRUE is the answer the
// sender gets.
LRESULT CALLBACK StandInViewer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_viewerCalls.push_back({reinterpret_cast<HWND>(wParam), data->dwData, data->cbData,
                             std::string(static_cast<const char*>(data->lpData))});
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The script runs once the dialog is up; whatever is still open afterwards is closed.
CMessagePreview* g_preview = nullptr;
// Set by Preview and moved out by RunScript, so each script runs at most once.
std::function<void(HWND)> g_script;
// Becomes true only when RunScript found the dialog visible; Preview reports it as "shown".
bool g_scriptRan = false;

// This is a timer callback dispatched by the modal dialog's own message loop every 10 ms. It waits
// until the preview's dialog exists and is visible. Killing the timer and clearing g_script before
// the script runs keeps a later tick from running it again.
void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = g_preview ? g_preview->Handle() : nullptr;
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_scriptRan = true;
  auto script = std::move(g_script);
  g_script = nullptr;
  if (script) script(dialog);
  // Cancelling ends the modal loop so PreviewMessage returns and the test cannot hang. A script
  // that already closed the dialog (for example, Next at the last row) leaves it invisible, and
  // this step is skipped.
  if (IsWindowVisible(dialog)) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

std::wstring WindowText(HWND hwnd) {
  // The buffer is the text length plus 1 for the terminator GetWindowTextW writes, then it is cut
  // to the count returned. This works for the 1 MiB body too.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string ItemText(HWND dialog, int id) {
  return Narrow(WindowText(GetDlgItem(dialog, id)));
}

// Reads the file in binary mode, 4096 bytes at a time, so NUL and high bytes come through
// unchanged. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  if (const CFilePtr file = OpenFile(Narrow(path), "rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
      bytes.append(buffer, got);
  }
  return bytes;
}

// A viewer on a thread of its own that is still busy with a page when the next message comes.
class CBusyViewer {
 public:
  // The window runs on its own thread, so its long WM_COPYDATA handling blocks only that thread
  // while the preview's thread waits on it. Its title has the same viewer suffix as the test
  // viewer window in the other tests.
  CBusyViewer() {
    m_thread = std::thread([this] {
      WNDCLASSW busy{};
      busy.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg != WM_COPYDATA) return DefWindowProcW(hwnd, msg, wParam, lParam);
        // 1500 ms is far longer than the 200 ms the busy-viewer test allows, so the sender stops
        // waiting before this returns.
        Sleep(1500);
        return TRUE;
      };
      busy.hInstance = GetModuleHandleW(nullptr);
      busy.lpszClassName = L"BusyViewer";
      RegisterClassW(&busy);
      HWND hwnd = CreateWindowExW(0, L"BusyViewer", L"x - Tidewatch Message Viewer", WS_OVERLAPPED, 0, 0, 50,
                                  50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
      // The id and the promise are set only after the window exists. The constructor's wait
      // therefore ensures the window is there before any preview runs, and the destructor has a
      // thread to post WM_QUIT to.
      m_threadId = GetCurrentThreadId();
      m_ready.set_value();
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      DestroyWindow(hwnd);
    });
    m_ready.get_future().wait();
  }
  ~CBusyViewer() {
    // WM_QUIT ends the thread's GetMessageW loop. join also waits out any sleep still in progress,
    // so the window is destroyed before the test ends.
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
  }

 private:
  std::promise<void> m_ready;
  std::thread m_thread;
  DWORD m_threadId = 0;
};

}  // namespace

class MessagePreview : public ::testing::Test {
 protected:
  // Runs once per suite: it sets up the common controls, copies the system dialog class #32770
  // under the name "mydialog" with this module's instance, and registers the test viewer window
  // class.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(nullptr, L"#32770", &wc)) {
      wc.cbSize = sizeof wc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"mydialog";
      RegisterClassExW(&wc);
    }
    WNDCLASSW viewer{};
    viewer.lpfnWndProc = StandInViewer;
    viewer.hInstance = GetModuleHandleW(nullptr);
    viewer.lpszClassName = L"StandInViewer";
    RegisterClassW(&viewer);
  }

  void SetUp() override {
    auto pop = std::make_unique<CPop3Account>();
    pop->id = "1";
    pop->name = "Home";
    accounts.Append(std::move(pop));
    notifications.SetDefault(std::make_unique<CDefaultNotification>());
    // With 0, PreviewMessage uses the built-in dialog; tests that set 1 take the viewer path.
    settings.useTideread = 0;
    // Newest first: b, a, c.
    CMessageSummary* a = Add("a", "Ann", "ann@example.com", "Lunch", "2026/12/16 09:00:00");
    a->recipients = {Recipient(CMailAddress::kTo, "Bob", "bob@example.org"),
                     Recipient(CMailAddress::kCc, "", "cy@example.net"),
                     Recipient(CMailAddress::kTo, "", "dee@example.com"),
                     Recipient(CMailAddress::kCc, "Eve", "eve@example.com")};
    // The envelope list sorts newest first, so rows are b = 0, a = 1, c = 2, which the
    // Next/Previous cases depend on.
    Add("b", "", "bob@example.org", "Invoice", "2026/12/16 11:00:00");
    Add("c", "Cy", "cy@example.net", "Minutes", "2026/12/15 08:00:00");
    envelope = std::make_unique<CEnvelopeWindow>(
        CEnvelopeServices{GetModuleHandleW(nullptr), messages, accounts, icons, notifications, store, kRoot,
                          settings, log, prompts, [] {}, [](const CMailIcon&, HWND) { return true; }},
        envelopeActions);
    // The envelope window must be showing because the row tests select through its list and the
    // preview reports back to it.
    ASSERT_TRUE(envelope->ShowEnvelope(nullptr, true));
    Pump();
    // The preview is made after the envelope window because its services hold a reference to it
    // and use its handle as the sender toward the viewer. Each wait-cursor switch is recorded in
    // cursorCalls.
    preview = std::make_unique<CMessagePreview>(CPreviewServices{
        GetModuleHandleW(nullptr), accounts, settings, notifications, prompts, log, actions, *envelope,
        [this] { return envelope->Handle(); }, [this](bool wait) { cursorCalls.push_back(wait); }});
    // RunScript finds the dialog through this pointer.
    g_preview = preview.get();
    // g_viewerCalls is global and outlives a test, so it is emptied for each one.
    g_viewerCalls.clear();
  }

  void TearDown() override {
    g_preview = nullptr;
    // The preview goes first since it refers to the envelope window; the final Pump handles the
    // destroy messages.
    preview.reset();
    envelope.reset();
    Pump();
  }

  static CMailAddress Recipient(int kind, const std::string& name, const std::string& address) {
    CMailAddress recipient(kind);
    recipient.name = name;
    recipient.address = address;
    return recipient;
  }

  CMessageSummary* Add(const std::string& identity, const std::string& name, const std::string& address,
                       const std::string& subject, const std::string& date) {
    auto m = std::make_unique<CMessageSummary>();
    m->identity = identity;
    m->accountId = "1";
    m->from.name = name;
    m->from.address = address;
    m->subject = subject;
    m->dateReceived = date;
    m->size = 100;
    m->state = MessageState::New;
    // The header block ends at the blank line, so the previewed body is only "Body of
    // <identity>\r\n".
    m->text.SetText("Subject: " + subject + "\r\n\r\nBody of " + identity + "\r\n", -1);
    return messages.Append(std::move(m));
  }

  CMessageSummary& Message(const std::string& identity) {
    for (std::size_t i = 0; i < messages.Count(); ++i)
      if (messages.At(i)->identity == identity) return *messages.At(i);
    // Throwing makes a mistyped identity fail the test loudly instead of reading past the list.
    throw std::runtime_error("no message " + identity);
  }

  HWND List() { return envelope->List(); }
  void Select(int row) {
    // Index -1 clears the selection from every row first, so exactly one row stays selected.
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  int SelectedRow() { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }

  // Previews the message as the envelope window does, with the script run inside the dialog;
  // false when the dialog never showed.
  bool Preview(const std::string& identity, std::function<void(HWND)> script, bool* shown = nullptr) {
    g_script = std::move(script);
    g_scriptRan = false;
    // A thread timer with no window: its WM_TIMER is dispatched by the dialog's modal loop, which
    // is how the script runs while PreviewMessage blocks.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, RunScript);
    const bool result = preview->PreviewMessage(envelope->Handle(), Message(identity));
    // The timer is also killed here for previews whose dialog never showed (the viewer path), so
    // it cannot fire in a later test.
    KillTimer(nullptr, timer);
    g_script = nullptr;
    if (shown) *shown = g_scriptRan;
    Pump();
    return result;
  }

  CMemorySettingsStore store;
  CGlobalSettings settings;
  CFakeClock clock;
  // Members are built in order of declaration, so settings, clock, prompts, dialer and printer
  // exist before the log and actions that take them.
  CActivityLog log{settings, clock};
  CRecordingPrompts prompts{PromptAnswer::Ok};
  CNoDialer dialer;
  CNoPrinter printer;
  CMessageActions actions{CMessageActionServices{prompts, log, dialer, printer}};
  CAccountList accounts;
  CIconList icons;
  CNotificationList notifications;
  CMessageList messages;
  CRecordingEnvelopeActions envelopeActions;
  std::unique_ptr<CEnvelopeWindow> envelope;
  std::unique_ptr<CMessagePreview> preview;
  std::vector<bool> cursorCalls;
};

TEST_F(MessagePreview, ShowsTheHeadersAndTheRawBody) {
  const std::string longLine(1 << 20, 'x');
  // Besides the ordinary CRLF, the start holds an embedded NUL, a lone CR, a lone LF and two high
  // bytes. sizeof - 1 drops only the final terminator, so the embedded NUL is kept.
  static const char kStart[] = "one\r\ntwo\0three\rfour\nfive \xE9\xFC\r\n";
  const std::string body = std::string(kStart, sizeof kStart - 1) + longLine;
  Message("a").text.SetText("Subject: Lunch\r\n\r\n" + body, -1);
  struct Case {
    const char* identity;
    const char *from, *to, *cc, *subject, *received;
  };
  // Names are shown instead of addresses when present, and a bare address otherwise, each list
  // joined by "; ". b has no recipients, so To and Cc are empty.
  const Case cases[] = {
      {"a", "Ann [ann@example.com]", "Bob; dee@example.com", "cy@example.net; Eve", "Lunch",
       "2026/12/16 09:00:00"},
      {"b", "bob@example.org", "", "", "Invoice", "2026/12/16 11:00:00"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    std::wstring bodyShown;
    bool shown = false;
    EXPECT_TRUE(Preview(
        c.identity,
        [&](HWND dialog) {
          for (int id :
               {IDC_PREVIEW_FROM, IDC_PREVIEW_TO, IDC_PREVIEW_CC, IDC_PREVIEW_SUBJECT, IDC_PREVIEW_RECEIVED})
            seen.push_back(ItemText(dialog, id));
          bodyShown = WindowText(GetDlgItem(dialog, IDC_PREVIEW_BODY));
          EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_PREVIEW_BODY));
        },
        &shown));
    EXPECT_TRUE(shown) << c.identity;
    EXPECT_EQ(seen, (std::vector<std::string>{c.from, c.to, c.cc, c.subject, c.received})) << c.identity;
    if (std::string(c.identity) == "a") {
      // The NUL comes out as a space, bytes E9 and FC as U+00E9 and U+00FC, and line endings stay
      // as they were, followed by the whole long line.
      EXPECT_EQ(bodyShown, L"one\r\ntwo three\rfour\nfive \u00e9\u00fc\r\n" + Widen(longLine));
    } else {
      EXPECT_EQ(bodyShown, L"Body of b\r\n");
    }
  }
}

TEST_F(MessagePreview, NextAndPreviousWalkTheEnvelopeListAndCloseAtItsEnds) {
  struct Case {
    int selectedRow;
    const char* identity;
    std::vector<unsigned> commands;
    std::vector<std::string> subjects;  // after each command; empty: closed by it
    int rowAfter;
  };
  // Starting from a at row 1: Next shows c and a second Next closes the dialog past the end;
  // Previous shows b and then closes. From c at the last row, one Next closes at once. In each
  // case the selection stays on the last row reached.
  const Case cases[] = {
      {1, "a", {ID_ENVELOPE_NEXT, ID_ENVELOPE_NEXT}, {"Minutes", ""}, 2},
      {1, "a", {ID_ENVELOPE_PREVIOUS, ID_ENVELOPE_PREVIOUS}, {"Invoice", ""}, 0},
      {2, "c", {ID_ENVELOPE_NEXT}, {""}, 2},
  };
  for (const Case& c : cases) {
    Select(c.selectedRow);
    std::vector<std::string> subjects;
    Preview(c.identity, [&](HWND dialog) {
      for (unsigned command : c.commands) {
        SendMessageW(dialog, WM_COMMAND, command, 0);
        subjects.push_back(IsWindowVisible(dialog) ? ItemText(dialog, IDC_PREVIEW_SUBJECT) : "");
      }
    });
    EXPECT_EQ(subjects, c.subjects) << c.identity;
    EXPECT_EQ(SelectedRow(), c.rowAfter) << c.identity;
  }
  // Messages reached by stepping are marked previewed too.
  EXPECT_TRUE(Message("c").previewed);
  EXPECT_TRUE(Message("b").previewed);
}

TEST_F(MessagePreview, CtrlDownInTheBodyStepsToTheNextMessage) {
  Select(1);
  std::string subject;
  Preview("a", [&](HWND dialog) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // WM_KEYDOWN sent directly does not change the thread's key state, so Ctrl is set by hand,
    // then cleared so later keys are not seen with Ctrl down.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(GetDlgItem(dialog, IDC_PREVIEW_BODY), WM_KEYDOWN, VK_DOWN, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    subject = ItemText(dialog, IDC_PREVIEW_SUBJECT);
  });
  EXPECT_EQ(subject, "Minutes");
  EXPECT_EQ(SelectedRow(), 2);
}

TEST_F(MessagePreview, ReplyGoesToTheEnvelopeWindowOnlyWhileTheMessageIsSelected) {
  Select(1);
  bool openAfterRefusal = false, openAfterReply = true;
  Preview("a", [&](HWND dialog) {
    // With row 0 (b) selected, the previewed message a is no longer the selected one. Reply is
    // then refused with a notice and the dialog stays open; once row 1 is selected again, the
    // reply goes to the envelope window and the dialog closes.
    Select(0);
    SendMessageW(dialog, WM_COMMAND, ID_PREVIEW_REPLY, 0);
    openAfterRefusal = IsWindowVisible(dialog) != FALSE;
    Select(1);
    SendMessageW(dialog, WM_COMMAND, ID_PREVIEW_REPLY, 0);
    openAfterReply = IsWindowVisible(dialog) != FALSE;
  });
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_FALSE(openAfterReply);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Message is no longer in Envelope Window.");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Information);
  EXPECT_EQ(envelopeActions.replies, (std::vector<std::string>{"Re: a"}));
}

TEST_F(MessagePreview, DeleteOfTheSelectedMessageGoesToTheEnvelopeWindowOtherwiseAsks) {
  Select(1);
  prompts.answer = PromptAnswer::Cancel;
  bool openAfterCancel = false;
  Preview("a", [&](HWND dialog) {
    // Message a is not selected, so the preview asks its own OK/Cancel question, and Cancel keeps
    // the dialog open.
    Select(0);
    SendMessageW(dialog, WM_COMMAND, ID_PREVIEW_DELETE, 0);
    openAfterCancel = IsWindowVisible(dialog) != FALSE;
  });
  EXPECT_TRUE(openAfterCancel);
  ASSERT_EQ(prompts.Texts(), (std::vector<std::string>{"Delete message?"}));
  EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::OkCancel);

  prompts.shown.clear();
  prompts.answer = PromptAnswer::Ok;
  Select(1);
  // With a selected, the command is handed to the envelope window instead.
  Preview("a", [&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, ID_PREVIEW_DELETE, 0); });
  // The envelope window asks its own question and deletes.
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Delete selected messages ?"}));
  EXPECT_EQ(envelopeActions.deleted, (std::vector<std::string>{"a"}));
}

TEST_F(MessagePreview, TheSecondOpeningTakesTheRectangleTheFirstLeft) {
  Select(1);
  RECT first{}, second{};
  Preview("a", [&](HWND dialog) {
    // The window is moved to 40,30 at 520x410; the second opening must come back at exactly that
    // rectangle, not centred again.
    MoveWindow(dialog, 40, 30, 520, 410, TRUE);
    GetWindowRect(dialog, &first);
  });
  Preview("a", [&](HWND dialog) { GetWindowRect(dialog, &second); });
  EXPECT_EQ(first.left, 40);
  EXPECT_TRUE(EqualRect(&first, &second))
      << second.left << "," << second.top << " " << second.right << "," << second.bottom;
}

TEST_F(MessagePreview, WithoutAnAccountNothingShows) {
  // No account has id "9". Neither the dialog nor the viewer path shows anything, and with
  // useTideread set PreviewMessage returns false.
  Message("a").accountId = "9";
  bool shown = true;
  Preview("a", nullptr, &shown);
  EXPECT_FALSE(shown);
  settings.useTideread = 1;
  EXPECT_FALSE(Preview("a", nullptr, &shown));
  EXPECT_FALSE(shown);
}

TEST_F(MessagePreview, TheRunningViewerIsToldTheRewrittenFile) {
  settings.useTideread = 1;
  HWND viewer = CreateWindowExW(0, L"StandInViewer", L"x - Tidewatch Message Viewer", WS_OVERLAPPED, 0, 0, 50,
                                50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(viewer, nullptr);
  const std::wstring path = CMessagePreview::TemporaryFilePath();
  static const char kLong[] = "Subject: x\r\n\r\nNUL\0 and \xE9\xFF bytes\r\n";
  const std::string longText(kLong, sizeof kLong - 1);
  const std::string shortText = "Subject: y\r\n\r\nok\r\n";
  // The first text has a NUL and high bytes, the second is shorter, so the file must be rewritten
  // in full each time, with no leftover tail.
  for (const std::string* text : {&longText, &shortText}) {
    Message("a").text.SetText(*text, -1);
    bool shown = true;
    EXPECT_TRUE(Preview("a", nullptr, &shown));
    EXPECT_FALSE(shown);
    EXPECT_EQ(FileBytes(path), *text);
  }
  DestroyWindow(viewer);
  ASSERT_EQ(g_viewerCalls.size(), 2u);
  for (const CViewerCall& call : g_viewerCalls) {
    EXPECT_EQ(call.sender, envelope->Handle());
    EXPECT_EQ(call.kind, 0u);
    // Every call carries 260 bytes of data, whatever the path's length, with dwData 0 and the
    // envelope window as sender.
    EXPECT_EQ(call.bytes, 260u);
    EXPECT_EQ(call.path, Narrow(path));
  }
  // One wait-cursor on/off pair per hand-off.
  EXPECT_EQ(cursorCalls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(MessagePreview, AMessageTheServerNoLongerHasReachesTheViewerAsAMessage) {
  settings.useTideread = 1;
  HWND viewer = CreateWindowExW(0, L"StandInViewer", L"x - Tidewatch Message Viewer", WS_OVERLAPPED, 0, 0, 50,
                                50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(viewer, nullptr);
  // The text given to the viewer must still be a file that parses as a text entity whose body is
  // this notice.
  Message("a").text.SetText(kMessageGoneText, 0);
  EXPECT_TRUE(Preview("a", nullptr));
  DestroyWindow(viewer);
  const std::string file = FileBytes(CMessagePreview::TemporaryFilePath());
  const mime::CEntity entity = mime::CEntity::Parse(file);
  EXPECT_EQ(entity.Body(), kMessageGoneText);
  EXPECT_EQ(entity.Type(), mime::EType::kText);
  EXPECT_EQ(g_viewerCalls.size(), 1u);
}

TEST_F(MessagePreview, AViewerBusyPastTheTimeoutHoldsNothingAndIsLogged) {
  settings.useTideread = 1;
  CBusyViewer viewer;
  // 200 ms is shorter than the busy viewer's sleep, so the preview stops waiting, still reports
  // success and logs the failure.
  preview->viewerAnswerTimeout = 200;
  EXPECT_TRUE(Preview("a", nullptr));
  ASSERT_FALSE(log.Entries().empty());
  EXPECT_EQ(log.Entries().front().text,
            "The message viewer did not answer (busy or not responding); the message may not be shown");
}

TEST_F(MessagePreview, WithoutTheViewerProgramTheDialogShowsAfterOneNotice) {
  settings.useTideread = 1;
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring missing(module);
  // A program name beside the test executable that the assertion below checks is absent.
  missing = missing.substr(0, missing.find_last_of(L"\\/") + 1) + L"no-such-viewer.exe";
  ASSERT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  preview->viewerProgram = missing;
  for (int run = 0; run < 2; ++run) {
    bool shown = false;
    std::string subject;
    EXPECT_TRUE(Preview(
        "a", [&](HWND dialog) { subject = ItemText(dialog, IDC_PREVIEW_SUBJECT); }, &shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(subject, "Lunch");
  }
  // Only the first run shows the notice; the second falls back to the dialog silently.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(
      prompts.shown[0].text,
      "The message viewer (Tideread.exe) is not installed beside Tidewatch. The message is shown in the "
      "built-in preview instead.");
  EXPECT_TRUE(g_viewerCalls.empty());
  // The temporary file is written even though no viewer starts.
  EXPECT_EQ(FileBytes(CMessagePreview::TemporaryFilePath()), *Message("a").text.Text());
}

}  // namespace tw
