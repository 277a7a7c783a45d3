// Resource identifiers of the watcher's windows: menus, dialogs and their controls. For the
// resource script and the Windows layer only; the portable core includes the number headers
// below directly.
#pragma once

#include "command_ids.h"
#include "help_topics.h"
#include "icon_ids.h"

// The settings pages, each set in a header of its own.
#include "account_resource.h"
#include "compose_resource.h"
#include "connection_resource.h"
#include "envelope_options_resource.h"
#include "envelope_resource.h"
#include "icon_pages_resource.h"
#include "mailboxes_resource.h"
#include "notification_pages_resource.h"
#include "preview_resource.h"
#include "properties_resource.h"
#include "schedule_resource.h"

// Menus
#define IDR_MENUS 103  // pop-ups at the MENU_POSITION_... of envelope_resource.h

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

#define IDD_CERTIFICATE_PROMPT 1090
#define IDC_CERTIFICATE_SERVER 2300
#define IDC_CERTIFICATE_PROBLEM 2301
#define IDC_CERTIFICATE_SUBJECT 2302
#define IDC_CERTIFICATE_ISSUER 2303
#define IDC_CERTIFICATE_VALID_FROM 2304
#define IDC_CERTIFICATE_VALID_TO 2305
#define IDC_CERTIFICATE_FINGERPRINT 2306

#define IDD_ABOUT_NAME "ABOUTBOX"  // a named dialog resource
#define IDC_ABOUT_COMPANY_NAME 2005
#define IDC_ABOUT_DESCRIPTION 2006
#define IDC_ABOUT_VERSION 2007
#define IDC_ABOUT_COPYRIGHT 2008
#define IDC_ABOUT_WINDOWS_VERSION 2009
#define IDC_ABOUT_RUNNING_ON 2010
#define IDC_ABOUT_COMPANY_BUTTON 2011
