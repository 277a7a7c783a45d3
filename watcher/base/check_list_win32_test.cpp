// The check list on a list box of a plain window that forwards its drawing, as a dialog does.
#include "check_list_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {

namespace {

constexpr int kListId = 500;
constexpr int kEntryHeight = 16;
// Set only while a fixture's check list is attached, so HostProc forwards drawing to it; TearDown
// clears it before the list is let go.
CCheckList* g_drawn = nullptr;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM && g_drawn) {
    g_drawn->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A host window with an owner-drawn list box showing `shown` entries.
class CheckListTest : public ::testing::Test {
 protected:
  // selection is 0 for a single-selection list or LBS_EXTENDEDSEL for a multiple one;
  // LBS_NOINTEGRALHEIGHT keeps the height at exactly shown times kEntryHeight, which decides which
  // entries are in view.
  void Make(DWORD selection, int shown = 5) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CheckListTestHost";
    // Registration fails after the first test because the class exists; the result is ignored and
    // the existing class is used.
    RegisterClassW(&windowClass);
    host = CreateWindowExW(0, L"CheckListTestHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    list = CreateWindowExW(0, L"LISTBOX", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                               LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | selection,
                           10, 10, 150, shown * kEntryHeight, host,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), GetModuleHandleW(nullptr),
                           nullptr);
    ASSERT_NE(list, nullptr);
    // The handler records each clicked entry, in order, for the click tests.
    ASSERT_TRUE(checks.Create(host, kListId, [this](int entry) { clicked.push_back(entry); }));
    g_drawn = &checks;
  }
  void TearDown() override {
    g_drawn = nullptr;
    // The check list lets the list box go before the host, and with it the list box and its boxes,
    // is destroyed.
    checks.Destroy();
    if (host) DestroyWindow(host);
  }

  // The box's rectangle in the list box's client coordinates.
  RECT BoxRect(int entry) const {
    RECT r{};
    GetWindowRect(checks.Box(entry), &r);
    // The rectangle is two points, its corners, mapped from screen to list client coordinates.
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Where the box of the entry belongs.
  RECT ExpectedBoxRect(int entry) const {
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, entry, reinterpret_cast<LPARAM>(&item));
    // The box is a square of kEntryHeight - 3 inset one pixel; an entry with left 0 and top 32
    // gives {1, 33, 14, 46}.
    const int side = kEntryHeight - 3;
    return {item.left + 1, item.top + 1, item.left + 1 + side, item.top + 1 + side};
  }
  void ExpectBoxesOnTheirEntries() const {
    for (int i = 0; i < checks.Count(); ++i) {
      const RECT actual = BoxRect(i), expected = ExpectedBoxRect(i);
      EXPECT_TRUE(EqualRect(&actual, &expected))
          << "entry " << i << ": box at " << actual.left << "," << actual.top << " size "
          << actual.right - actual.left << ", expected " << expected.left << "," << expected.top;
    }
  }
  std::vector<std::int32_t> Values() const {
    std::vector<std::int32_t> values;
    for (int i = 0; i < checks.Count(); ++i) values.push_back(checks.Value(i));
    return values;
  }
  std::vector<bool> Checked() const {
    std::vector<bool> checked;
    for (int i = 0; i < checks.Count(); ++i) checked.push_back(checks.IsChecked(i));
    return checked;
  }
  void ClickBox(int entry) const {
    HWND box = checks.Box(entry);
    // Sent straight to the box, so press and release are handled before ClickBox returns.
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  }

  HWND host = nullptr;
  HWND list = nullptr;
  CCheckList checks;
  std::vector<int> clicked;
};

}  // namespace

TEST_F(CheckListTest, RefusesAListBoxThatIsNotOwnerDrawnWithStrings) {
  HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // Owner-drawn but without LBS_HASSTRINGS, so Create refuses it; kListId + 1 names no child at
  // all.
  HWND child = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 50, 50, plain,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  CCheckList refused;
  EXPECT_FALSE(refused.Create(plain, kListId));
  EXPECT_FALSE(refused.Create(plain, kListId + 1));
  // After a refused Create nothing is attached, so Add fails.
  EXPECT_EQ(refused.Add(L"a"), -1);
  DestroyWindow(plain);
}

