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

// lParam of a command that comes from another program rather than the tray menu.
#define COMMAND_FROM_OUTSIDE 1234
