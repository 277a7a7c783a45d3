// Command, window message and timer numbers of the watcher: what the portable core, the
// windows and other programs exchange. Plain macros: the resource compiler reads them too.
#pragma once

// Commands of the main window
#define ID_EXIT 106
#define ID_HELP_TOPICS 304
#define ID_RUN_MAIL 40001
#define ID_COMPOSE 40002
#define ID_ENVELOPE 40003
#define ID_CHECK_NOW 40004
#define ID_PROPERTIES 40005
#define ID_NOTIFY_AGAIN 40007
#define ID_ABOUT 40008
#define ID_SUSPEND 40015
#define ID_VIEW_LOG 40016
#define ID_CLEAR_LOG 40034
// Shown in the tray menu only while a check runs.
#define ID_STOP_CHECKING 40041
// Account items of the tray menu's submenus: base + index in the icon's account list.
#define ID_CHECK_ACCOUNT_FIRST 50000
#define ID_CHECK_ACCOUNT_LAST 50050
#define ID_COMPOSE_ACCOUNT_FIRST 50100
#define ID_COMPOSE_ACCOUNT_LAST 50150

// Envelope window commands that the viewer relays
#define ID_ENVELOPE_NEXT 2262
#define ID_ENVELOPE_PREVIOUS 2263
#define ID_ENVELOPE_DELETE 40020
#define ID_ENVELOPE_REPLY 40022
#define ID_ENVELOPE_FORWARD 40023
#define ID_ENVELOPE_REPLY_ALL 40037
#define ID_ENVELOPE_RUN_MAIL 2229
// The rest of the Envelope Information window's commands (buttons, menus and keys). Enter and
// Escape arrive as 1 and 2 (IDOK, IDCANCEL).
#define ID_ENVELOPE_HELP 3
#define ID_ENVELOPE_DELETE_BUTTON 2002
#define ID_ENVELOPE_HIDE_BUTTON 2017
#define ID_ENVELOPE_PREVIEW 2022
#define ID_ENVELOPE_CLOSE 2143
#define ID_ENVELOPE_COMMANDS 2186
#define ID_ENVELOPE_OPTIONS 2224
#define ID_ENVELOPE_IGNORE_AUTHOR 40017
#define ID_ENVELOPE_IGNORE_SUBJECT 40018
#define ID_ENVELOPE_ADD_NOTIFICATION 40019
#define ID_ENVELOPE_HIDE 40021
#define ID_ENVELOPE_COMPOSE 40024
#define ID_ENVELOPE_UNHIDE_ALL 40029
#define ID_ENVELOPE_PRINT 40031
#define ID_ENVELOPE_HIDE_ALL 40036
// The Message Preview dialog's own commands; its Run Mail, Next and Previous are the envelope
// window's numbers above, Close and Help are 2 and 3.
#define ID_PREVIEW_REPLY 2256
#define ID_PREVIEW_FORWARD 2257
#define ID_PREVIEW_DELETE 2258
#define ID_PREVIEW_REPLY_ALL 2267
#define ID_PREVIEW_PRINT 2305
// The viewer's question whether the envelope window is open.
#define COPYDATA_ENVELOPE_OPEN_QUERY 4321

// Messages of the main window
#define WM_TRAY_CALLBACK (0x0400 + 1)
#define WM_CHECK_ON_STARTUP (0x0400 + 4)
#define TIMER_MAIN 1
#define TIMER_CLICK_AND_HOLD 2
#define TIMER_REPEAT 99

// lParam of a command that comes from another program rather than the tray menu.
#define COMMAND_FROM_OUTSIDE 1234
