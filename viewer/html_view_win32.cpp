#include "html_view_win32.h"

#include <richedit.h>

#include <cctype>
#include <cstdlib>

#include "utf.h"

namespace tw::viewer {

namespace {

std::string LowerTagName(const std::string& html, std::size_t start, std::size_t& end) {
  std::string name;
  end = start;
  while (end < html.size() && (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '!'))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[end++])));
  return name;
}

// The end of the tag that starts at html[lt] ('<'), past its '>'; quoted attribute values may hold '>'.
std::size_t TagEnd(const std::string& html, std::size_t lt) {
  char quote = 0;
  for (std::size_t i = lt + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

bool EndsLine(const std::string& name) {
  static const char* const kBlocks[] = {"br",  "p",  "div", "tr", "li", "h1",    "h2",
                                        "h3",  "h4", "h5",  "h6", "hr", "table", "blockquote",
                                        "pre", "ul", "ol",  "dt", "dd"};
  for (const char* block : kBlocks)
    if (name == block) return true;
  return false;
}

// Decodes the entity at html[amp] ('&'); false leaves the ampersand as written.
bool DecodeEntity(const std::string& html, std::size_t amp, std::string& out, std::size_t& next) {
  const std::size_t semicolon = html.find(';', amp);
  if (semicolon == std::string::npos || semicolon - amp > 10) return false;
  const std::string name = html.substr(amp + 1, semicolon - amp - 1);
  char32_t code = 0;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (char c : digits)
      if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
        return false;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    code = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
               ? 0xFFFD
               : static_cast<char32_t>(value);
  } else if (name == "lt") {
    code = '<';
  } else if (name == "gt") {
    code = '>';
  } else if (name == "amp") {
    code = '&';
  } else if (name == "quot") {
    code = '"';
  } else if (name == "apos") {
    code = '\'';
  } else if (name == "nbsp") {
    code = 0xA0;
  } else {
    return false;
  }
  AppendUtf8(out, code);
  next = semicolon + 1;
  return true;
}

}  // namespace

std::string ReadableText(const std::string& html) {
  std::string out;
  bool pendingSpace = false;
  const auto newLine = [&] {
    out += '\n';
    pendingSpace = false;
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (html.compare(i, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", i + 4);
      i = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    if (c == '<') {
      std::size_t nameEnd = 0;
      const bool closing = i + 1 < html.size() && html[i + 1] == '/';
      const std::string name = LowerTagName(html, i + (closing ? 2 : 1), nameEnd);
      if (name.empty() && !closing) {
        // Not a tag: a lone "<" in text.
        pendingSpace = pendingSpace && !out.empty();
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
        ++i;
        continue;
      }
      i = TagEnd(html, i);
      if (!closing && (name == "script" || name == "style" || name == "head" || name == "title")) {
        // Their content is not text a reader sees.
        std::size_t close = i;
        for (;;) {
          close = html.find("</", close);
          if (close == std::string::npos) break;
          std::size_t end = 0;
          if (LowerTagName(html, close + 2, end) == name) break;
          close += 2;
        }
        i = close == std::string::npos ? html.size() : TagEnd(html, close);
        continue;
      }
      if (EndsLine(name)) newLine();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      pendingSpace = true;
      ++i;
      continue;
    }
    if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
    pendingSpace = false;
    std::size_t next = i + 1;
    if (c == '&' && DecodeEntity(html, i, out, next)) {
      i = next;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

CHtmlView::~CHtmlView() {
  // The frame usually took its children with it already.
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  if (m_richEditLibrary) FreeLibrary(m_richEditLibrary);
}

bool CHtmlView::Create(HWND parent, int id) {
  const wchar_t* className = MSFTEDIT_CLASS;
  m_richEditLibrary = LoadLibraryW(L"Msftedit.dll");
  if (!m_richEditLibrary) {
    m_richEditLibrary = LoadLibraryW(L"Riched20.dll");
    className = RICHEDIT_CLASSW;
  }
  if (!m_richEditLibrary) return false;
  m_hwnd = CreateWindowExW(
      WS_EX_CLIENTEDGE, className, L"",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL, 0, 0,
      0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (!m_hwnd) return false;
  SendMessageW(m_hwnd, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
  // A long message must show whole; the default limit is 32K characters.
  SendMessageW(m_hwnd, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  return true;
}

void CHtmlView::Show(const std::wstring&, const std::string& shownText, const std::string& fontSize) {
  if (!m_hwnd) return;
  std::wstring text;
  for (wchar_t c : Widen(ReadableText(shownText))) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  SetWindowTextW(m_hwnd, text.c_str());
  // The HTML sizes 2 ... 6 in points as browsers show them; "+0" is the browser's default, 3.
  static const int kPoints[] = {10, 12, 14, 18, 24};
  const int size = (fontSize.size() == 1 && fontSize[0] >= '2' && fontSize[0] <= '6') ? fontSize[0] - '2' : 1;
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_SIZE | CFM_FACE | CFM_BOLD;
  format.yHeight = kPoints[size] * 20;
  lstrcpynW(format.szFaceName, L"Arial", LF_FACESIZE);
  SendMessageW(m_hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  SendMessageW(m_hwnd, EM_SETSEL, 0, 0);
  SendMessageW(m_hwnd, EM_SCROLLCARET, 0, 0);
}

void CHtmlView::Copy() {
  if (m_hwnd) SendMessageW(m_hwnd, WM_COPY, 0, 0);
}

void CHtmlView::SelectAll() {
  if (m_hwnd) SendMessageW(m_hwnd, EM_SETSEL, 0, -1);
}

bool CHtmlView::Print() {
  return false;
}

}  // namespace tw::viewer
