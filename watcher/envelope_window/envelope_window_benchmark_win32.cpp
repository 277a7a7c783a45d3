// How long the Envelope Information window takes to open, sort on a header click and refresh
// with 1000 and then 10000 messages, each step timed to the end of the list's painting.
//
//   envelope_window_benchmark [COUNT...]   (default 1000 10000)
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "activity_log.h"
#include "envelope_window_win32.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_account.h"
#include "message_list.h"
#include "notification.h"
#include "recording_prompts.h"
#include "resource.h"
#include "settings_store_memory.h"

namespace tw {
namespace {

// Every action is empty, so the times cover only the window's own listing, sorting and painting.
class CNoActions : public CEnvelopeActions {
 public:
  void Acknowledge(int) override {}
  void UpdateIcons() override {}
  void RunMailProgram(CMailAccount&) override {}
  void PreviewMessage(CMessageSummary&) override {}
  void DeleteOnServer(CMailAccount&, const std::string&) override {}
  void ReplyOrForward(CMailAccount&, CMessageSummary&, const std::vector<CMailAddress>&,
                      const std::string&) override {}
  void PrintMessage(CMailAccount&, CMessageSummary&) override {}
  void ComposeNew(const std::string&) override {}
};

// Every message that waits, then the list painted.
void Settle(HWND window) {
  // Settle drains every queued message first, then RedrawWindow with RDW_UPDATENOW paints the
  // window and all its children before returning, so each timing ends only when the list is on
  // screen.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct CTimes {
  double open = 0, sort = 0, refresh = 0;
};

// Each run builds fresh settings, accounts and messages, so one count's timings do not depend on
// an earlier one.
CTimes Measure(int count) {
  CMemorySettingsStore store;
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CAccountList accounts;
  for (int a = 0; a < 3; ++a) {
    auto account = std::make_unique<CPop3Account>();
    account->id = std::to_string(a + 1);
    account->name = "Account " + std::to_string(a + 1);
    accounts.Append(std::move(account));
  }
  CIconList icons;
  CNotificationList notifications;
  notifications.SetDefault(std::make_unique<CDefaultNotification>());
  CMessageList messages;
  for (int k = 0; k < count; ++k) {
    auto m = std::make_unique<CMessageSummary>();
    m->identity = "UID" + std::to_string(k);
    // Accounts get ids "1" to "3", and k % 3 + 1 spreads the messages across them in turn.
    m->accountId = std::to_string(k % 3 + 1);
    // Multiplying by k scatters the sender numbers out of creation order. For example, with count
    // 1000 and k 1, this gives "Sender 919".
    m->from.name = "Sender " + std::to_string(k * 7919 % count);
    m->from.address = "sender" + std::to_string(k * 7919 % count) + "@example.com";
    m->subject = "Subject number " + std::to_string(k * 104729 % count);
    char date[32];
    // For k 61 this gives "2026/02/06 13:01:01". Days stop at 28, so every month gets a valid
    // date.
    std::snprintf(date, sizeof date, "2026/%02d/%02d %02d:%02d:%02d", k % 12 + 1, k % 28 + 1, k % 24, k % 60,
                  (k / 60) % 60);
    m->dateReceived = date;
    // The cast comes before the multiply, so k * 37 is computed in 64 bits and cannot overflow an
    // int.
    m->size = static_cast<std::int64_t>(k) * 37 % 5000000;
    m->state = k % 5 == 0 ? MessageState::Old : MessageState::New;
    messages.Append(std::move(m));
  }
  testing::CRecordingPrompts prompts;
  CNoActions actions;
  CEnvelopeServices services{GetModuleHandleW(nullptr),
                             messages,
                             accounts,
                             icons,
                             notifications,
                             store,
                             "Software\\Benchmark",
                             settings,
                             log,
                             prompts,
                             [] {},
                             [](const CMailIcon&, HWND) { return true; }};
  CEnvelopeWindow window(services, actions);
  CTimes times;

  auto start = std::chrono::steady_clock::now();
  if (!window.ShowEnvelope(nullptr, true)) {
    std::fprintf(stderr, "the window did not open\n");
    std::exit(1);
  }
  Settle(window.Handle());
  times.open = Seconds(start);
  // The run exits with code 1 unless exactly count rows are listed, so no timing comes from a
  // partial list.
  if (ListView_GetItemCount(window.List()) != count) {
    std::fprintf(stderr, "%d rows listed, %d expected\n", ListView_GetItemCount(window.List()), count);
    std::exit(1);
  }

  // A click on the "Subject" header, as the list reports it to the window.
  NMLISTVIEW click{};
  click.hdr.hwndFrom = window.List();
  click.hdr.idFrom = IDC_ENVELOPE_LIST;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 1;  // the second column by default: Subject
  start = std::chrono::steady_clock::now();
  // SendMessageW runs the window's whole header-click path before returning: sort, save and
  // reload. Settle then adds the painting.
  SendMessageW(window.Handle(), WM_NOTIFY, IDC_ENVELOPE_LIST, reinterpret_cast<LPARAM>(&click));
  Settle(window.Handle());
  times.sort = Seconds(start);

  start = std::chrono::steady_clock::now();
  // RememberSelection comes before RefreshEnvelope, in that order, so the refresh keeps the
  // current row selected.
  window.RememberSelection();
  window.RefreshEnvelope();
  Settle(window.Handle());
  times.refresh = Seconds(start);

  // Showing with false sends IDCANCEL, which closes and destroys the window. Settle then drains
  // what the close queued.
  window.ShowEnvelope(nullptr, false);
  Settle(nullptr);
  return times;
}

}  // namespace
}  // namespace tw

int main(int argc, char** argv) {
  // Loads the list view, toolbar and tree view control classes the dialog template uses.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Copies the standard dialog class's settings under the name "mydialog" in this module.
  if (GetClassInfoExW(nullptr, L"#32770", &wc)) {
    wc.cbSize = sizeof wc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"mydialog";
    RegisterClassExW(&wc);
  }
  std::vector<int> counts;
  // An argument that is not a number reads as 0 and times an empty list. A negative count makes
  // the row check exit with code 1.
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  // Output is a Markdown table, one row per count.
  std::printf("| messages | open s | header click (sort) s | refresh s |\n|---|---|---|---|\n");
  for (int count : counts) {
    tw::CTimes t = tw::Measure(count);
    std::printf("| %d | %.3f | %.3f | %.3f |\n", count, t.open, t.sort, t.refresh);
  }
  return 0;
}
