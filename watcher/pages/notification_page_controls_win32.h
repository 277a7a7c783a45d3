// What the notification pages and "Select Media File" share of their controls: the account
// choices, refusing OK, the media file's existence and the menu of message values. Windows only.
#pragma once

#include <string>
#include <vector>

#include "dialog_base_win32.h"
#include "notification_pages.h"
#include "page_services_win32.h"

namespace tw {

// Fills a drop-down list with names and selects chosen; nothing is selected when it is absent.
void FillChoices(CDialogBase& page, int id, const std::vector<std::string>& names, const std::string& chosen);
// The selected entry's text; empty when none is selected.
std::string ChosenText(const CDialogBase& page, int id);
// Shows the refusal, brings the sheet to the page and the focus to the control; false for the
// page's handler to return.
bool Refuse(CPropertyPageBase& page, CPageServices& services, const std::string& text,
            const std::string& caption, PromptIcon icon, int focus);
bool MediaFileOnDisk(const std::string& path);
// The control of a Notification page that a refusal names.
int NotificationControl(NotificationField field);
// Pops up the menu of message values at the cursor and puts the chosen one at the edit's caret.
void InsertSpecialParameter(CDialogBase& dialog, int editId);

}  // namespace tw
