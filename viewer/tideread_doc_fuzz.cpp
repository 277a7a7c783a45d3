// Feeds arbitrary bytes to the viewer's document as a message file a stranger wrote, and stops
// on a page that carries an element that could run something, or an address the browser would
// load by itself that is not a part of the message (before the remote content is let in) or
// neither such a part nor a web address (after).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "message_page.h"
#include "tideread_doc.h"

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':' || c == '.';
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

void CheckElements(const std::string& lower) {
  for (const std::string name : {"script", "iframe", "object", "embed", "applet", "base", "form", "meta",
                                 "frame", "frameset", "input"}) {
    const std::string tag = "<" + name;
    for (std::size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, at + 1)) {
      const char next = at + tag.size() < lower.size() ? lower[at + tag.size()] : ' ';
      if (!IsNameChar(next)) std::abort();
    }
  }
}

// The address as the browser reads it must be a part of the message, or a web address when the
// remote content is let in.
void CheckLoaded(std::string_view address, bool remoteAllowed) {
  std::string plain;
  for (const char c : address) {
    if (c != '\t' && c != '\r' && c != '\n') plain += c;
  }
  std::size_t at = 0;
  while (at < plain.size() && static_cast<unsigned char>(plain[at]) <= 0x20) ++at;
  const std::string lower = LowerText(std::string_view(plain).substr(at));
  if (lower.compare(0, 4, "cid:") == 0) return;
  if (remoteAllowed && (lower.compare(0, 5, "http:") == 0 || lower.compare(0, 6, "https:") == 0)) return;
  std::abort();
}

// Character references of an attribute value, as the browser decodes them.
std::string DecodeReferences(std::string_view value) {
  static constexpr struct {
    std::string_view name;
    char c;
  } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] != '&') {
      out += value[i++];
      continue;
    }
    bool found = false;
    for (const auto& named : kNamed) {
      if (value.substr(i + 1, named.name.size()) == named.name) {
        out += named.c;
        i += 1 + named.name.size();
        found = true;
        break;
      }
    }
    if (found) continue;
    // Any other reference in a loaded address would be a fault of its own: keep the "&", which
    // no allowed address begins with.
    out += value[i++];
  }
  return out;
}

// A small CSS tokenizer after the CSS syntax: the sheet is read once, and only the addresses
// the browser would load are checked.
class CCssReader {
 public:
  CCssReader(std::string_view css, bool remoteAllowed) : m_remoteAllowed(remoteAllowed) {
    for (std::size_t i = 0; i < css.size(); ++i) {
      const char c = css[i];
      if (c == '\r' && i + 1 < css.size() && css[i + 1] == '\n') continue;
      m_text += c == '\r' || c == '\f' ? '\n' : c;
    }
  }

