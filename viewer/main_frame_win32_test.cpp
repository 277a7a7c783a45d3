/*
 * Tests the viewer's main frame by driving its window the way the watcher and the user would. Each
 * test builds a frame with Start(), which points settings at a test registry key and sends message
 * boxes and the Save As dialog into the fixture's vectors. The test then sends WM_COPYDATA,
 * WM_COMMAND and key messages and checks the header pane, title, view text, toolbar and stored
 * settings. CStandIn registers the watcher's window class, records what the viewer sends it and
 * replies from a table, so command tests can check the data code sent and whether the viewer
 * closes. ReadableText and CommandLineFile are tested directly.
 */
#include "main_frame_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "html_view_win32.h"
#include "tideread_resource.h"
#include "utf.h"
#include "viewer_settings_win32.h"

namespace tw::viewer {
namespace {

// A stand-in for the watcher's hidden main window: records the viewer's WM_COPYDATA messages
// and answers them from a table (1 for anything not in it).
struct CStandIn {
  // Replies keyed by dwData. They are static because Proc is a static window procedure with no
  // instance to reach. The constructor clears this table, so a test must fill it after building
  // the watcher.
  static std::map<ULONG_PTR, LRESULT> answers;
  // One record per WM_COPYDATA, in arrival order.
  struct CReceived {
    ULONG_PTR data;
    DWORD bytes;
    // The window handle the sender put in wParam; the command tests expect the viewer's own frame
    // handle.
    WPARAM sender;
    // Read during the synchronous send, so it tells whether the viewer hid itself before it sent.
    bool senderVisible;
  };
  static std::vector<CReceived> received;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // IsWindowVisible must run here: once SendMessageW returns, the viewer may already be
    // destroyed.
    received.push_back(
        {data->dwData, data->cbData, wParam, IsWindowVisible(reinterpret_cast<HWND>(wParam)) != FALSE});
    const auto answer = answers.find(data->dwData);
    return answer == answers.end() ? 1 : answer->second;
  }

  // A second construction in one process fails to register the class again, since it already
  // exists. The class it keeps still uses Proc, so the return value can be ignored.
  CStandIn() {
    answers.clear();
    received.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Tidewatch";
    RegisterClassW(&wc);
    // WS_OVERLAPPED without WS_VISIBLE, so the window is never shown. The class name must match
    // what the viewer looks for, or its commands stay greyed.
    hwnd = CreateWindowExW(0, L"Tidewatch", L"Tidewatch", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
  ~CStandIn() { DestroyWindow(hwnd); }
  // Leaves out the enable-test queries, so only the commands an action sent remain. For example,
  // received {EnableTest, Reply} gives {Reply}.
  std::vector<ULONG_PTR> Commands() const {
    std::vector<ULONG_PTR> commands;
    for (const CReceived& r : received)
      if (r.data != kCopyDataEnableTest) commands.push_back(r.data);
    return commands;
  }
  HWND hwnd = nullptr;
};
std::map<ULONG_PTR, LRESULT> CStandIn::answers;
std::vector<CStandIn::CReceived> CStandIn::received;

// Runs the loop at least once, even for zero milliseconds. The unsigned subtraction stays correct
// if the tick count wraps. Sleep keeps it from spinning while it waits for queued work.
void Pump(DWORD milliseconds = 100) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

// GetTempPathW returns a path ending in a backslash, so the name can be appended directly.
std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

// Binary mode keeps the CR LF pairs as written. Text mode would turn each "\r\n" into "\r\r\n".
std::wstring WriteMessage(const wchar_t* name, const std::string& text) {
  const std::wstring path = TempPath(name);
  std::ofstream(path.c_str(), std::ios::binary) << text;
  return path;
}

// Allocates the length plus one for the terminator, then trims to the count actually copied.
std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring FieldOf(const CMainFrame& frame, int id) {
  return TextOf(GetDlgItem(frame.HeaderPane(), id));
}

const char kFirstMessage[] =
    "From: Ada Lovelace <ada@example.org>\r\n"
    "To: Charles Babbage <charles@example.org>\r\n"
    "Cc: Mary Somerville <mary@example.org>\r\n"
    "Subject: Engine notes\r\n"
    "Date: Mon, 3 Feb 2025 10:00:00 +0000\r\n"
    "\r\n"
    "The engine weaves algebraic patterns.\r\n";

const char kSecondMessage[] =
    "From: Charles Babbage <charles@example.org>\r\n"
    "To: Ada Lovelace <ada@example.org>\r\n"
    "Subject: Re: Engine notes\r\n"
    "\r\n"
    "Cards are punched.\r\n";

// Deleted in both SetUp and TearDown, so every test starts from default settings.
const wchar_t kTestKey[] = L"Software\\Copperbeck\\Tideread Tests";

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolbar, rebar and status bar classes must be registered before the frame is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
  }
  void TearDown() override {
    frame.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
  }

