/*
 * Provides the control helpers shared by the notification property pages and the media file
 * dialog. Drop-down lists are filled and read by entry text, not index. A refusal shows an OK box
 * owned by the page and moves the focus to the control at fault. A popup menu inserts one of the
 * message value codes at an edit's caret.
 */
#include "notification_page_controls_win32.h"

#include <prsht.h>

#include <iterator>

#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// The label is the menu text, where "&" marks a mnemonic and "&&" shows an ampersand; inserted is
// what goes into the edit.
struct CSpecialParameter {
  const wchar_t* label;
  const wchar_t* inserted;
};
const CSpecialParameter kSpecialParameters[] = {
    {L"Account (%N)", L"%N"},
    {L"&Author (%A)", L"%A"},
    {L"&Author Friendly Name (%B)", L"%B"},
    {L"&Date && Time Received (%D)", L"%D"},
    {L"Message Text (%T)", L"%T"},
    {L"&Subject (%S)", L"%S"},
    {L"&Percent Sign (%%)", L"%%"},
};

}  // namespace

void FillChoices(CDialogBase& page, int id, const std::vector<std::string>& names,
                 const std::string& chosen) {
  HWND box = page.Item(id);
  // Clearing first keeps a refill from adding the names twice.
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  LRESULT selected = CB_ERR;
  for (const std::string& name : names) {
    const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
    // The index comes from CB_ADDSTRING, so it stays right however the box orders entries. An
    // empty chosen never matches, and if names repeat the last match wins.
    if (name == chosen && !chosen.empty()) selected = at;
  }
  // CB_ERR, which is −1, as the index removes any selection.
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::string ChosenText(const CDialogBase& page, int id) {
  HWND box = page.Item(id);
  const LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return {};
  const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
  if (length == CB_ERR) return {};
  // One more character is needed for the terminating null CB_GETLBTEXT writes; the string is
  // trimmed back afterwards.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return Narrow(text);
}

bool Refuse(CPropertyPageBase& page, CPageServices& services, const std::string& text,
            const std::string& caption, PromptIcon icon, int focus) {
  page.BringForward();
  services.prompts.Message(reinterpret_cast<PromptOwner>(page.Handle()), text, caption, PromptButtons::Ok,
                           icon);
  page.FocusItem(focus);
  return false;
}

bool MediaFileOnDisk(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int NotificationControl(NotificationField field) {
  switch (field) {
    case NotificationField::RunMail: return IDC_NOTIFY_RUN_MAIL_ACCOUNT;
    case NotificationField::MediaFile: return IDC_NOTIFY_MEDIA_PATH;
    case NotificationField::Message: return IDC_NOTIFY_MESSAGE_TEXT;
  }
  // Reached only for a value outside the three enumerators.
  return IDC_NOTIFY_BEEP;
}

void InsertSpecialParameter(CDialogBase& dialog, int editId) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Command ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
  // dismissed; id k stands for entry k − 1.
  UINT command = 1;
  for (const CSpecialParameter& p : kSpecialParameters) AppendMenuW(menu, MF_STRING, command++, p.label);
  POINT at{};
  GetCursorPos(&at);
  // TPM_NONOTIFY keeps the choice from arriving as a WM_COMMAND; it comes back only as the return
  // value.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN,
                                                       at.x, at.y, 0, dialog.Handle(), nullptr));
  DestroyMenu(menu);
  if (chosen == 0 || chosen > std::size(kSpecialParameters)) return;
  // Replaces the edit's selection, or inserts at the caret when there is none; TRUE lets the
  // change be undone.
  SendDlgItemMessageW(dialog.Handle(), editId, EM_REPLACESEL, TRUE,
                      reinterpret_cast<LPARAM>(kSpecialParameters[chosen - 1].inserted));
  dialog.FocusItem(editId);
}

}  // namespace tw
