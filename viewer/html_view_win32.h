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

class CBrowserSite;

class CHtmlView {
 public:
  CHtmlView();
  ~CHtmlView();
  CHtmlView(const CHtmlView&) = delete;
  CHtmlView& operator=(const CHtmlView&) = delete;

  // The view as a child of parent with the control id: the browser control where the system can
  // make one that renders HTML, otherwise the rich edit; false when neither could be made.
  bool Create(HWND parent, int id);
  HWND Handle() const { return m_hwnd; }
  // Whether the page shows in the browser control (rather than as text in the rich edit).
  bool IsBrowser() const;
  // The text the fallback shows; empty with the browser control.
  std::wstring FallbackText() const;

  // Displays a page the document wrote: its file, and its shown text (the body that went into
  // the page, HTML) for the fallback, in the page's font size ("+0", "2" ... "6"). Remote
  // content (images, sounds, videos) loads only when allowRemote.
  void Show(const std::wstring& pagePath, const std::string& shownText, const std::string& fontSize,
            bool allowRemote);

  void Copy();
  void SelectAll();
  // Prints the page; false when this view cannot print (the caller tells the user).
  bool Print();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool CreateBrowser();
  bool CreateRichEdit();
  void Resize();

  HWND m_hwnd = nullptr;
  HWND m_richEdit = nullptr;
  HMODULE m_richEditLibrary = nullptr;
  CBrowserSite* m_site = nullptr;
};

}  // namespace tw::viewer
