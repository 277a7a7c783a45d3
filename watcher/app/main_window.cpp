// The hidden main window: translates window messages into the switchboard's rules and
// carries out what they ask of the platform.
#include "main_window.h"

#include <objbase.h>

#include "about_sheet.h"
#include "account_sheet_win32.h"
#include "activity_log_window.h"
#include "help_win32.h"
#include "password_prompt_win32.h"
#include "properties_sheet.h"
#include "properties_sheet_win32.h"
#include "reply_forward.h"
#include "resource.h"
#include "tray_images_win32.h"
#include "utf.h"
#include "version_resource_win32.h"

namespace tw {

namespace {

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWatcherProcess& process = Watcher();
  if (msg == WM_NCCREATE) process.mainWindow = hwnd;
  if (!process.main) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return process.main->Handle(hwnd, msg, wParam, lParam);
}

}  // namespace

CWatcherProcess::CWatcherProcess() {
  accounts.context = &accountContext;
  // A certificate the user accepts during a check is kept at once, not only at the end.
  accountContext.saveAccounts = [this] { storedSettings.SaveAccounts(); };
  accountContext.certificatePrompt = &certificatePrompt;
  accountContext.prompts = &prompts;
  accountContext.composeDialog = &composeDialog;
  // Where the envelope window stays on top, a message written from it must not open behind it.
  composeDialog.onTop = [this] {
    const CDefaultNotification* settings = notifications.Default();
    return envelopeWindow && envelopeWindow->IsOpen() && settings && settings->EnvelopeOnTop != 0;
  };
  accountContext.setWaitCursor = [this](bool wait) {
    if (main) main->SetWaitCursor(wait);
  };
}
CWatcherProcess::~CWatcherProcess() = default;

CMainWindow::CMainWindow(CWatcherProcess& process)
    : m_process(process),
      m_notify(process.notifications, process.accounts, process.icons, process.messages, m_notifyHost),
      m_core(*this, {process.accounts, process.icons, process.log, process.settings, process.storedSettings,
                     process.schedule, m_notify}),
      m_engine({process.accounts, process.log, process.clock, process.dialer, *this, process.icons}),
      m_taskbarCreated(RegisterWindowMessageW(L"TaskbarCreated")) {}

LRESULT CMainWindow::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  m_hwnd = hwnd;
  // Sent to every top-level window when Explorer starts again: its notification area is new and
  // holds none of the icons.
  if (m_taskbarCreated != 0 && msg == m_taskbarCreated) {
    AddAllIconsAgain();
    return 0;
  }
  switch (msg) {
    case WM_CREATE: m_core.OnCreate(); return 0;
    case WM_TRAY_CALLBACK:
      m_core.OnTrayCallback(static_cast<std::int32_t>(wParam), static_cast<unsigned>(lParam));
      return 0;
    case WM_CHECK_ON_STARTUP: m_core.OnCheckOnStartup(); return 0;
    case WM_TIMER:
      if (wParam == TIMER_MAIN) {
        m_core.OnMainTimer(m_process.clock.LocalTime(m_process.clock.Now()));
      } else if (wParam == TIMER_CLICK_AND_HOLD) {
        m_core.OnClickHoldTimer();
      } else if (wParam == TIMER_REPEAT) {
        m_core.OnRepeatTimer();
      }
      return 0;
    case WM_COMMAND:
      if (m_core.OnCommand(LOWORD(wParam), static_cast<long>(lParam))) return 0;
      break;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      return data ? m_core.OnCopyData(static_cast<unsigned>(data->dwData)) : 0;
    }
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_HELP: tw::ShowHelpTopic(hwnd, HELP_TOPIC_MAIN_WINDOW); return TRUE;
    case WM_ENDSESSION:
      if (wParam) m_core.OnEndSession();
      return 0;
    // The default would destroy the window under a check that waits on the network.
    case WM_CLOSE: m_core.OnClose(); return 0;
    case WM_DESTROY:
      m_core.OnShutDown();
      m_process.mainWindow = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CMainWindow::StartMainTimer() {
  SetTimer(m_hwnd, TIMER_MAIN, 1000, nullptr);
}
void CMainWindow::StopMainTimer() {
  KillTimer(m_hwnd, TIMER_MAIN);
}
void CMainWindow::StartClickHoldTimer() {
  SetTimer(m_hwnd, TIMER_CLICK_AND_HOLD, 1000, nullptr);
}
void CMainWindow::StopClickHoldTimer() {
  KillTimer(m_hwnd, TIMER_CLICK_AND_HOLD);
}
void CMainWindow::PostCommand(unsigned id) {
  PostMessageW(m_hwnd, WM_COMMAND, id, 0);
}
void CMainWindow::PostCheckOnStartup() {
  PostMessageW(m_hwnd, WM_CHECK_ON_STARTUP, 0, 0);
}
void CMainWindow::DestroyMainWindow() {
  // A message being written runs its own loop below this command with its account in use, and
  // the shut-down frees the accounts: the message is given up first, and the window goes once
  // that loop has unwound.
  if (m_process.composeDialog.Cancel()) {
    PostCommand(ID_EXIT);
    return;
  }
  DestroyWindow(m_hwnd);
}
void CMainWindow::PostQuit() {
  PostQuitMessage(0);
}

