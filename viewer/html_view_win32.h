// The page view: the system's web browser control in a small OLE container of our own, with
// scripts, ActiveX, Java and downloads off and clicked links handed to the shell; a read-only
// rich edit of the shown text where no browser control can be made.
#pragma once

#include <windows.h>

#include <string>

namespace tw::viewer {

// What a reader sees of an HTML text without a browser: tags left out (scripts and style sheets
// with their content), line breaks where block tags end a line, runs of white space as one
// space, the common entities and numeric character references decoded. UTF-8 in and out, lines
// ended by "\n".
std::string ReadableText(const std::string& html);

class CHtmlView {
 public:
  CHtmlView() = default;
  ~CHtmlView();
  CHtmlView(const CHtmlView&) = delete;
  CHtmlView& operator=(const CHtmlView&) = delete;

  // The view as a child of parent with the control id; false when not even the rich edit could
  // be made.
  bool Create(HWND parent, int id);
  HWND Handle() const { return m_hwnd; }

  // Displays a page the document wrote: its file, and its shown text (the body that went into
  // the page, HTML) for the fallback, in the page's font size ("+0", "2" ... "6").
  void Show(const std::wstring& pagePath, const std::string& shownText, const std::string& fontSize);

  void Copy();
  void SelectAll();
  // Prints the page; false when this view cannot print (the caller tells the user).
  bool Print();

 private:
  HWND m_hwnd = nullptr;
  HMODULE m_richEditLibrary = nullptr;
};

}  // namespace tw::viewer
