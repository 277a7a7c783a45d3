// Resource and command identifiers of the watcher. Plain macros: the resource compiler and
// the portable core both read this file.
#pragma once

// Icons
#define IDI_NEW_MAIL 109
#define IDI_CHECKING 137
#define IDI_TIDEWATCH 138
#define IDI_ERROR_BADGE 139
#define IDI_NEW_MAIL_FLASH 140
#define IDI_SUSPENDED 141
#define IDI_UNREAD 142
#define IDI_TIDEWATCH_SMALL 143

// Menus
#define IDR_MENUS 103  // pop-ups: tray "ContextMenu" first, "ScheduleContext" sixth

// Dialogs
#define IDD_ACTIVITY_LOG 115
#define IDC_LOG_SHOW_EACH_ERROR 2112
#define IDC_LOG_CLEAR 2151
#define IDC_LOG_TEXT 2153
#define IDC_LOG_COPY 2156

#define IDD_NOTIFICATION 111
#define IDC_NOTIFY_SUBJECT 2065
#define IDC_NOTIFY_RECEIVED 2067
#define IDC_NOTIFY_FROM 2072
#define IDC_NOTIFY_TEXT 2073

#define IDD_PASSWORD_PROMPT 1084
#define IDC_PASSWORD_TEXT 2290

#define IDD_ABOUT_NAME "ABOUTBOX"  // a named dialog resource
#define IDC_ABOUT_COMPANY_NAME 2005
#define IDC_ABOUT_DESCRIPTION 2006
#define IDC_ABOUT_VERSION 2007
#define IDC_ABOUT_COPYRIGHT 2008
#define IDC_ABOUT_WINDOWS_VERSION 2009
#define IDC_ABOUT_RUNNING_ON 2010
#define IDC_ABOUT_COMPANY_BUTTON 2011

// Help topics
#define HELP_TOPIC_ABOUT_SHEET 7
#define HELP_TOPIC_ACTIVITY_LOG 11
#define HELP_TOPIC_NOTIFICATION 111
#define HELP_TOPIC_ABOUT_COMPANY 15
#define HELP_TOPIC_FIRST_START 262
#define HELP_TOPIC_MAIN_WINDOW 310
#define HELP_TOPIC_PASSWORD_PROMPT 1084
// Per-control help: the control id plus this offset.
#define HELP_CONTROL_OFFSET 0x50000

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
