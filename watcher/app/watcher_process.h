// The process-wide state of a running watcher, built once at start-up. Windows only.
#pragma once

#include <windows.h>

#include <memory>

#include "activity_log.h"
#include "certificate_prompt_win32.h"
#include "check_engine.h"
#include "clock.h"
#include "command_line.h"
#include "compose_dialog_win32.h"
#include "data_protector_dpapi.h"
#include "desktop_win32.h"
#include "dialup_networking.h"
#include "envelope_window_win32.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "mail_program_detection.h"
#include "mapi_profiles.h"
#include "media_player.h"
#include "message_actions.h"
#include "message_list.h"
#include "message_preview_win32.h"
#include "notification.h"
#include "notification_window_win32.h"
#include "page_services_win32.h"
#include "print_spooler_win32.h"
#include "program_settings.h"
#include "prompts_win32.h"
#include "schedule.h"
#include "settings_store_registry.h"

namespace tw {

// Modeless dialogs that want keyboard navigation; the message loop offers each message to
// them in this order before translating it.
struct CModelessDialogs {
  HWND envelope = nullptr;
  HWND notification = nullptr;  // the most recently activated notification window
  HWND activityLog = nullptr;
  bool Offer(MSG& msg) const;
};

class CActivityLogWindow;
class CMainWindow;

// Process-wide objects, built in this order and destroyed in reverse.
struct CWatcherProcess {
  CWatcherProcess();
  ~CWatcherProcess();

  CInstanceIdentity identity;
  HINSTANCE module = nullptr;
  HWND mainWindow = nullptr;
  CDpapiDataProtector protector;
  CRegistrySettingsStore store{protector};
  CWin32Prompts prompts;
  CSystemClock clock;
  CGlobalSettings settings;
  CActivityLog log{settings, clock};
  CWin32Desktop desktop;
  CWindowsCertificatePrompt certificatePrompt{GetModuleHandleW(nullptr)};
  // What an interactive send shows; it remembers its place while the program runs.
  CWin32ComposeDialog composeDialog{GetModuleHandleW(nullptr), settings, log};
  CAccountContext accountContext{log, clock, desktop, settings};
  CAccountList accounts;
  CIconList icons;
  CSchedule schedule;
  CNotificationList notifications;
  CProgramSettings storedSettings{store,    identity.registryRoot, accounts, settings,
                                  schedule, notifications,         icons,    log};
  CMediaPlayer media{desktop, prompts, settings};
  std::unique_ptr<CNotificationWindows> notificationWindows;
  CMessageList messages;
  CNoDialer dialer;
  CWin32PrintSpooler printer;
  // Fetching, deleting and printing messages outside a check.
  CMessageActions actions{{prompts, log, dialer, printer}};
  // What the settings pages find on this machine: no mail program settings to import, no
  // dial-up networking and no MAPI profiles yet.
  CNoMailProgramDetection mailPrograms;
  CNoDialupNetworking dialupNetworking;
  CNoMapiProfiles mapiProfiles;
  CModelessDialogs modeless;
  std::unique_ptr<CActivityLogWindow> logWindow;
  std::unique_ptr<CMainWindow> main;
  // Made by the main window when first shown; its actions are the main window's, so it goes
  // first.
  std::unique_ptr<CEnvelopeWindow> envelopeWindow;
  // Made with the Envelope Information window, whose list it walks; gone before it.
  std::unique_ptr<CMessagePreview> preview;
};

// What the settings pages use of this process; owner is the window their password prompts
// belong to.
CPageServices PageServicesOf(CWatcherProcess& process, HWND owner);

// The one watcher of this process; its identity is fixed before any window exists.
CWatcherProcess& Watcher();

// Registers the "Tidewatch" main window class.
bool RegisterMainWindowClass(HINSTANCE module);
// Creates the hidden main window, whose creation loads the settings; nullptr on failure.
HWND CreateMainWindow(CWatcherProcess& process);

// The whole life of the program: returns the exit code.
int RunWatcher(HINSTANCE module, const std::wstring& commandLine);

}  // namespace tw
