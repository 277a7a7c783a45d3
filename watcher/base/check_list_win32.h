// A list box whose entries each carry a check box of their own and a 32-bit value. The list box
// is a dialog's owner-drawn list box with strings; the dialog forwards WM_DRAWITEM to Draw.
// Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw {

class CCheckList {
 public:
  // Told the entry whose box the user clicked, after the box changed.
  using ClickHandler = std::function<void(int entry)>;

  CCheckList() = default;
  CCheckList(const CCheckList&) = delete;
  CCheckList& operator=(const CCheckList&) = delete;
  ~CCheckList() { Destroy(); }

  // Takes over the dialog's list box listId. False when there is no such list box or it is not
  // owner-drawn with strings.
  bool Create(HWND dialog, int listId, ClickHandler onClick = {});
  // Lets the list box go; the entries stay with it until it is destroyed.
  void Destroy();

  HWND List() const { return m_list; }
  int Count() const { return static_cast<int>(m_values.size()); }

  // The entry's position, -1 when it could not be made (nothing is left of it then). A new
  // entry is unchecked and holds the value -1.
  int Add(const std::wstring& text);
  int Insert(int position, const std::wstring& text);
  bool Delete(int entry);
  void DeleteAll();

  bool IsChecked(int entry) const;
  void SetChecked(int entry, bool checked);
  std::int32_t Value(int entry) const;  // -1 for no such entry
  void SetValue(int entry, std::int32_t value);
  std::wstring Text(int entry) const;

  // The selected entry of a single-selection list, the caret entry of a multiple one; -1 none.
  int Selection() const;
  // Selects the entry alone in a single-selection list, adds it to the selection otherwise.
  void SetSelection(int entry);
  bool IsSelected(int entry) const;

  void Draw(const DRAWITEMSTRUCT& item) const;

  // The check box of the entry, nullptr for none.
  HWND Box(int entry) const;

 private:
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR self);
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR self);
  // Gives the list box's new entry its box and value; -1, with the entry removed, on failure.
  int Adopt(int entry);
  int EntryOfBox(HWND box) const;
  // Puts every box on its entry's rectangle, hiding those of entries out of view.
  void PlaceBoxes();
  // The click on a box of a selected entry gives every other selected entry the state it takes.
  void SpreadClick(HWND box);

  HWND m_list = nullptr;
  int m_listId = 0;
  bool m_multiple = false;
  int m_top = -1;  // the first entry in view when the boxes were last placed
  std::vector<std::int32_t> m_values;
  ClickHandler m_onClick;
};

}  // namespace tw
