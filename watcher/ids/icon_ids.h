// Icon resource numbers: the tray state chooses among them, the resource script loads them.
#pragma once

#define IDI_NEW_MAIL 109
#define IDI_CHECKING 137
#define IDI_TIDEWATCH 138
#define IDI_ERROR_BADGE 139
#define IDI_NEW_MAIL_FLASH 140
#define IDI_SUSPENDED 141
#define IDI_UNREAD 142
#define IDI_TIDEWATCH_SMALL 143

// Property page icons and the account image of the Mailboxes tree. The Mailbox Setup page
// shows the program's small icon.
#define IDI_PAGE_CUSTOM_NOTIFICATIONS 131
#define IDI_PAGE_GENERAL 132
#define IDI_PAGE_MAILBOXES 134
#define IDI_PAGE_CONNECTION 135
#define IDI_PAGE_NOTIFICATION 147
#define IDI_PAGE_SCHEDULE 148
#define IDI_PAGE_MOUSE_ACTIONS 149
#define IDI_PAGE_SECURITY 150
#define IDI_PAGE_CONDITION 151
#define IDI_PAGE_ACTION 152
#define IDI_ACCOUNT_ITEM 154
#define IDI_PAGE_MAILBOX_SETUP IDI_TIDEWATCH_SMALL

// The images of a message in the Envelope Information window: plain, with attachments,
// previewed, locked (the padlock of the Security page).
#define IDI_MESSAGE 130
#define IDI_MESSAGE_ATTACHMENTS 145
#define IDI_MESSAGE_PREVIEWED 121
#define IDI_MESSAGE_LOCKED IDI_PAGE_SECURITY