  // Message boxes are recorded in told and answered IDOK. The save dialog records the name it
  // proposes and returns saveAnswer. Pump(50) lets the messages from creation be handled before
  // the test looks.
  CMainFrame& Start() {
    CFrameOptions options;
    options.settingsKey = kTestKey;
    options.quitOnDestroy = false;
    options.messageBox = [this](HWND, const std::wstring& text, UINT) {
      told.push_back(text);
      return IDOK;
    };
    options.chooseSaveFile = [this](HWND, const std::wstring& proposed) {
      proposedNames.push_back(proposed);
      return saveAnswer;
    };
    frame = std::make_unique<CMainFrame>(GetModuleHandleW(nullptr), options);
    EXPECT_TRUE(frame->Create(SW_SHOWNOACTIVATE));
    Pump(50);
    return *frame;
  }

  // cbData counts the terminating zero: a 20-character path sends 21 bytes.
  static LRESULT SendPath(HWND to, ULONG_PTR data, const std::wstring& path) {
    std::string ansi(path.begin(), path.end());
    COPYDATASTRUCT copy{data, static_cast<DWORD>(ansi.size() + 1), ansi.data()};
    return SendMessageW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  }

  std::unique_ptr<CMainFrame> frame;
  std::vector<std::wstring> told;
  std::wstring saveAnswer;  // where Save As writes; empty: the user cancels
  std::vector<std::wstring> proposedNames;
};

TEST_F(MainFrameTest, OpensTheMessageIntoHeaderPaneTitleAndView) {
  CMainFrame& f = Start();
  // Before any Open, the title shows the untitled form.
  EXPECT_EQ(TextOf(f.Handle()), L"Untitled - Tidewatch Message Viewer");
  ASSERT_TRUE(f.Open(WriteMessage(L"tideread_first.mime", kFirstMessage)));
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_FROM), L"Ada Lovelace <ada@example.org>");
  // To and Cc show display names only, while From keeps the address.
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_TO), L"Charles Babbage");
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_CC), L"Mary Somerville");
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_SUBJECT), L"Engine notes");
  EXPECT_FALSE(FieldOf(f, IDC_VIEWER_RECEIVED).empty());
  EXPECT_EQ(TextOf(f.Handle()), L"Engine notes - Tidewatch Message Viewer");
  EXPECT_NE(f.ViewText().find(L"The engine weaves algebraic patterns."), std::wstring::npos);
  EXPECT_TRUE(told.empty());
}

TEST_F(MainFrameTest, ACopiedPathReplacesTheMessageAndTitle) {
  CMainFrame& f = Start();
  ASSERT_TRUE(f.Open(WriteMessage(L"tideread_first.mime", kFirstMessage)));
  // The viewer replies 1 when it took the copied path.
  EXPECT_EQ(SendPath(f.Handle(), kCopyDataOpenFile, WriteMessage(L"tideread_second.mime", kSecondMessage)),
            1);
  EXPECT_EQ(TextOf(f.Handle()), L"Re: Engine notes - Tidewatch Message Viewer");
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_FROM), L"Charles Babbage <charles@example.org>");
  // The second message has no Cc, so the field is cleared rather than keeping the first message's
  // value.
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_CC), L"");
  EXPECT_NE(f.ViewText().find(L"Cards are punched."), std::wstring::npos);
  EXPECT_EQ(f.ViewText().find(L"algebraic"), std::wstring::npos);
}

