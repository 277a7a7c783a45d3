#include "message_page.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::viewer {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text, at, word)) return at;
  }
  return std::string_view::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b);
}

bool IsAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c) {
  return IsAsciiAlpha(c) || (c >= '0' && c <= '9');
}

// Browsers skip blanks and control characters around an address and inside its scheme.
bool IsSpaceOrControl(char c) {
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

// ----- Plain text -----

// The prefixes the plain-text page links, in the order they are tried at one place.
constexpr std::string_view kLinkPrefixes[] = {"http://",   "file://",   "mailto:", "ftp://",
                                              "https://",  "gopher://", "nntp://", "prospero://",
                                              "telnet://", "news://",   "wais://", "\\\\"};

bool EndsAddress(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '"' || c == '\'' ||
         c == '<' || c == '>';
}

// ----- HTML -----

// A URL as a browser reads it: the scheme (lower case, empty for a relative address), whether
// it reaches the network, and whether it is safe to keep at all.
struct CUrlKind {
  std::string scheme;
  bool network = false;
  bool readable = true;
};

CUrlKind ClassifyUrl(std::string_view url) {
  CUrlKind kind;
  std::size_t at = 0;
  while (at < url.size() && IsSpaceOrControl(url[at])) ++at;
  const std::string_view rest = url.substr(at);
  // "//host/x" takes the page's scheme; "\\host\x" is a network share: both load from elsewhere.
  if (rest.size() >= 2 && (rest[0] == '/' || rest[0] == '\\') && (rest[1] == '/' || rest[1] == '\\')) {
    kind.network = true;
    return kind;
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == ':') {
      kind.scheme.assign(rest.substr(0, i));
      for (char& s : kind.scheme) s = Lower(s);
      kind.network = kind.scheme == "http" || kind.scheme == "https";
      return kind;
    }
    if (c == '/' || c == '?' || c == '#') return kind;
    // A character that some browser drops or decodes inside a scheme: no scheme can be trusted.
    if (c == '&' || c == '%' || c == '\\' || IsSpaceOrControl(c) || static_cast<unsigned char>(c) >= 0x80) {
      kind.readable = false;
      return kind;
    }
  }
  return kind;
}

bool SchemeAllowed(const CUrlKind& kind) {
  if (!kind.readable) return false;
  const std::string& s = kind.scheme;
  return s.empty() || s == "http" || s == "https" || s == "mailto" || s == "news" || s == "cid";
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Character references in an attribute value, as far as they matter to an address: numeric ones
// and the named ones that make the punctuation of a scheme or a path. Others stay as written (an
// "&" left in a scheme makes it unreadable).
std::string DecodeReferences(std::string_view value) {
  static constexpr struct {
    std::string_view name;
    char c;
  } kNamed[] = {{"amp", '&'},    {"lt", '<'},     {"gt", '>'},    {"quot", '"'}, {"apos", '\''},
                {"colon", ':'},  {"sol", '/'},    {"bsol", '\\'}, {"tab", '\t'}, {"newline", '\n'},
                {"period", '.'}, {"lpar", '('},   {"rpar", ')'},  {"num", '#'},  {"quest", '?'},
                {"excl", '!'},   {"percnt", '%'}, {"commat", '@'}};
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '&') {
      out += value[i++];
      continue;
    }
    std::size_t j = i + 1;
    if (j < value.size() && value[j] == '#') {
      ++j;
      const bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
      if (hex) ++j;
      std::uint32_t cp = 0;
      const std::size_t digits = j;
      while (j < value.size()) {
        const char c = value[j];
        int d = -1;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f')
          d = Lower(c) - 'a' + 10;
        if (d < 0) break;
        if (cp <= 0x10FFFF) cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++j;
      }
      if (j == digits) {
        out += value[i++];
        continue;
      }
      if (j < value.size() && value[j] == ';') ++j;
      AppendUtf8(out, cp);
      i = j;
      continue;
    }
    bool found = false;
    for (const auto& named : kNamed) {
      if (StartsWithNoCase(value, j, named.name)) {
        std::size_t end = j + named.name.size();
        if (end < value.size() && value[end] == ';') ++end;
        out += named.c;
        i = end;
        found = true;
        break;
      }
    }
    if (!found) out += value[i++];
  }
  return out;
}

std::string QuoteAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

