// What the Envelope Information window and the Message Preview share: the toolbar look (one image
// strip, list style with tooltips, the drop-down menu of accounts), the envelope font and the
// first placing of the window. Windows only.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>

namespace tw {

class CAccountList;
class CMailAccount;
struct CFontRecord;

// The envelope font; nullptr when its height is 0 (the dialog's own font stays).
HFONT MakeEnvelopeFont(const CFontRecord& record);

// The window's rectangle, same size, centred over the desktop and moved inside the work area.
RECT CentredInWorkArea(HWND hwnd);

// A toolbar at the top of parent with these buttons (images from the shared strip), sized to
// them; nullptr when it cannot be made.
HWND MakeMessageToolbar(HWND parent, HINSTANCE module, int id, const TBBUTTON* buttons, std::size_t count);

// Run Mail or Compose becomes a drop-down button when at least two accounts have a name (and a
// mail program).
bool HasAccountMenu(const CAccountList& accounts, bool withMailProgram);

// The drop-down of such a button: the accounts with a name (and a mail program) below the
// button's rectangle (toolbar coordinates); the one chosen, or nullptr.
CMailAccount* ChooseAccountFromMenu(HWND owner, HWND toolbar, RECT button, const CAccountList& accounts,
                                    bool withMailProgram);

// A toolbar's tooltip request: the string whose number is the button's command. False for any
// other notification.
bool AnswerToolbarTip(HINSTANCE module, const NMHDR& header);

}  // namespace tw