std::string WideFileBytes(const std::wstring& path) {
  std::string bytes;
  if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

// A user whose name has an accent has one in the temporary folder too.
TEST_F(MainFrameTest, OpensAndSavesInAFolderWithAnAccentedName) {
  const std::wstring folder = TempPath(L"Tideread \u00E9t\u00E9");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring message = folder + L"\\twtmp0.mime";
  const std::wstring saved = folder + L"\\Sauv\u00E9.htm";
  if (std::FILE* file = _wfopen(message.c_str(), L"wb")) {
    std::fputs(kFirstMessage, file);
    std::fclose(file);
  }
  // As the watcher hands it over: the path in the ANSI code page.
  char ansi[MAX_PATH] = {};
  BOOL lossy = FALSE;
  ASSERT_GT(
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, message.c_str(), -1, ansi, MAX_PATH, nullptr, &lossy),
      0);
  // The test needs an ANSI code page that can hold the folder name. If it cannot, the test fails
  // here with the reason.
  ASSERT_FALSE(lossy) << "the ANSI code page has no \"\u00E9\"";
  CMainFrame& f = Start();
  // The whole zero-padded buffer is sent, so cbData is MAX_PATH, not the path length.
  COPYDATASTRUCT copy{kCopyDataOpenFile, MAX_PATH, ansi};
  EXPECT_EQ(SendMessageW(f.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 1);
  EXPECT_TRUE(told.empty()) << (told.empty() ? "" : Narrow(told[0]));
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_SUBJECT), L"Engine notes");

  saveAnswer = saved;
  SendMessageW(f.Handle(), WM_COMMAND, ID_VIEWER_FILE_SAVE_AS, 0);
  // The proposed name is fixed and does not follow the message file's name.
  EXPECT_EQ(proposedNames, std::vector<std::wstring>{L"MailMessage.htm"});
  EXPECT_TRUE(told.empty()) << (told.empty() ? "" : Narrow(told[0]));
  // The saved file holds the converted body, with its line break written as "<BR />".
  EXPECT_EQ(WideFileBytes(saved), "The engine weaves algebraic patterns.<BR />");

  DeleteFileW(saved.c_str());
  DeleteFileW(message.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(MainFrameTest, AnUnreadableFileIsToldAndLeavesTheView) {
  CMainFrame& f = Start();
  ASSERT_TRUE(f.Open(WriteMessage(L"tideread_first.mime", kFirstMessage)));
  // A missing file returns false and is reported in one message box. The title, and with it the
  // open message, stays.
  EXPECT_FALSE(f.Open(TempPath(L"tideread_missing_file.mime")));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(TextOf(f.Handle()), L"Engine notes - Tidewatch Message Viewer");
}

TEST_F(MainFrameTest, CopyDataOneEndsTheViewerAndOthersAreIgnored) {
  CMainFrame& f = Start();
  // An unknown code such as 77 is answered 0 and changes nothing.
  COPYDATASTRUCT other{77, 0, nullptr};
  EXPECT_EQ(SendMessageW(f.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), 0);
  Pump();
  ASSERT_TRUE(IsWindow(f.Handle()));
  HWND hwnd = f.Handle();
  COPYDATASTRUCT quit{kCopyDataQuit, 0, nullptr};
  EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit)), 0);
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MainFrameTest, MessageCommandsHideSendAndClose) {
  // Each toolbar command with the data code it must send. Each case gets a fresh watcher and
  // frame, and SCOPED_TRACE names the failing command.
  const struct {
    int command;
    ULONG_PTR data;
  } cases[] = {{ID_VIEWER_REPLY, kCopyDataReply},
               {ID_VIEWER_REPLY_ALL, kCopyDataReplyAll},
               {ID_VIEWER_FORWARD, kCopyDataForward},
               {ID_VIEWER_DELETE, kCopyDataDelete},
               {ID_VIEWER_RUN_MAIL, kCopyDataRunMail}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CStandIn watcher;
    CMainFrame& f = Start();
    HWND hwnd = f.Handle();
    SendMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(c.command), 0);
    // Exactly one command reaches the watcher, besides any enable-test queries.
    ASSERT_EQ(watcher.Commands(), std::vector<ULONG_PTR>{c.data});
    const CStandIn::CReceived& sent = CStandIn::received.back();
    EXPECT_EQ(sent.sender, reinterpret_cast<WPARAM>(hwnd));
    // These commands carry no data: the code in dwData is the whole message.
    EXPECT_EQ(sent.bytes, 0u);
    EXPECT_FALSE(sent.senderVisible);
    Pump();
    EXPECT_FALSE(IsWindow(hwnd));
    // Reset inside the loop so the next Start builds a new frame. It also runs before this
    // iteration's watcher window is destroyed.
    frame.reset();
  }
}