// Style sheet text with everything that could run or load from the network taken out. Escapes
// of letters and comments are undone first, so that no keyword hides behind them; the text is
// empty when it asks for script or behaviours.
std::string SafeCss(std::string_view css, bool allowRemote, bool& remoteFound) {
  std::string plain;
  plain.reserve(css.size());
  for (std::size_t i = 0; i < css.size();) {
    if (css.substr(i, 2) == "/*") {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 2;
      continue;
    }
    if (css[i] == '\\' && i + 1 < css.size()) {
      std::size_t j = i + 1;
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      while (j < css.size() && digits < 6) {
        const char c = Lower(css[j]);
        int d = -1;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        if (d < 0) break;
        cp = cp * 16 + static_cast<std::uint32_t>(d);
        ++j;
        ++digits;
      }
      char shown = 0;
      if (digits > 0) {
        if (cp < 0x80) shown = static_cast<char>(cp);
        if (j < css.size() && (css[j] == ' ' || css[j] == '\t' || css[j] == '\n')) ++j;
      } else {
        shown = css[j];
        ++j;
      }
      // Only letters and the punctuation of keywords and addresses are undone; other escapes
      // (the names of fonts in other scripts) stay as written.
      if (IsAsciiAlnum(shown) || shown == ':' || shown == '(' || shown == '/' || shown == '-' ||
          shown == '@') {
        plain += shown;
        i = j;
        continue;
      }
      plain.append(css.substr(i, j - i));
      i = j;
      continue;
    }
    plain += css[i++];
  }
  for (const std::string_view word : {"expression", "behavior", "binding", "javascript:", "vbscript:"}) {
    if (FindNoCase(plain, word, 0) != std::string_view::npos) return std::string();
  }
  std::string out;
  out.reserve(plain.size());
  std::size_t at = 0;
  while (at < plain.size()) {
    const std::size_t url = FindNoCase(plain, "url(", at);
    const std::size_t import = FindNoCase(plain, "@import", at);
    const std::size_t next = url < import ? url : import;
    if (next == std::string_view::npos) break;
    out.append(plain, at, next - at);
    std::size_t arg = next + (next == url ? 4 : 7);
    while (arg < plain.size() && IsSpaceOrControl(plain[arg])) ++arg;
    std::size_t end = arg;
    std::string target;
    if (arg < plain.size() && (plain[arg] == '"' || plain[arg] == '\'')) {
      const std::size_t close = plain.find(plain[arg], arg + 1);
      end = close == std::string::npos ? plain.size() : close + 1;
      target = plain.substr(arg + 1, (close == std::string::npos ? plain.size() : close) - arg - 1);
    } else if (next == url) {
      const std::size_t close = plain.find(')', arg);
      end = close == std::string::npos ? plain.size() : close;
      target = plain.substr(arg, end - arg);
    }
    if (next == url) {
      const std::size_t close = plain.find(')', end);
      end = close == std::string::npos ? plain.size() : close + 1;
    } else if (target.empty()) {
      // "@import" followed by url(...) is judged by its url.
      out += "@import ";
      at = arg;
      continue;
    }
    const CUrlKind kind = ClassifyUrl(target);
    bool keep = SchemeAllowed(kind);
    if (keep && kind.network && !allowRemote) {
      remoteFound = true;
      keep = false;
    }
    if (keep) {
      out.append(plain, next, end - next);
    } else {
      out += next == url ? "none" : "@import \"\"";
    }
    at = end;
  }
  if (at < plain.size()) out.append(plain, at, std::string::npos);
  return out;
}

enum class EElement { kKeep, kDropTag, kDropWithContent };

EElement ElementRule(const std::string& name) {
  static constexpr std::string_view kWithContent[] = {"script",   "object", "applet",  "iframe",
                                                      "frameset", "xml",    "noembed", "template"};
  static constexpr std::string_view kTagOnly[] = {
      "embed", "frame", "form",    "input",  "button", "select",   "option", "optgroup", "textarea", "base",
      "meta",  "param", "isindex", "keygen", "import", "datalist", "output", "portal",   "noscript"};
  for (const auto n : kWithContent) {
    if (name == n) return EElement::kDropWithContent;
  }
  for (const auto n : kTagOnly) {
    if (name == n) return EElement::kDropTag;
  }
  return EElement::kKeep;
}

// Attributes whose value is an address the browser loads by itself (as opposed to one it goes to
// only when clicked).
bool LoadsAddress(const std::string& attribute, const std::string& element) {
  if (attribute == "href" || attribute == "xlink:href") {
    return element != "a" && element != "area" && element != "link";
  }
  return attribute == "src" || attribute == "background" || attribute == "poster" || attribute == "lowsrc" ||
         attribute == "dynsrc" || attribute == "data" || attribute == "codebase" || attribute == "srcset" ||
         attribute == "imagesrcset";
}

bool HoldsAddress(const std::string& attribute) {
  return attribute == "href" || attribute == "xlink:href" || attribute == "action" ||
         attribute == "formaction" || attribute == "cite" || attribute == "longdesc" ||
         attribute == "usemap" || attribute == "profile" || attribute == "manifest" ||
         attribute == "classid" || attribute == "ping";
}

