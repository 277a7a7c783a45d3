/*
 * Runs the envelope rules as a modal Win32 dialog, with the controls holding the live state of the
 * edit. OnInit fills the owner-drawn check list and the sort combo from OpenEnvelopeOptions and
 * keeps those opening values. Each later step reads the controls back through Shown, asks the rule
 * functions what to do and mirrors the result onto the controls. OK passes the shown values to
 * AcceptEnvelopeOptions before ending, while Cancel just ends. The font chooser is the exception
 * and writes straight into the record.
 */
#include "envelope_options_win32.h"

#include <commdlg.h>

#include <string>

#include "check_list_win32.h"
#include "dialog_base_win32.h"
#include "envelope_options.h"
#include "notification.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// The zeroed struct leaves every unset field at 0.
LOGFONTW ToLogFont(const CFontRecord& font) {
  LOGFONTW logFont{};
  logFont.lfHeight = font.height;
  logFont.lfWeight = font.weight;
  logFont.lfItalic = font.italic;
  logFont.lfUnderline = font.underline;
  logFont.lfPitchAndFamily = font.pitchAndFamily;
  const std::wstring face = Widen(font.face);
  // copy adds no terminator: at most LF_FACESIZE - 1 characters are copied, and the zeroed array
  // supplies the terminating null after them.
  face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
  return logFont;
}

void StoreLogFont(const LOGFONTW& logFont, CFontRecord& font) {
  font.height = logFont.lfHeight;
  font.weight = logFont.lfWeight;
  font.italic = logFont.lfItalic;
  font.underline = logFont.lfUnderline;
  font.pitchAndFamily = logFont.lfPitchAndFamily;
  // The record keeps fewer bytes than a face name may take once in UTF-8; a name is cut at a
  // whole character.
  std::wstring face(logFont.lfFaceName);
  font.face = Narrow(face);
  // Each pass drops one wide character and narrows again. The stored face is the longest prefix
  // whose UTF-8 form is shorter than kFaceCapacity bytes, and an emptied name ends the loop.
  while (font.face.size() >= CFontRecord::kFaceCapacity && !face.empty()) {
    face.pop_back();
    font.face = Narrow(face);
  }
}

// Holds the record by reference, so the record must outlive Run.
class CEnvelopeOptionsDialog : public CDialogBase {
 public:
  explicit CEnvelopeOptionsDialog(CDefaultNotification& settings)
      : CDialogBase(HELP_TOPIC_ENVELOPE_OPTIONS), m_settings(settings) {}

  // True only for IDOK; Cancel ends with IDCANCEL and gives false.
  bool Run(HINSTANCE module, HWND owner) { return RunModal(module, IDD_ENVELOPE_OPTIONS, owner) == IDOK; }

