// The Envelope Options dialog run modally and driven from a timer inside its own message loop.
#include "envelope_options_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "notification.h"
#include "resource.h"

namespace tw {

namespace {

// The driver to run and the caption of the window it waits for. The timer callback reads both, so
// a test can switch them to drive a nested window.
std::function<void(HWND)> g_drive;
const wchar_t* g_driven = L"Envelope Options";

// A thread timer callback, dispatched by whichever modal loop is running. It waits until a window
// with the caption is found and visible. It then kills its own timer before driving, so the driver
// runs once even if it opens a nested modal loop that keeps dispatching timers.
void CALLBACK DriveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(nullptr, g_driven);
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_drive(dialog);
}

bool RunDriven(CDefaultNotification& settings, std::function<void(HWND)> drive) {
  // Reset because an earlier test may have left the caption set to the font chooser's.
  g_driven = L"Envelope Options";
  g_drive = std::move(drive);
  // The dialog has no window yet, so this is a thread timer with a null window.
  // RunEnvelopeOptions' modal loop dispatches it every 50 ms until the dialog shows.
  SetTimer(nullptr, 0, 50, DriveDialog);
  return RunEnvelopeOptions(GetModuleHandleW(nullptr), nullptr, settings);
}

HWND Columns(HWND dialog) {
  return GetDlgItem(dialog, IDC_ENVOPT_COLUMNS);
}

std::wstring EntryText(HWND dialog, int entry) {
  // The five captions fit in 64 characters.
  wchar_t text[64]{};
  SendMessageW(Columns(dialog), LB_GETTEXT, entry, reinterpret_cast<LPARAM>(text));
  return text;
}

HWND EntryBox(HWND dialog, int entry) {
  // The list's item data is read as a window handle: each entry's check box, which BM_GETCHECK and
  // BM_CLICK then act on.
  return reinterpret_cast<HWND>(SendMessageW(Columns(dialog), LB_GETITEMDATA, entry, 0));
}

void SelectEntry(HWND dialog, int entry) {
  // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent by hand, as a user click would,
  // to make the dialog update Up and Down.
  SendMessageW(Columns(dialog), LB_SETCURSEL, entry, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ENVOPT_COLUMNS, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Columns(dialog)));
}

void Press(HWND dialog, int id) {
  // BM_CLICK acts as a real click, so the dialog gets its WM_COMMAND as from the user.
  SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0);
}

bool Enabled(HWND dialog, int id) {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

}  // namespace