bool IsNameChar(char c) {
  return IsAsciiAlnum(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

struct CTag {
  std::string name;  // lower case
  bool end = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // lower-case name, raw value
  bool hasValue = false;
  bool readable = true;  // name made only of name characters
};

// Reads the tag that starts at html[at] == '<' the way HTML5 tokenizes it; returns the position
// after it, or npos when the text ends inside it.
std::size_t ReadTag(std::string_view html, std::size_t at, CTag& tag) {
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '/') {
    tag.end = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < html.size() && !IsSpaceOrControl(html[i]) && html[i] != '/' && html[i] != '>') ++i;
  tag.name.assign(html.substr(nameStart, i - nameStart));
  for (char& c : tag.name) {
    if (!IsNameChar(c)) tag.readable = false;
    c = Lower(c);
  }
  while (true) {
    while (i < html.size() && (IsSpaceOrControl(html[i]) || html[i] == '/')) {
      if (html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>') tag.selfClosing = true;
      ++i;
    }
    if (i >= html.size()) return std::string_view::npos;
    if (html[i] == '>') return i + 1;
    const std::size_t attrStart = i;
    ++i;  // a first "=" belongs to the name
    while (i < html.size() && !IsSpaceOrControl(html[i]) && html[i] != '/' && html[i] != '>' &&
           html[i] != '=')
      ++i;
    std::string name(html.substr(attrStart, i - attrStart));
    for (char& c : name) c = Lower(c);
    std::size_t j = i;
    while (j < html.size() && IsSpaceOrControl(html[j])) ++j;
    std::string value;
    if (j < html.size() && html[j] == '=') {
      ++j;
      while (j < html.size() && IsSpaceOrControl(html[j])) ++j;
      if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
        const std::size_t close = html.find(html[j], j + 1);
        if (close == std::string_view::npos) return std::string_view::npos;
        value.assign(html.substr(j + 1, close - j - 1));
        j = close + 1;
      } else {
        const std::size_t start = j;
        while (j < html.size() && !IsSpaceOrControl(html[j]) && html[j] != '>') ++j;
        value.assign(html.substr(start, j - start));
      }
      i = j;
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
}

bool NameReadable(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

std::string AttributeValue(const CTag& tag, std::string_view name) {
  for (const auto& [n, v] : tag.attributes) {
    if (n == name) return v;
  }
  return std::string();
}

// The tag as it may stand in the page, or empty when it may not.
std::string SafeTag(const CTag& tag, bool allowRemote, bool& remoteFound) {
  if (tag.end) return "</" + tag.name + ">";
  if (tag.name == "link") {
    std::string rel = AttributeValue(tag, "rel");
    for (char& c : rel) c = Lower(c);
    if (rel.find("stylesheet") == std::string::npos) return std::string();
    const CUrlKind kind = ClassifyUrl(DecodeReferences(AttributeValue(tag, "href")));
    if (!SchemeAllowed(kind)) return std::string();
    if (kind.network && !allowRemote) {
      remoteFound = true;
      return std::string();
    }
  }
  std::string out = "<" + tag.name;
  for (const auto& [name, raw] : tag.attributes) {
    if (!NameReadable(name) || StartsWithNoCase(name, 0, "on")) continue;
    std::string value = raw;
    if (name == "style") {
      value = SafeCss(DecodeReferences(raw), allowRemote, remoteFound);
    } else if (name == "srcset" || name == "imagesrcset") {
      value = DecodeReferences(raw);
      bool keep = true;
      std::size_t at = 0;
      while (keep && at < value.size()) {
        std::size_t end = value.find(',', at);
        if (end == std::string::npos) end = value.size();
        std::size_t u = at;
        while (u < end && IsSpaceOrControl(value[u])) ++u;
        std::size_t e = u;
        while (e < end && !IsSpaceOrControl(value[e])) ++e;
        const CUrlKind kind = ClassifyUrl(value.substr(u, e - u));
        if (!SchemeAllowed(kind)) keep = false;
        if (kind.network && !allowRemote) {
          remoteFound = true;
          keep = false;
        }
        at = end + 1;
      }
      if (!keep) continue;
    } else if (LoadsAddress(name, tag.name) || HoldsAddress(name)) {
      value = DecodeReferences(raw);
      const CUrlKind kind = ClassifyUrl(value);
      if (!SchemeAllowed(kind)) continue;
      if (kind.network && LoadsAddress(name, tag.name) && !allowRemote) {
        remoteFound = true;
        continue;
      }
    } else {
      // Kept as written: only a quote could end it early.
      std::string quoted = "\"";
      for (const char c : raw) quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
      out += " " + name + "=" + quoted + "\"";
      continue;
    }
    out += " " + name + "=" + QuoteAttribute(value);
  }
  if (tag.selfClosing) out += " /";
  out += ">";
  return out;
}

}  // namespace

std::string PlainTextToHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      case '\n': out += "<BR />"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          out += "<BR />";
          ++i;
        } else {
          out += c;
        }
        break;
      default: out += c;
    }
  }
  return LinkUrls(out);
}

