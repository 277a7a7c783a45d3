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