TEST(EnvelopeOptionsWindow, ShowsTheRecordAndOkStoresTheChangedControls) {
  CDefaultNotification settings;
  std::vector<std::wstring> shown;
  std::vector<bool> checked;
  // Each flag starts opposite to its expected value, so a driver that never runs fails the checks.
  bool upAtFirst = true, downAtFirst = false, upAtLast = false, downAtLast = true;
  int sortShown = -1;
  EXPECT_TRUE(RunDriven(settings, [&](HWND dialog) {
    for (int i = 0; i < 5; ++i) {
      shown.push_back(EntryText(dialog, i));
      checked.push_back(SendMessageW(EntryBox(dialog, i), BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
    sortShown = static_cast<int>(SendDlgItemMessageW(dialog, IDC_ENVOPT_SORT_COLUMN, CB_GETCURSEL, 0, 0));
    upAtFirst = Enabled(dialog, IDC_ENVOPT_UP);
    downAtFirst = Enabled(dialog, IDC_ENVOPT_DOWN);
    // Selecting the last entry flips the buttons: Up enabled and Down disabled.
    SelectEntry(dialog, 4);
    upAtLast = Enabled(dialog, IDC_ENVOPT_UP);
    downAtLast = Enabled(dialog, IDC_ENVOPT_DOWN);

    SendMessageW(EntryBox(dialog, 0), BM_CLICK, 0, 0);  // From off
    // Received moves from slot 2 to slot 1, so OK stores the columns {1, 3, 2, 4, 0}.
    SelectEntry(dialog, 2);                             // Received
    Press(dialog, IDC_ENVOPT_UP);
    SendDlgItemMessageW(dialog, IDC_ENVOPT_SORT_COLUMN, CB_SETCURSEL, 4, 0);  // Account
    Press(dialog, IDC_ENVOPT_ASCENDING);
    // On top opens checked, so the click clears it and EnvelopeOnTop becomes 0.
    Press(dialog, IDC_ENVOPT_ON_TOP);
    // Checking Only new stores EIShowUnread 0.
    Press(dialog, IDC_ENVOPT_ONLY_NEW);
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"From", L"Subject", L"Received", L"Size", L"Account"}));
  EXPECT_EQ(checked, std::vector<bool>(5, true));
  EXPECT_EQ(sortShown, 2);
  EXPECT_FALSE(upAtFirst);
  EXPECT_TRUE(downAtFirst);
  EXPECT_TRUE(upAtLast);
  EXPECT_FALSE(downAtLast);

  const std::int32_t columns[] = {1, 3, 2, 4, 0};
  const std::int32_t visible[] = {0, 1, 1, 1, 1};
  EXPECT_TRUE(std::equal(std::begin(columns), std::end(columns), settings.EnvelopeColumn));
  EXPECT_TRUE(std::equal(std::begin(visible), std::end(visible), settings.EnvelopeColumnVisible));
  EXPECT_EQ(settings.SortColumn, 0);
  EXPECT_EQ(settings.SortAscending, 1);
  EXPECT_EQ(settings.EnvelopeOnTop, 0);
  EXPECT_EQ(settings.EIShowUnread, 0);
  // ShowEnvelopePane was never clicked and keeps the default 0.
  EXPECT_EQ(settings.ShowEnvelopePane, 0);
}

TEST(EnvelopeOptionsWindow, MovedColumnKeepsItsCheckAndStaysSelected) {
  CDefaultNotification settings;
  // Size, data column 4, opens unchecked in slot 3.
  settings.EnvelopeColumnVisible[3] = 0;  // Size
  std::vector<std::wstring> order;
  bool movedChecked = true;
  int selected = -1;
  EXPECT_TRUE(RunDriven(settings, [&](HWND dialog) {
    SelectEntry(dialog, 3);
    Press(dialog, IDC_ENVOPT_UP);
    // The selection follows each move, so the second press acts on the same entry and takes Size
    // from slot 3 to slot 1.
    Press(dialog, IDC_ENVOPT_UP);
    for (int i = 0; i < 5; ++i) order.push_back(EntryText(dialog, i));
    movedChecked = SendMessageW(EntryBox(dialog, 1), BM_GETCHECK, 0, 0) == BST_CHECKED;
    selected = static_cast<int>(SendMessageW(Columns(dialog), LB_GETCURSEL, 0, 0));
    Press(dialog, IDOK);
  }));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"From", L"Size", L"Subject", L"Received", L"Account"}));
  EXPECT_FALSE(movedChecked);
  EXPECT_EQ(selected, 1);
  // Slot 1 stores Size's column 4 together with its cleared check.
  EXPECT_EQ(settings.EnvelopeColumn[1], 4);
  EXPECT_EQ(settings.EnvelopeColumnVisible[1], 0);
}

TEST(EnvelopeOptionsWindow, CancelLeavesTheRecordButKeepsAChosenFont) {
  CDefaultNotification settings;
  EXPECT_FALSE(RunDriven(settings, [](HWND dialog) {
    SendMessageW(EntryBox(dialog, 0), BM_CLICK, 0, 0);
    SelectEntry(dialog, 1);
    Press(dialog, IDC_ENVOPT_DOWN);
    Press(dialog, IDC_ENVOPT_ASCENDING);
    Press(dialog, IDC_ENVOPT_ONLY_NEW);
    // The font chooser is accepted as it opens, on the system font.
    g_driven = L"Font";
    // Posted, so OK is handled from the chooser's own message loop.
    g_drive = [](HWND chooser) { PostMessageW(chooser, WM_COMMAND, IDOK, 0); };
    SetTimer(nullptr, 0, 50, DriveDialog);
    Press(dialog, IDC_ENVOPT_FONT);
    // Runs after the chooser has returned; Cancel ends the dialog without AcceptEnvelopeOptions.
    Press(dialog, IDCANCEL);
  }));
  const CDefaultNotification defaults;
  EXPECT_TRUE(std::equal(std::begin(defaults.EnvelopeColumn), std::end(defaults.EnvelopeColumn),
                         settings.EnvelopeColumn));
  EXPECT_TRUE(std::equal(std::begin(defaults.EnvelopeColumnVisible), std::end(defaults.EnvelopeColumnVisible),
                         settings.EnvelopeColumnVisible));
  EXPECT_EQ(settings.SortAscending, defaults.SortAscending);
  EXPECT_EQ(settings.EIShowUnread, defaults.EIShowUnread);
  // The accepted chooser wrote the system font into the record at once, so it survives Cancel with
  // a nonzero height and a face name.
  EXPECT_NE(settings.envelopeFont.height, 0);
  EXPECT_FALSE(settings.envelopeFont.face.empty());
}

}  // namespace tw