std::string LinkUrls(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    std::size_t prefix = 0;
    for (const std::string_view p : kLinkPrefixes) {
      if (html.compare(i, p.size(), p) == 0) {
        prefix = p.size();
        break;
      }
    }
    if (prefix == 0) {
      out += html[i++];
      continue;
    }
    std::size_t end = i + prefix;
    while (end < html.size() && !EndsAddress(html[end])) ++end;
    const std::string_view address(html.data() + i, end - i);
    out += "<A href=\"";
    out += address;
    out += "\">";
    out += address;
    out += "</A>";
    i = end;
  }
  return out;
}

std::string PlainTextPage(const std::string& text, const std::string& fontSize) {
  return PlainTextPageOf(PlainTextToHtml(text), fontSize);
}

std::string PlainTextPageOf(const std::string& convertedText, const std::string& fontSize) {
  static constexpr std::string_view kSizes[] = {"+0", "2", "3", "4", "5", "6"};
  std::string_view size = "+0";
  for (const auto s : kSizes) {
    if (fontSize == s) size = s;
  }
  std::string page = kPageCharsetLine;
  page += "<html><body><font size=\"";
  page += size;
  page += "\">\r\n";
  page += convertedText;
  page += "</font></body></html>\r\n";
  return page;
}

std::string SafeHtml(const std::string& html, bool allowRemote, bool& remoteFound) {
  remoteFound = false;
  std::string out;
  out.reserve(html.size());
  std::string skipping;  // the element whose content is being left out
  std::size_t skipDepth = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '\0') {
      ++i;
      continue;
    }
    if (c != '<') {
      if (skipping.empty()) out += c;
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      // Comments go, and with them the conditional ones that some browsers obey.
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const std::size_t end = html.find('>', i);
      const std::size_t next = end == std::string::npos ? html.size() : end + 1;
      if (skipping.empty() && StartsWithNoCase(html, i, "<!doctype") && end != std::string::npos) {
        out.append(html, i, next - i);
      }
      i = next;
      continue;
    }
    const bool tagStart =
        i + 1 < html.size() && (IsAsciiAlpha(html[i + 1]) ||
                                (html[i + 1] == '/' && i + 2 < html.size() && IsAsciiAlpha(html[i + 2])));
    if (!tagStart) {
      if (skipping.empty()) out += "&lt;";
      ++i;
      continue;
    }
    CTag tag;
    const std::size_t next = ReadTag(html, i, tag);
    if (next == std::string::npos) break;  // a tag the text ends inside shows nothing
    i = next;
    if (!skipping.empty()) {
      if (tag.name == skipping) {
        if (!tag.end) {
          ++skipDepth;
        } else if (--skipDepth == 0) {
          skipping.clear();
        }
      }
      continue;
    }
    if (!tag.readable) continue;
    if (tag.name == "script" || tag.name == "style") {
      // Their content is text to the browser up to the end tag, whatever it looks like.
      if (tag.end) continue;
      const std::size_t close = FindNoCase(html, "</" + tag.name, i);
      const std::size_t contentEnd = close == std::string::npos ? html.size() : close;
      if (tag.name == "style") {
        out += "<style>";
        out += SafeCss(std::string_view(html).substr(i, contentEnd - i), allowRemote, remoteFound);
        out += "</style>";
      }
      const std::size_t closeEnd = close == std::string::npos ? html.size() : html.find('>', close);
      i = closeEnd == std::string::npos ? html.size() : closeEnd + 1;
      continue;
    }
    switch (ElementRule(tag.name)) {
      case EElement::kDropWithContent:
        if (!tag.end && !tag.selfClosing) {
          skipping = tag.name;
          skipDepth = 1;
        }
        continue;
      case EElement::kDropTag: continue;
      case EElement::kKeep: break;
    }
    out += SafeTag(tag, allowRemote, remoteFound);
  }
  return out;
}

bool IsOpenableLink(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string_view scheme(url.data(), colon);
  return EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https") || EqualsNoCase(scheme, "mailto") ||
         EqualsNoCase(scheme, "news");
}

}  // namespace tw::viewer