TEST_F(CheckListTest, BoxesChecksAndValuesStayWithTheirEntries) {
  Make(0);
  for (const wchar_t* text : {L"a", L"b", L"c"}) {
    const int at = checks.Add(text);
    EXPECT_EQ(at, checks.Count() - 1);
  }
  EXPECT_EQ(Values(), (std::vector<std::int32_t>{-1, -1, -1}));
  checks.SetValue(0, 10);
  checks.SetValue(1, 20);
  checks.SetValue(2, 30);
  checks.SetChecked(1, true);
  HWND firstBox = checks.Box(0);
  EXPECT_EQ(GetParent(firstBox), list);
  // Each entry's item data holds the handle of its box.
  EXPECT_EQ(static_cast<LONG_PTR>(SendMessageW(list, LB_GETITEMDATA, 0, 0)),
            reinterpret_cast<LONG_PTR>(firstBox));
  // Boxes get increasing control IDs in the order they were made.
  EXPECT_GT(GetDlgCtrlID(checks.Box(1)), GetDlgCtrlID(firstBox));

  EXPECT_EQ(checks.Insert(1, L"x"), 1);
  EXPECT_EQ(checks.Text(1), L"x");
  // Inserting at 1 moves the values, checks and boxes of the later entries down one; the new entry
  // starts at -1, unchecked.
  EXPECT_EQ(Values(), (std::vector<std::int32_t>{10, -1, 20, 30}));
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true, false}));
  ExpectBoxesOnTheirEntries();

  EXPECT_TRUE(checks.Delete(0));
  EXPECT_FALSE(IsWindow(firstBox));
  EXPECT_EQ(checks.Text(0), L"x");
  EXPECT_EQ(Values(), (std::vector<std::int32_t>{-1, 20, 30}));
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
  ExpectBoxesOnTheirEntries();

  // Positions beyond Count() are refused without touching the list box, as the counts below show.
  EXPECT_EQ(checks.Insert(7, L"beyond"), -1);
  EXPECT_FALSE(checks.Delete(3));
  EXPECT_EQ(checks.Count(), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);

  HWND lastBox = checks.Box(2);
  checks.DeleteAll();
  EXPECT_EQ(checks.Count(), 0);
  EXPECT_FALSE(IsWindow(lastBox));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(CheckListTest, BoxesFollowTheirEntriesWhenTheListScrolls) {
  // Four entries in view: 0 to 3 shown, 4 hidden.
  Make(0, 4);
  for (int i = 0; i < 10; ++i) checks.Add(std::to_wstring(i));
  auto shown = [&](int entry) { return (GetWindowLongPtrW(checks.Box(entry), GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown(3));
  EXPECT_FALSE(shown(4));

  // With entry 4 on top, entries 4 to 7 are in view and box 4 sits one pixel below the list's top
  // edge.
  SendMessageW(list, LB_SETTOPINDEX, 4, 0);
  EXPECT_FALSE(shown(3));
  EXPECT_TRUE(shown(4));
  EXPECT_EQ(BoxRect(4).top, 1);
  ExpectBoxesOnTheirEntries();

  // One line down puts entry 5 on top, so 5 to 8 are in view.
  SendMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_FALSE(shown(4));
  EXPECT_TRUE(shown(8));
  EXPECT_EQ(BoxRect(5).top, 1);
  ExpectBoxesOnTheirEntries();
}

TEST_F(CheckListTest, AClickOnASelectedEntrysBoxGivesEverySelectedEntryItsState) {
  Make(LBS_EXTENDEDSEL);
  for (const wchar_t* text : {L"a", L"b", L"c", L"d"}) checks.Add(text);
  // Before the clicks only entry 1 is checked, and entries 0, 1 and 3 are selected.
  checks.SetChecked(1, true);
  for (int entry : {0, 1, 3}) checks.SetSelection(entry);

  // Entry 0 turns checked and that state spreads to 1 and 3; the click on 1 then unchecks all
  // three.
  ClickBox(0);
  EXPECT_EQ(Checked(), (std::vector<bool>{true, true, false, true}));
  ClickBox(1);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false, false}));
  // An entry that is not selected changes alone.
  ClickBox(2);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true, false}));
  // The handler hears one call per click, for the clicked entry only, not for the entries the
  // click spread to.
  EXPECT_EQ(clicked, (std::vector<int>{0, 1, 2}));
}