TEST_F(MainFrameTest, PreviousAndNextEndTheViewerOnlyWhenTheWatcherHasNoMessage) {
  const struct {
    int command;
    ULONG_PTR data;
    LRESULT answer;
    bool stays;
  } cases[] = {{ID_VIEWER_NEXT, kCopyDataNext, 0, false},
               {ID_VIEWER_NEXT, kCopyDataNext, 1, true},
               {ID_VIEWER_PREVIOUS, kCopyDataPrevious, 0, false},
               {ID_VIEWER_PREVIOUS, kCopyDataPrevious, 1, true}};
  for (const auto& c : cases) {
    // command*10+answer tells apart the two cases that share a command.
    SCOPED_TRACE(c.command * 10 + c.answer);
    CStandIn watcher;
    // Set after constructing the watcher, whose constructor clears the table.
    CStandIn::answers[c.data] = c.answer;
    CMainFrame& f = Start();
    HWND hwnd = f.Handle();
    SendMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(c.command), 0);
    EXPECT_EQ(watcher.Commands(), std::vector<ULONG_PTR>{c.data});
    // Unlike the other commands, Next and Previous are sent while the viewer is still visible.
    EXPECT_TRUE(CStandIn::received.back().senderVisible);
    Pump();
    // A reply of 0 (the watcher has no message to show) ends the viewer; a reply of 1 keeps it.
    EXPECT_EQ(IsWindow(hwnd) != FALSE, c.stays);
    frame.reset();
  }
}

TEST_F(MainFrameTest, TheWatchersEnableTestGreysTheMessageCommands) {
  const int commands[] = {ID_VIEWER_RUN_MAIL, ID_VIEWER_REPLY,    ID_VIEWER_REPLY_ALL, ID_VIEWER_FORWARD,
                          ID_VIEWER_DELETE,   ID_VIEWER_PREVIOUS, ID_VIEWER_NEXT};
  // Counts how many of the seven message commands the toolbar shows enabled.
  const auto enabled = [&](const CMainFrame& f) {
    int count = 0;
    for (int id : commands)
      count += SendMessageW(f.ToolBar(), TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) ? 1 : 0;
    return count;
  };
  {
    // No watcher running: nothing to send to.
    CMainFrame& f = Start();
    EXPECT_EQ(enabled(f), 0);
    // Save As needs no watcher and stays enabled.
    EXPECT_TRUE(SendMessageW(f.ToolBar(), TB_ISBUTTONENABLED, ID_VIEWER_FILE_SAVE_AS, 0));
    frame.reset();
  }
  CStandIn watcher;
  // A watcher that answers 0 to the enable test keeps the commands greyed. A Reply sent anyway
  // then reaches nobody and leaves the viewer open.
  CStandIn::answers[kCopyDataEnableTest] = 0;
  CMainFrame& f = Start();
  EXPECT_EQ(enabled(f), 0);
  SendMessageW(f.Handle(), WM_COMMAND, ID_VIEWER_REPLY, 0);
  Pump();
  EXPECT_TRUE(watcher.Commands().empty());
  EXPECT_TRUE(IsWindow(f.Handle()));
  CStandIn::answers[kCopyDataEnableTest] = 1;
  // The states are only re-read on request. After the answer changes to 1, all seven commands are
  // enabled.
  f.UpdateCommandStates();
  EXPECT_EQ(enabled(f), 7);
}

