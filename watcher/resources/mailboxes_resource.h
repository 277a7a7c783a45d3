// Dialog and control numbers of the Mailboxes page and the icon's General page.
#pragma once

#define IDD_MAILBOXES_PAGE 1085