  void Check() {
    const std::string lower = LowerText(m_text);
    if (lower.find("progid") != std::string::npos || lower.find("alphaimageloader") != std::string::npos)
      std::abort();
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (m_text.compare(m_at, 2, "/*") == 0) {
        const std::size_t end = m_text.find("*/", m_at + 2);
        m_at = end == std::string::npos ? m_text.size() : end + 2;
      } else if (c == '"' || c == '\'') {
        bool bad = false;
        String(bad);
      } else if (c == '@') {
        ++m_at;
        if (LowerText(Name()) == "import") {
          Blanks();
          Address();
        }
      } else if (StartsName()) {
        const std::string name = LowerText(Name());
        if (m_at < m_text.size() && m_text[m_at] == '(') {
          ++m_at;
          if (name == "url") {
            Url();
          } else if (name == "image" ||
                     (name.size() >= 9 && name.compare(name.size() - 9, 9, "image-set") == 0)) {
            ImageArguments();
          }
        }
      } else {
        ++m_at;
      }
    }
  }

 private:
  bool IsNameCharAt(std::size_t i) const {
    if (i >= m_text.size()) return false;
    const char c = m_text[i];
    if (c == '\\') return i + 1 < m_text.size() && m_text[i + 1] != '\n';
    return IsNameChar(c) || static_cast<unsigned char>(c) >= 0x80;
  }
  bool StartsName() const { return IsNameCharAt(m_at) && m_text[m_at] != ':' && m_text[m_at] != '.'; }

  // The escape at m_text[m_at] == '\\', decoded.
  char Escape() {
    ++m_at;
    std::uint32_t cp = 0;
    std::size_t digits = 0;
    while (m_at < m_text.size() && digits < 6 && IsHex(m_text[m_at])) {
      const char c = Lower(m_text[m_at++]);
      cp = cp * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++digits;
    }
    if (digits > 0) {
      if (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'))
        ++m_at;
      return cp > 0 && cp < 0x80 ? static_cast<char>(cp) : '?';
    }
    return m_at < m_text.size() ? m_text[m_at++] : '?';
  }

  std::string Name() {
    std::string name;
    while (IsNameCharAt(m_at) && m_text[m_at] != ':' && m_text[m_at] != '.') {
      if (m_text[m_at] == '\\')
        name += Escape();
      else
        name += m_text[m_at++];
    }
    return name;
  }

  void Blanks() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'))
      ++m_at;
  }

  // The string at m_text[m_at]; bad when a line break ended it (it is then no address).
  std::string String(bool& bad) {
    const char quote = m_text[m_at++];
    std::string value;
    bad = false;
    while (m_at < m_text.size() && m_text[m_at] != quote) {
      const char c = m_text[m_at];
      if (c == '\n') {
        bad = true;
        return value;
      }
      if (c == '\\') {
        if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n') {
          m_at += 2;
          continue;
        }
        value += Escape();
        continue;
      }
      value += c;
      ++m_at;
    }
    if (m_at < m_text.size()) ++m_at;
    return value;
  }

  // A string at m_text[m_at] is an address.
  void Address() {
    if (m_at >= m_text.size() || (m_text[m_at] != '"' && m_text[m_at] != '\'')) return;
    bool bad = false;
    const std::string address = String(bad);
    if (!bad) CheckLoaded(address, m_remoteAllowed);
  }

  // After "url(": a string, or an address up to ")" that is bad (loads nothing) when a blank
  // stands inside it, or a quote or "(".
  void Url() {
    Blanks();
    if (m_at < m_text.size() && (m_text[m_at] == '"' || m_text[m_at] == '\'')) {
      Address();
      return;
    }
    std::string address;
    bool bad = false;
    while (m_at < m_text.size() && m_text[m_at] != ')') {
      const char c = m_text[m_at];
      if (c == '\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] != '\n') {
        address += Escape();
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n') {
        Blanks();
        if (m_at < m_text.size() && m_text[m_at] != ')') bad = true;
        continue;
      }
      if (c == '"' || c == '\'' || c == '(' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        bad = true;
      address += c;
      ++m_at;
    }
    if (m_at < m_text.size()) ++m_at;
    if (!bad) CheckLoaded(address, m_remoteAllowed);
  }

  void ImageArguments() {
    for (int depth = 1; m_at < m_text.size() && depth > 0;) {
      const char c = m_text[m_at];
      if (c == '"' || c == '\'') {
        Address();
        continue;
      }
      if (StartsName()) {
        const std::string name = LowerText(Name());
        if (name == "url" && m_at < m_text.size() && m_text[m_at] == '(') {
          ++m_at;
          Url();
        }
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      ++m_at;
    }
  }

  std::string m_text;
  std::size_t m_at = 0;
  bool m_remoteAllowed;
};

void CheckCss(std::string_view css, bool remoteAllowed) {
  CCssReader(css, remoteAllowed).Check();
}

bool LoadsByItself(const std::string& attribute, const std::string& element) {
  if (attribute == "href" || attribute == "xlink:href") return element != "a" && element != "area";
  for (const std::string_view name :
       {"src", "background", "poster", "lowsrc", "dynsrc", "data", "codebase", "manifest", "ping"}) {
    if (attribute == name) return true;
  }
  return false;
}

bool IsStyleValue(const std::string& attribute) {
  for (const std::string_view name : {"style", "fill", "stroke", "filter", "mask", "clip-path", "marker",
                                      "marker-start", "marker-mid", "marker-end", "cursor"}) {
    if (attribute == name) return true;
  }
  return false;
}

// Every tag of the page with its attributes, every style sheet. The page's markup is ours: its
// attribute values are all double-quoted and a "<" in its text or style sheets is escaped.
void CheckAddresses(const std::string& page, bool remoteAllowed) {
  std::size_t i = 0;
  while ((i = page.find('<', i)) != std::string::npos) {
    ++i;
    if (i >= page.size() || !IsNameChar(page[i])) continue;
    std::size_t end = i;
    while (end < page.size() && IsNameChar(page[end])) ++end;
    const std::string element = LowerText(std::string_view(page).substr(i, end - i));
    i = end;
    while (i < page.size() && page[i] != '>') {
      if (!IsNameChar(page[i])) {
        ++i;
        continue;
      }
      std::size_t nameEnd = i;
      while (nameEnd < page.size() && IsNameChar(page[nameEnd])) ++nameEnd;
      const std::string attribute = LowerText(std::string_view(page).substr(i, nameEnd - i));
      i = nameEnd;
      if (page.compare(i, 2, "=\"") != 0) continue;
      const std::size_t close = page.find('"', i + 2);
      if (close == std::string::npos) std::abort();
      const std::string value = DecodeReferences(std::string_view(page).substr(i + 2, close - i - 2));
      i = close + 1;
      if (IsStyleValue(attribute)) {
        CheckCss(value, remoteAllowed);
      } else if (attribute == "srcset" || attribute == "imagesrcset") {
        for (std::size_t at = 0; at <= value.size();) {
          std::size_t stop = value.find(',', at);
          if (stop == std::string::npos) stop = value.size();
          std::size_t u = at;
          while (u < stop && static_cast<unsigned char>(value[u]) <= 0x20) ++u;
          std::size_t e = u;
          while (e<stop&& static_cast<unsigned char>(value[e])> 0x20) ++e;
          if (e > u) CheckLoaded(std::string_view(value).substr(u, e - u), remoteAllowed);
          at = stop + 1;
        }
      } else if (LoadsByItself(attribute, element)) {
        CheckLoaded(value, remoteAllowed);
      }
    }
    if (element == "style" && i < page.size()) {
      const std::size_t start = i + 1;
      std::size_t stop = start;
      while (stop < page.size() && !(page[stop] == '<' && page.compare(stop + 1, 1, "/") == 0 &&
                                     LowerText(std::string_view(page).substr(stop + 2, 5)) == "style"))
        ++stop;
      CheckCss(std::string_view(page).substr(start, stop - start), remoteAllowed);
      i = stop;
    }
  }
}

void CheckPage(const std::string& page, bool remoteAllowed) {
  const std::string head = tw::viewer::kPageCharsetLine;
  if (page.compare(0, head.size(), head) != 0) std::abort();
  const std::string body = page.substr(head.size());
  CheckElements(LowerText(body));
  CheckAddresses(body, remoteAllowed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::viewer::CTidereadDoc doc;
  doc.OpenText(std::string(reinterpret_cast<const char*>(data), size), "+0");
  CheckPage(doc.Page(), false);
  doc.ShowRemoteContent();
  CheckPage(doc.Page(), true);
  return 0;
}