TEST_F(MainFrameTest, SettingsKeepRectangleBarsAndTextSize) {
  CMainFrame& f = Start();
  // Position 40,50 with size 500x420 gives right 540 and bottom 470.
  MoveWindow(f.Handle(), 40, 50, 500, 420, TRUE);
  SendMessageW(f.Handle(), WM_COMMAND, ID_VIEWER_SIZE_LARGER, 0);
  SendMessageW(f.Handle(), WM_COMMAND, ID_VIEWER_VIEW_STATUS_BAR, 0);
  EXPECT_FALSE(IsWindowVisible(f.StatusBar()));
  // Settings are written when the window is destroyed, before frame.reset.
  DestroyWindow(f.Handle());
  const CViewerSettings stored = LoadViewerSettings(kTestKey);
  EXPECT_EQ(stored.main.left, 40);
  EXPECT_EQ(stored.main.top, 50);
  EXPECT_EQ(stored.main.right, 540);
  EXPECT_EQ(stored.main.bottom, 470);
  // After one step larger, the stored size is "5".
  EXPECT_EQ(stored.fontSize, "5");
  EXPECT_FALSE(stored.statusBarVisible);
  EXPECT_TRUE(stored.toolBarVisible);
  frame.reset();

  CMainFrame& again = Start();
  RECT r{};
  GetWindowRect(again.Handle(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 540);
  EXPECT_EQ(r.bottom, 470);
  EXPECT_FALSE(IsWindowVisible(again.StatusBar()));
}

TEST_F(MainFrameTest, AStoredRectangleWithoutSizeLeavesTheDefaultPlace) {
  // A rectangle with zero width (left and right both 30) is not used. The frame keeps its default
  // place, wider than 100 pixels.
  ASSERT_TRUE(StoreViewerRectangle(kTestKey, RECT{30, 20, 30, 400}));
  CMainFrame& f = Start();
  RECT r{};
  GetWindowRect(f.Handle(), &r);
  EXPECT_GT(r.right - r.left, 100);
  EXPECT_FALSE(r.left == 30 && r.top == 20);
}

TEST_F(MainFrameTest, ASecondStartHandsItsFileToTheRunningViewer) {
  const std::wstring path = WriteMessage(L"tideread_first.mime", kFirstMessage);
  // With no viewer running there is nowhere to hand the file, so this returns false. With the
  // frame's own handle as the second argument, that frame is excluded and again no viewer takes
  // it. With nullptr, the frame takes the file and opens it.
  EXPECT_FALSE(HandToRunningViewer(path, nullptr));
  CMainFrame& f = Start();
  EXPECT_FALSE(HandToRunningViewer(path, f.Handle()));
  EXPECT_TRUE(HandToRunningViewer(path, nullptr));
  EXPECT_EQ(TextOf(f.Handle()), L"Engine notes - Tidewatch Message Viewer");
  EXPECT_EQ(FieldOf(f, IDC_VIEWER_SUBJECT), L"Engine notes");
}

TEST_F(MainFrameTest, EscapeEndsTheViewer) {
  CMainFrame& f = Start();
  HWND hwnd = f.Handle();
  // The key is addressed to the view child. TranslateKeys returns true when it used the key.
  MSG key{f.View(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  EXPECT_TRUE(f.TranslateKeys(key));
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
}

// The cases cover line breaks, paragraphs, named and numeric references, whitespace runs, dropped
// head, style and script content, unknown references, a ">" inside a quoted attribute, comments
// and a tag cut off at the end.
TEST(ReadableTextTest, ShowsWhatABrowserWouldWrite) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"Dear Ada,<BR />\r\nthe engine.<BR />\r\n", "Dear Ada,\nthe engine.\n"},
      {"<p>One</p><p>Two &amp; three</p>", "One\n\nTwo & three\n"},
      {"Caf&eacute; &euro;5 &mdash; &Eacute;",
       "Caf\xC3\xA9 \xE2\x82\xAC"
       "5 \xE2\x80\x94 \xC3\x89"},
      {"a   b\r\n\tc", "a b c"},
      {"<head><title>T</title><style>p{}</style></head><script>x<1</script>Body", "Body"},
      {"&lt;b&gt; &#65;&#x42; &nbsp;x &unknown; AT&T", "<b> AB \xC2\xA0x &unknown; AT&T"},
      {"<a href=\"x>y\">link</a> 2 < 3", "link 2 < 3"},
      {"<!-- hidden <br> -->shown", "shown"},
      {"cut <b", "cut"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableText(c.html), c.text) << c.html;
}

// An "&" that starts no entity is looked at for a few characters only: a megabyte of them, which
// searched to the end for every one took minutes, comes back as it went in.
TEST(ReadableTextTest, AMegabyteOfAmpersandsComesBackAsItWentIn) {
  // 2^20 = 1048576 ampersands followed by one semicolon.
  const std::string ampersands(std::size_t{1} << 20, '&');
  EXPECT_EQ(ReadableText(ampersands + ";"), ampersands + ";");
}

// A quoted path is taken up to its closing quote, and the rest of the line is ignored. An unquoted
// line is trimmed of surrounding spaces. Empty and null input both give an empty path.
TEST(CommandLineFileTest, TakesAQuotedOrTheWholeLine) {
  EXPECT_EQ(CommandLineFile(L"\"C:\\My Temp\\twtmp0.mime\" extra"), L"C:\\My Temp\\twtmp0.mime");
  EXPECT_EQ(CommandLineFile(L"  C:\\My Temp\\twtmp0.mime  "), L"C:\\My Temp\\twtmp0.mime");
  EXPECT_EQ(CommandLineFile(L""), L"");
  EXPECT_EQ(CommandLineFile(nullptr), L"");
}

}  // namespace
}  // namespace tw::viewer
