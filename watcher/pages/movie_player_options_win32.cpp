/*
 * Runs a modal dialog that shows a CMoviePlayerOptions and stores the user's changes into it.
 * OnInit turns the options into plain values with OpenMoviePlayerOptions and sets the two lists,
 * two check boxes and the speed slider from them. OK reads the controls back into values and lets
 * AcceptMoviePlayerOptions write them into the referenced options. Cancel ends the dialog without
 * writing.
 */
#include "movie_player_options_win32.h"

#include "global_settings.h"
#include "movie_player_options.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Entries are added in array order, so a list position is the stored index that chooses it.
void FillList(HWND list, const char* const* entries, std::size_t count, int chosen) {
  for (std::size_t i = 0; i < count; ++i)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(entries[i]).c_str()));
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// Gives CB_ERR (−1) when nothing is selected, which AcceptMoviePlayerOptions takes as keeping the
// stored index.
int ChosenEntry(HWND list) {
  return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
}

}  // namespace

CMoviePlayerOptionsDialog::CMoviePlayerOptionsDialog(CMoviePlayerOptions& options)
    : CDialogBase(HELP_TOPIC_MOVIE_PLAYER_OPTIONS), m_options(options) {}

bool CMoviePlayerOptionsDialog::Run(HINSTANCE module, HWND owner) {
  return RunModal(module, IDD_PROPERTIES_MOVIE_PLAYER, owner) == IDOK;
}

BOOL CMoviePlayerOptionsDialog::OnInit() {
  const CMoviePlayerValues v = OpenMoviePlayerOptions(m_options);
  FillList(Item(IDC_MOVIE_PLAYER_SIZE), kMoviePlayerWindowSizes, std::size(kMoviePlayerWindowSizes), v.size);
  FillList(Item(IDC_MOVIE_PLAYER_ACTION), kMoviePlayerAcknowledgeActions,
           std::size(kMoviePlayerAcknowledgeActions), v.action);
  SetItemChecked(IDC_MOVIE_PLAYER_BLANK, v.blankScreen);
  SetItemChecked(IDC_MOVIE_PLAYER_ON_TOP, v.onTop);
  HWND slider = Item(IDC_MOVIE_PLAYER_SPEED);
  // The range is set without a redraw; the TBM_SETPOS below redraws with the position in place.
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, kMovieSpeedMaxPosition));
  for (int tick : kMovieSpeedTicks) SendMessageW(slider, TBM_SETTIC, 0, tick);
  SendMessageW(slider, TBM_SETPOS, TRUE, v.speedPosition);
  return TRUE;
}

bool CMoviePlayerOptionsDialog::OnCommand(int id, int, HWND) {
  switch (id) {
    case IDOK: {
      CMoviePlayerValues v;
      v.size = ChosenEntry(Item(IDC_MOVIE_PLAYER_SIZE));
      v.action = ChosenEntry(Item(IDC_MOVIE_PLAYER_ACTION));
      v.blankScreen = IsItemChecked(IDC_MOVIE_PLAYER_BLANK);
      v.onTop = IsItemChecked(IDC_MOVIE_PLAYER_ON_TOP);
      // The slider's raw position is kept; AcceptMoviePlayerOptions turns it into a speed.
      v.speedPosition =
          static_cast<int>(SendDlgItemMessageW(Handle(), IDC_MOVIE_PLAYER_SPEED, TBM_GETPOS, 0, 0));
      AcceptMoviePlayerOptions(v, m_options);
      End(IDOK);
      return true;
    }
    case IDCANCEL: End(IDCANCEL); return true;
    default: return false;
  }
}

}  // namespace tw