TEST_F(CheckListTest, ASingleSelectionListChangesTheClickedBoxAlone) {
  Make(0);
  for (const wchar_t* text : {L"a", L"b"}) checks.Add(text);
  checks.SetSelection(0);
  // In a single-selection list entry 1 keeps its check although entry 0, the selected one, is
  // clicked.
  checks.SetChecked(1, true);
  ClickBox(0);
  EXPECT_EQ(Checked(), (std::vector<bool>{true, true}));
  EXPECT_EQ(clicked, (std::vector<int>{0}));
}

TEST_F(CheckListTest, DrawsTheEntryInTheColoursOfItsState) {
  Make(0);
  checks.Add(L"Subject");
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Draw paints into a memory bitmap one entry tall so its pixels can be read back.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 150, kEntryHeight);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  struct Case {
    UINT state;
    bool enabled;
    int background;
  } cases[] = {
      {0, true, COLOR_WINDOW},
      {ODS_SELECTED, true, COLOR_HIGHLIGHT},
      {ODS_SELECTED | ODS_FOCUS, true, COLOR_HIGHLIGHT},
      {ODS_SELECTED, false, COLOR_WINDOW},
  };
  for (const auto& c : cases) {
    EnableWindow(list, c.enabled);
    RECT all{0, 0, 150, kEntryHeight};
    // Black first, so any pixel Draw leaves alone stays black and shows up.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kListId;
    item.itemID = 0;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hwndItem = list;
    item.hDC = dc;
    item.rcItem = all;
    checks.Draw(item);
    const COLORREF background = GetSysColor(c.background);
    // x = 140 is past the text, so it shows the background alone.
    EXPECT_EQ(GetPixel(dc, 140, kEntryHeight / 2), background) << c.state << " " << c.enabled;
    // The box's square is left to the box; between it and the text, background only.
    const int side = kEntryHeight - 3;
    bool clear = true, inked = false;
    for (int y = 2; y < kEntryHeight - 2; ++y) {
      // Columns from side + 2 = 15 to 18 form the gap between the square and the text.
      for (int x = side + 2; x < 19; ++x) clear = clear && GetPixel(dc, x, y) == background;
      for (int x = 19; x < 140; ++x) inked = inked || GetPixel(dc, x, y) != background;
    }
    // With side 13 the square's centre is (7, 7); it stays black because Draw leaves the square to
    // the box window.
    EXPECT_EQ(GetPixel(dc, 1 + side / 2, 1 + side / 2), RGB(0, 0, 0)) << c.state;
    EXPECT_TRUE(clear) << c.state;
    EXPECT_TRUE(inked) << c.state;
    bool edge = false;
    for (int x = 0; x < 150; ++x) edge = edge || GetPixel(dc, x, 0) != background;
    // The top row differs from the background only when a focus rectangle is drawn.
    EXPECT_EQ(edge, (c.state & ODS_FOCUS) != 0) << c.state;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // The list box paints its entries through the host without trouble.
  EnableWindow(list, TRUE);
  // Selected and repainted through the real WM_DRAWITEM path of HostProc.
  checks.SetSelection(0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  EXPECT_TRUE(IsWindow(list));
}

}  // namespace tw