 protected:
  BOOL OnInit() override {
    m_opened = OpenEnvelopeOptions(m_settings);
    m_columns.Create(Handle(), IDC_ENVOPT_COLUMNS);
    // Entries go in slot order, so list index i is slot i, and each entry's data column rides
    // along as the item's value.
    for (const auto& entry : m_opened.columns) {
      const int at = m_columns.Add(Widen(entry.caption));
      m_columns.SetChecked(at, entry.checked);
      m_columns.SetValue(at, entry.column);
    }
    HWND sort = Item(IDC_ENVOPT_SORT_COLUMN);
    // Choices are added in sortChoices order, and Shown reads CB_GETCURSEL back as sortChoice, so
    // the combo index must equal the sortChoices index.
    for (const auto& choice : m_opened.sortChoices) {
      const auto at =
          SendMessageW(sort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(choice.caption).c_str()));
      SendMessageW(sort, CB_SETITEMDATA, static_cast<WPARAM>(at), choice.column);
    }
    // A sortChoice of -1 becomes CB_SETCURSEL with -1, which leaves the combo with nothing
    // selected.
    SendMessageW(sort, CB_SETCURSEL, static_cast<WPARAM>(m_opened.sortChoice), 0);
    // Not CheckRadioButton: it reaches every window below the dialog, the list's boxes too.
    SetItemChecked(IDC_ENVOPT_ASCENDING, m_opened.ascending);
    // Each call sets only one radio button, so both are set explicitly to opposite states.
    SetItemChecked(IDC_ENVOPT_DESCENDING, !m_opened.ascending);
    SetItemChecked(IDC_ENVOPT_ON_TOP, m_opened.onTop);
    SetItemChecked(IDC_ENVOPT_SHOW_PANE, m_opened.showPane);
    SetItemChecked(IDC_ENVOPT_ONLY_NEW, m_opened.onlyNew);
    // Selecting and then following the selection makes the buttons match from the start: with
    // entry 0 selected, Up opens disabled.
    m_columns.SetSelection(m_opened.selected);
    FollowSelection();
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    switch (id) {
      // Other list notifications are swallowed; only a selection change updates the buttons.
      case IDC_ENVOPT_COLUMNS:
        if (code == LBN_SELCHANGE) FollowSelection();
        return true;
      case IDC_ENVOPT_UP:
      case IDC_ENVOPT_DOWN: Move(id == IDC_ENVOPT_UP); return true;
      case IDC_ENVOPT_FONT: ChooseEnvelopeFont(); return true;
      case IDOK:
        // The values come from the controls, not from m_opened, so the moves and check clicks made
        // in the list are what gets stored.
        AcceptEnvelopeOptions(Shown(), m_settings);
        End(IDOK);
        return true;
      case IDCANCEL: End(IDCANCEL); return true;
      default: return false;
    }
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The list is owner-drawn. For WM_DRAWITEM, wParam holds the control id, and drawing for any
    // other control is left to default handling.
    if (msg != WM_DRAWITEM || wParam != IDC_ENVOPT_COLUMNS) return false;
    m_columns.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return true;
  }

  void OnDestroyed() override { m_columns.Destroy(); }

 private:
  // The controls as the rules see them.
  CEnvelopeOptionsValues Shown() const {
    // Starting from m_opened keeps sortChoices, which the controls never change; every other field
    // is overwritten below.
    CEnvelopeOptionsValues values = m_opened;
    values.columns.clear();
    for (int i = 0; i < m_columns.Count(); ++i)
      values.columns.push_back({Narrow(m_columns.Text(i)), m_columns.IsChecked(i), m_columns.Value(i)});
    // -1 when nothing is selected, which the rules treat as unmovable.
    values.selected = m_columns.Selection();
    values.sortChoice =
        static_cast<int>(SendDlgItemMessageW(Handle(), IDC_ENVOPT_SORT_COLUMN, CB_GETCURSEL, 0, 0));
    values.ascending = IsItemChecked(IDC_ENVOPT_ASCENDING);
    values.onTop = IsItemChecked(IDC_ENVOPT_ON_TOP);
    values.showPane = IsItemChecked(IDC_ENVOPT_SHOW_PANE);
    values.onlyNew = IsItemChecked(IDC_ENVOPT_ONLY_NEW);
    return values;
  }

  void FollowSelection() {
    // Rebuilt from the controls, so the buttons follow the list as it is now.
    const CEnvelopeOptionsValues values = Shown();
    const bool up = CanMoveColumnUp(values), down = CanMoveColumnDown(values);
    // A button that loses its use while it has the focus hands it to the list.
    HWND focus = GetFocus();
    // Checked before EnableItem, so focus leaves the button while it is still enabled and never
    // stays on a disabled one.
    if ((!up && focus == Item(IDC_ENVOPT_UP)) || (!down && focus == Item(IDC_ENVOPT_DOWN)))
      FocusItem(IDC_ENVOPT_COLUMNS);
    EnableItem(IDC_ENVOPT_UP, up);
    EnableItem(IDC_ENVOPT_DOWN, down);
  }

  void Move(bool up) {
    CEnvelopeOptionsValues values = Shown();
    // from is taken before the move because MoveColumnUp and MoveColumnDown rewrite
    // values.selected.
    const int from = values.selected;
    const int to = up ? MoveColumnUp(values) : MoveColumnDown(values);
    // -1 means no move, and the list is left untouched.
    if (to < 0) return;
    const CEnvelopeColumnEntry& entry = values.columns[static_cast<std::size_t>(to)];
    // The list is changed by deleting and reinserting. For example, with selected 2 moving up, to
    // is 1: entry 2 is removed and reinserted at 1 with its caption, check and value.
    m_columns.Delete(from);
    const int at = m_columns.Insert(to, Widen(entry.caption));
    m_columns.SetChecked(at, entry.checked);
    m_columns.SetValue(at, entry.column);
    // The reinserted item is selected, then FollowSelection sets Up and Down for its new place.
    m_columns.SetSelection(at);
    FollowSelection();
  }

  // The choice goes into the record at once, so it outlives Cancel.
  void ChooseEnvelopeFont() {
    LOGFONTW logFont{};
    // A height of 0 marks no stored font, so the chooser starts on the stock system font instead.
    if (m_settings.envelopeFont.height == 0)
      GetObjectW(GetStockObject(SYSTEM_FONT), sizeof logFont, &logFont);
    else
      logFont = ToLogFont(m_settings.envelopeFont);
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = Handle();
    choose.lpLogFont = &logFont;
    // CF_INITTOLOGFONTSTRUCT makes the chooser open on logFont.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // Only an accepted chooser writes back; cancelling it leaves the record's font as it was.
    if (ChooseFontW(&choose)) StoreLogFont(logFont, m_settings.envelopeFont);
  }

  CDefaultNotification& m_settings;
  CEnvelopeOptionsValues m_opened;
  CCheckList m_columns;
};

}  // namespace

// The dialog lives only for this call, and settings is edited in place.
bool RunEnvelopeOptions(HINSTANCE module, HWND owner, CDefaultNotification& settings) {
  CEnvelopeOptionsDialog dialog(settings);
  return dialog.Run(module, owner);
}

}  // namespace tw