void CMainWindow::SetWaitCursor(bool wait) {
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(wait ? 32514 : 32512)));  // hourglass or arrow
}

bool CMainWindow::ShiftHeld() {
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}
bool CMainWindow::CtrlHeld() {
  return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

HMENU CMainWindow::BuildTrayMenu(const CTrayMenuState& state, HMENU* owner) const {
  *owner = LoadMenuW(m_process.module, MAKEINTRESOURCEW(IDR_MENUS));
  if (!*owner) return nullptr;
  HMENU menu = GetSubMenu(*owner, 0);
  for (const CTrayMenuItemState& item : state.items) {
    EnableMenuItem(menu, item.id, MF_BYCOMMAND | (item.greyed ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(menu, item.id, MF_BYCOMMAND | (item.checked ? MF_CHECKED : MF_UNCHECKED));
  }
  // The resource's menu has no "Stop Checking": it is there only while a check runs, first.
  if (state.Find(ID_STOP_CHECKING))
    InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, ID_STOP_CHECKING, L"&Stop Checking");
  auto attach = [&](unsigned itemId, const std::vector<CTraySubmenuItem>& entries) {
    if (entries.empty()) return;
    HMENU sub = CreatePopupMenu();
    for (const CTraySubmenuItem& e : entries) {
      if (e.id == 0) {
        AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenuW(sub, MF_STRING | (e.greyed ? MF_GRAYED : MF_ENABLED), e.id, Widen(e.label).c_str());
      }
    }
    wchar_t text[128] = {};
    GetMenuStringW(menu, itemId, text, 128, MF_BYCOMMAND);
    UINT flags = MF_BYCOMMAND | MF_POPUP | MF_STRING;
    if (GetMenuState(menu, itemId, MF_BYCOMMAND) & MF_GRAYED) flags |= MF_GRAYED;
    // The submenu becomes part of the menu and is destroyed with it.
    ModifyMenuW(menu, itemId, flags, reinterpret_cast<UINT_PTR>(sub), text);
  };
  attach(ID_CHECK_NOW, state.checkNowSubmenu);
  attach(ID_COMPOSE, state.composeSubmenu);
  SetMenuDefaultItem(menu, state.defaultCommand, FALSE);
  return menu;
}

void CMainWindow::ShowTrayMenu(const CTrayMenuState& state) {
  HMENU owner = nullptr;
  HMENU menu = BuildTrayMenu(state, &owner);
  if (!menu) return;
  POINT pt;
  GetCursorPos(&pt);
  // The menu closes when the user clicks elsewhere only if our window is in the foreground.
  SetForegroundWindow(m_hwnd);
  TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hwnd, nullptr);
  PostMessageW(m_hwnd, WM_NULL, 0, 0);
  DestroyMenu(owner);
}

void CMainWindow::ShowMessage(const std::string& text, HostMessageIcon icon, bool ownerIsMain) {
  HWND owner = ownerIsMain ? m_hwnd : nullptr;
  m_process.prompts.Message(reinterpret_cast<PromptOwner>(owner), text, "Tidewatch", PromptButtons::Ok,
                            icon == HostMessageIcon::Error ? PromptIcon::Error : PromptIcon::Information);
}

std::string CMainWindow::ProductVersion() {
  return tw::ProductVersion();
}

void CMainWindow::LoadIconImages() {
  for (std::size_t i = 0; i < m_process.icons.Count(); ++i)
    LoadIconImagesOrDefaults(*m_process.icons.At(i), m_process.module, m_process.prompts);
}

CTrayState CMainWindow::TrayState() const {
  CTrayState state;
  state.suspended = m_core.suspended;
  state.errorFlag = m_process.log.ErrorFlag();
  state.displayName = m_process.identity.displayName;
  return state;
}

void CMainWindow::UpdateAllIcons() {
  CWin32TrayShell tray(m_hwnd);
  UpdateTrayIcons(m_process.icons, tray, TrayState());
}
void CMainWindow::AddAllIconsAgain() {
  CWin32TrayShell tray(m_hwnd);
  AddAllToTrayAgain(m_process.icons, tray, TrayState());
}
void CMainWindow::UpdateIcon(std::int32_t iconId) {
  CWin32TrayShell tray(m_hwnd);
  UpdateTrayIconWithId(m_process.icons, iconId, tray, TrayState());
}
void CMainWindow::ShowHiddenIcons(std::int32_t iconId) {
  CWin32TrayShell tray(m_hwnd);
  ShowHiddenTrayIcons(m_process.icons, iconId, tray);
}
void CMainWindow::RemoveAllIcons() {
  CWin32TrayShell tray(m_hwnd);
  RemoveAllFromTray(m_process.icons, tray);
}
void CMainWindow::ShowCheckingForAccount(const std::string& accountId) {
  CWin32TrayShell tray(m_hwnd);
  tw::ShowCheckingForAccount(m_process.icons, accountId, tray);
}
void CMainWindow::UpdateIconsForAccount(const std::string& accountId) {
  CWin32TrayShell tray(m_hwnd);
  UpdateTrayIconsForAccount(m_process.icons, accountId, tray, TrayState());
}

void CMainWindow::CreateDefaultIcon() {
  const std::string& root = m_process.identity.registryRoot;
  std::unique_ptr<CMailIcon> icon = MakeDefaultIcon(m_process.accounts);
  tw::LoadIconImages(*icon, m_process.module);
  m_process.icons.Append(std::move(icon));
  m_process.icons.Save(m_process.store, root + "\\Icons");
  m_process.settings.Save(m_process.store, root);
}

bool CMainWindow::AskRunMailPassword(CMailIcon& icon) {
  return icon.AskRunMailPassword([this](const CMailIcon& i) {
    return AskIconPassword(i.password, m_process.prompts, m_process.module, m_hwnd);
  });
}

bool CMainWindow::AskPropertiesPassword(CMailIcon& icon) {
  return icon.AskPropertiesPassword([this](const CMailIcon& i) {
    return AskIconPassword(i.password, m_process.prompts, m_process.module, m_hwnd);
  });
}

CActivityLogWindow& CMainWindow::LogWindow() {
  if (!m_process.logWindow) {
    m_process.logWindow =
        std::make_unique<CActivityLogWindow>(m_process.log, m_process.settings, m_process.store,
                                             m_process.identity.registryRoot, m_process.module);
    m_process.logWindow->onHandleChanged = [this](HWND h) { m_process.modeless.activityLog = h; };
  }
  return *m_process.logWindow;
}

void CMainWindow::ShowLogWindow() {
  LogWindow().Show(nullptr);
}

void CMainWindow::ShowAbout() {
  ShowAboutSheet(m_hwnd, m_process.module);
}

bool CMainWindow::ShowHelpContents() {
  return tw::ShowHelpContents(m_hwnd);
}
void CMainWindow::ShowHelpTopic(unsigned topic) {
  tw::ShowHelpTopic(m_hwnd, topic);
}
void CMainWindow::QuitHelp() {
  tw::QuitHelp(m_hwnd);
}

namespace {

// The commit's steps over the running program: its lists and store, its tray and its envelope
// window.
class CMainWindowCommitSteps : public CProgramCommitSteps {
 public:
  CMainWindowCommitSteps(CProgramState program, CMessageList& messages, CMainWindow& window)
      : CProgramCommitSteps(program), m_messages(messages), m_window(window) {}
  void RemoveIcons() override { m_window.RemoveAllIcons(); }
  void UpdateIcons() override { m_window.UpdateAllIcons(); }
  // The messages of accounts that are gone leave the list, and the icons count what is left.
  void AlignEnvelopeWindow() override {
    m_messages.DropOrphans(CAccountListFacts(m_program.accounts));
    RecountWithIcons(m_messages, m_program.accounts, m_program.icons);
    m_window.UpdateAllIcons();
  }

 private:
  CMessageList& m_messages;
  CMainWindow& m_window;
};

}  // namespace

void CMainWindow::RunPropertiesSheet() {
  // OK replaces the accounts, one of which is sending the message being written: the sheet
  // waits until that message is sent or given up.
  if (m_process.composeDialog.BringForward()) return;
  const bool reopenEnvelope = IsEnvelopeWindowOpen();
  if (reopenEnvelope) CloseEnvelopeWindow();
  auto copy = std::make_unique<CPropertiesWorkingCopy>();
  SetWaitCursor(true);
  copy->MakeFrom(m_process.accounts, m_process.icons, m_process.notifications, m_process.schedule);
  SetWaitCursor(false);
  CPageServices services = PageServicesOf(m_process, m_hwnd);
  const bool accepted = tw::RunPropertiesSheet(m_hwnd, *copy, services);
  SetWaitCursor(true);
  CMainWindowCommitSteps steps(
      {m_process.accounts, m_process.icons, m_process.notifications, m_process.schedule, m_process.settings,
       m_process.store, m_process.identity.registryRoot},
      m_process.messages, *this);
  EndPropertiesSheet(accepted, *copy, steps);
  copy.reset();
  SetWaitCursor(false);
  if (reopenEnvelope) OpenEnvelopeWindow();
}

CEnvelopeWindow& CMainWindow::Envelope() {
  CWatcherProcess& process = m_process;
  if (!process.envelopeWindow) {
    CEnvelopeServices services{process.module,
                               process.messages,
                               process.accounts,
                               process.icons,
                               process.notifications,
                               process.store,
                               process.identity.registryRoot,
                               process.settings,
                               process.log,
                               process.prompts,
                               [&process] { process.desktop.Beep(); },
                               [&process](const CMailIcon& icon, HWND owner) {
                                 return AskIconPassword(icon.password, process.prompts, process.module,
                                                        owner);
                               }};
    process.envelopeWindow = std::make_unique<CEnvelopeWindow>(std::move(services), m_envelopeActions);
    process.envelopeWindow->onHandleChanged = [&process](HWND h) { process.modeless.envelope = h; };
    CPreviewServices preview{process.module,
                             process.accounts,
                             process.settings,
                             process.notifications,
                             process.prompts,
                             process.log,
                             process.actions,
                             *process.envelopeWindow,
                             [&process] { return process.mainWindow; },
                             [this](bool wait) { SetWaitCursor(wait); }};
    process.preview = std::make_unique<CMessagePreview>(std::move(preview));
  }
  return *process.envelopeWindow;
}

bool CMainWindow::IsEnvelopeWindowOpen() {
  return m_process.envelopeWindow && m_process.envelopeWindow->IsOpen();
}
void CMainWindow::OpenEnvelopeWindow() {
  Envelope().ShowEnvelope(m_hwnd, true);
}
void CMainWindow::CloseEnvelopeWindow() {
  if (m_process.envelopeWindow) m_process.envelopeWindow->ShowEnvelope(m_hwnd, false);
}
long CMainWindow::EnvelopeRequest(unsigned command) {
  return Envelope().Request(command);
}
void CMainWindow::RememberSelection() {
  if (m_process.envelopeWindow) m_process.envelopeWindow->RememberSelection();
}
void CMainWindow::RefreshEnvelope() {
  if (m_process.envelopeWindow) m_process.envelopeWindow->RefreshEnvelope();
}
void CMainWindow::OpenCompose(const std::string& accountId) {
  tw::ComposeNew(m_process.accounts.FindById(accountId), reinterpret_cast<PromptOwner>(m_hwnd));
}

void CMainWindow::RunMailProgram(const std::string& accountId) {
  if (CMailAccount* account = m_process.accounts.FindById(accountId)) account->RunMailProgram();
}

void CMainWindow::RunCheck(const std::vector<std::string>& accountIds, CheckMode mode, bool firstCheck) {
  // A check of every account sorts the program's own list, which keeps that order.
  CAccountList selection(false);
  CAccountList* checked = &m_process.accounts;
  if (accountIds != m_process.accounts.AllIds()) {
    for (const auto& id : accountIds)
      if (CMailAccount* account = m_process.accounts.FindById(id)) selection.AppendShared(account);
    checked = &selection;
  }
  bool first = firstCheck;
  m_engine.CheckAccounts(*checked, m_process.messages, first, reinterpret_cast<PromptOwner>(m_hwnd), mode);
  // A key pressed for the list as it was must not land on the list the check left.
  if (m_process.envelopeWindow) m_process.envelopeWindow->CheckEnded(GetTickCount64());
}

void CMainWindow::InitializeCom() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void CMainWindow::UninitializeCom() {
  CoUninitialize();
}

void CMainWindow::NotifyNewMessages(CAccountList&, CMessageList&) {
  // The rules look at every account's messages, not only those of the accounts just checked.
  m_notify.NotifyNewMessages(false, false);
}

bool CMainWindow::NeedsMessageText() {
  return m_process.notifications.NeedsMessageText();
}

bool CMainWindow::ShowEnvelopeOnNewMail() {
  return m_notify.ShowEnvelopeOnNewMail();
}

bool CMainWindow::PlayStayConnectedSound() {
  return m_notify.PlayStayConnectedSound();
}

void CMainWindow::ResetRepeatCounters() {
  m_process.notifications.ResetRepeatCounters();
}

void CMainWindow::StartRepeatTimer(const std::string& earliestStamp) {
  m_process.notifications.StartRepeatTimer(m_notifyHost, earliestStamp);
}

// ---- the notification engine's host ----

void CMainWindowNotifyHost::SetRepeatTimer(unsigned id, unsigned periodMs) {
  SetTimer(m_window.m_hwnd, id, periodMs, nullptr);
}

void CMainWindowNotifyHost::KillRepeatTimer(unsigned id) {
  KillTimer(m_window.m_hwnd, id);
}

void CMainWindowNotifyHost::Beep() {
  m_window.m_process.desktop.Beep();
}

void CMainWindowNotifyHost::PlayMediaFile(const std::string& path, const std::string& parameters,
                                          const std::string& directory) {
  m_window.m_process.media.PlayMediaFile(reinterpret_cast<DesktopWindow>(m_window.m_hwnd), path, parameters,
                                         directory);
}

void CMainWindowNotifyHost::ResetMessageWindowPosition() {
  if (m_window.m_process.notificationWindows) m_window.m_process.notificationWindows->ResetPosition();
}

void CMainWindowNotifyHost::ShowNotificationMessage(const std::string& sender, const std::string& subject,
                                                    const std::string& received, const std::string& text) {
  CWatcherProcess& process = m_window.m_process;
  if (!process.notificationWindows) {
    process.notificationWindows = std::make_unique<CNotificationWindows>(process.module);
    process.notificationWindows->onLastActiveChanged = [&process](HWND h) {
      process.modeless.notification = h;
    };
  }
  process.notificationWindows->Show(m_window.m_hwnd, sender, subject, received, text);
}

bool CMainWindowNotifyHost::IsEnvelopeWindowOpen() {
  return m_window.IsEnvelopeWindowOpen();
}

void CMainWindowNotifyHost::ShowEnvelope() {
  m_window.OpenEnvelopeWindow();
}

void CMainWindowNotifyHost::RefreshEnvelope() {
  m_window.RefreshEnvelope();
}

void CMainWindowNotifyHost::SetWaitCursor(bool wait) {
  m_window.SetWaitCursor(wait);
}

void CMainWindowNotifyHost::ReplyOrForward(CMailAccount& account, const CMessageSummary& message,
                                           const std::vector<CMailAddress>& recipients,
                                           const std::string& prefix, const std::string& text,
                                           bool includeOriginal) {
  // The rule sees the message as the check left it; a text fetched for the quote goes into a copy.
  CMessageSummary copy;
  copy.CopyFrom(message);
  copy.text = message.text;
  tw::ReplyOrForward(m_window.m_process.actions, &account, reinterpret_cast<PromptOwner>(m_window.m_hwnd),
                     copy, recipients, prefix, &text, includeOriginal, true);
}

void CMainWindowNotifyHost::DeleteOnServer(CMailAccount& account, const std::string& identity) {
  // A rule's delete tells nobody of a failure but the activity log.
  m_window.m_process.actions.DeleteOnServer(account, reinterpret_cast<PromptOwner>(m_window.m_hwnd), identity,
                                            true);
}

void CMainWindowNotifyHost::PrintMessage(CMailAccount& account, CMessageSummary& message) {
  m_window.m_process.actions.PrintMessage(account, message, reinterpret_cast<PromptOwner>(m_window.m_hwnd));
}

// ---- what the Envelope Information window asks ----

namespace {

// Boxes of the window's actions belong to the window.
PromptOwner EnvelopeOwner(CWatcherProcess& process) {
  HWND owner = process.envelopeWindow ? process.envelopeWindow->Handle() : nullptr;
  return reinterpret_cast<PromptOwner>(owner ? owner : process.mainWindow);
}

// An action that waits (on the network, a dialog, the printing editor) works on a copy: a
// check running in its message loop may destroy the listed record. What it learnt (the text,
// whether it was previewed) goes back to the record when the message is still listed.
template <typename Action>
void OnCopy(CMessageList& messages, const CMessageSummary& message, Action action) {
  const CMessageKey key = CMessageKey::Of(message);
  CMessageSummary copy;
  copy.CopyFrom(message);
  copy.text = message.text;
  action(copy);
  if (CMessageSummary* listed = messages.Find(key)) {
    listed->text = copy.text;
    listed->previewed = listed->previewed || copy.previewed;
  }
}

// A message being written outlives the envelope window, which a scheduled suspension or the
// properties sheet closes: its dialog, and the boxes of its fetch and send, belong to the main
// window (a box owned by a window that is gone would not show at all).
PromptOwner ComposeOwner(CWatcherProcess& process) {
  return reinterpret_cast<PromptOwner>(process.mainWindow);
}

}  // namespace

void CMainWindowEnvelopeActions::Acknowledge(int clear) {
  m_window.m_notify.Acknowledge(clear);
}

void CMainWindowEnvelopeActions::UpdateIcons() {
  m_window.UpdateAllIcons();
}

void CMainWindowEnvelopeActions::RunMailProgram(CMailAccount& account) {
  account.RunMailProgram();
}

void CMainWindowEnvelopeActions::PreviewMessage(CMessageSummary& message) {
  CWatcherProcess& process = m_window.m_process;
  if (!process.preview) return;
  OnCopy(process.messages, message, [&process](CMessageSummary& copy) {
    process.preview->PreviewMessage(reinterpret_cast<HWND>(EnvelopeOwner(process)), copy);
  });
}

void CMainWindowEnvelopeActions::DeleteOnServer(CMailAccount& account, const std::string& identity) {
  CWatcherProcess& process = m_window.m_process;
  m_window.SetWaitCursor(true);
  process.actions.DeleteOnServer(account, EnvelopeOwner(process), identity, false);
  m_window.SetWaitCursor(false);
}

void CMainWindowEnvelopeActions::ReplyOrForward(CMailAccount& account, CMessageSummary& message,
                                                const std::vector<CMailAddress>& recipients,
                                                const std::string& prefix) {
  // No text of our own: the original is quoted and the user edits before it is sent.
  CWatcherProcess& process = m_window.m_process;
  OnCopy(process.messages, message, [&](CMessageSummary& copy) {
    tw::ReplyOrForward(process.actions, &account, ComposeOwner(process), copy, recipients, prefix, nullptr,
                       true, false);
  });
}

void CMainWindowEnvelopeActions::PrintMessage(CMailAccount& account, CMessageSummary& message) {
  CWatcherProcess& process = m_window.m_process;
  m_window.SetWaitCursor(true);
  OnCopy(process.messages, message,
         [&](CMessageSummary& copy) { process.actions.PrintMessage(account, copy, EnvelopeOwner(process)); });
  m_window.SetWaitCursor(false);
}

void CMainWindowEnvelopeActions::ComposeNew(const std::string& accountId) {
  CWatcherProcess& process = m_window.m_process;
  tw::ComposeNew(process.accounts.FindById(accountId), ComposeOwner(process));
}

bool CMainWindow::SetUpFirstAccount() {
  CPageServices services = PageServicesOf(m_process, m_hwnd);
  bool imported = false;
  std::unique_ptr<CMailAccount> account = NewAccount(m_hwnd, services, imported);
  if (!account) return false;
  // An account chosen by mail type has no name yet; the sheet would show and store it nameless.
  if (account->name.empty()) account->InitNew();
  if (!EditProperties(m_hwnd, *account, services, &m_process.accounts)) return false;
  const std::string id = account->id;
  CMailAccount* added = account.get();
  m_process.accounts.Append(std::move(account));
  added->Activate();
  if (CMailIcon* icon = m_process.icons.At(0)) {
    icon->AddAccountId(id);
    icon->defaultAccountId = id;
  }
  const std::string& root = m_process.identity.registryRoot;
  // The account list keeps the identity counter with it.
  m_process.storedSettings.SaveAccounts();
  m_process.icons.Save(m_process.store, root + "\\Icons");
  return true;
}

CPageServices PageServicesOf(CWatcherProcess& process, HWND owner) {
  return CPageServices{process.module,
                       process.prompts,
                       process.settings,
                       process.log,
                       process.mailPrograms,
                       process.dialupNetworking,
                       process.mapiProfiles,
                       process.media,
                       process.identity.displayName,
                       [&process, owner](const CMailIcon& icon) {
                         return AskIconPassword(icon.password, process.prompts, process.module, owner);
                       }};
}

bool RegisterMainWindowClass(HINSTANCE module) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = module;
  wc.hIcon = LoadIconW(module, MAKEINTRESOURCEW(IDI_TIDEWATCH));
  wc.hIconSm = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_TIDEWATCH_SMALL), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                             LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the standard arrow
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = L"Tidewatch";
  return RegisterClassExW(&wc) != 0;
}

HWND CreateMainWindow(CWatcherProcess& process) {
  process.main = std::make_unique<CMainWindow>(process);
  // The log window exists from the start, so that an error line can open it.
  process.main->LogWindow();
  std::wstring title = Widen(process.identity.windowTitle);
  return CreateWindowExW(0, L"Tidewatch", title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, process.module, nullptr);
}

}  // namespace tw
