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

bool StartsLinkPrefix(char c) {
  for (const std::string_view p : kLinkPrefixes) {
    if (p[0] == c) return true;
  }
  return false;
}

bool EndsAddress(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '"' || c == '\'' ||
         c == '<' || c == '>';
}

// Steps 1-5 of the plain-text rules, each piece handed to emit.
template <typename Emit>
void EscapeText(std::string_view text, Emit& emit) {
  std::size_t plain = 0;  // start of the run of characters that stay as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view replacement;
    std::size_t skip = 0;
    switch (text[i]) {
      case '&': replacement = "&amp;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      case '\t': replacement = "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      case '\n': replacement = "<BR />"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          replacement = "<BR />";
          skip = 1;
        }
        break;
      default: break;
    }
    if (replacement.empty()) continue;
    emit(text.substr(plain, i - plain));
    emit(replacement);
    i += skip;
    plain = i + 1;
  }
  emit(text.substr(plain));
}

// Every address with a known prefix as an anchor to itself, each piece handed to emit.
template <typename Emit>
void LinkAddresses(std::string_view html, Emit& emit) {
  std::size_t plain = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    std::size_t prefix = 0;
    if (StartsLinkPrefix(html[i])) {
      for (const std::string_view p : kLinkPrefixes) {
        if (html.substr(i, p.size()) == p) {
          prefix = p.size();
          break;
        }
      }
    }
    if (prefix == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + prefix;
    while (end < html.size() && !EndsAddress(html[end])) ++end;
    const std::string_view address = html.substr(i, end - i);
    emit(html.substr(plain, i - plain));
    emit("<A href=\"");
    emit(address);
    emit("\">");
    emit(address);
    emit("</A>");
    i = plain = end;
  }
  emit(html.substr(plain));
}

// The text that write makes, built in a string of exactly its size: a large body takes no
// more memory than its page needs.
template <typename Write>
std::string Measured(Write write) {
  std::size_t size = 0;
  auto count = [&size](std::string_view piece) { size += piece.size(); };
  write(count);
  std::string out;
  out.reserve(size);
  auto append = [&out](std::string_view piece) { out.append(piece); };
  write(append);
  return out;
}

// ----- HTML -----

// A URL as a browser reads it: the scheme (lower case, empty for a relative address), whether
// it reaches another machine, and whether it is safe to keep at all.
struct CUrlKind {
  std::string scheme;
  bool network = false;  // loads from another machine: a web address, "//host" or "\\host"
  bool web = false;      // http or https
  bool readable = true;
};

CUrlKind ClassifyUrl(std::string_view url) {
  // Browsers drop every TAB, CR and LF anywhere in an address before reading it, so "/<TAB>/host"
  // is "//host".
  std::string stripped;
  stripped.reserve(url.size());
  for (const char c : url) {
    if (c != '\t' && c != '\r' && c != '\n') stripped += c;
  }
  CUrlKind kind;
  std::size_t at = 0;
  while (at < stripped.size() && IsSpaceOrControl(stripped[at])) ++at;
  const std::string_view rest = std::string_view(stripped).substr(at);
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
      kind.web = kind.network = kind.scheme == "http" || kind.scheme == "https";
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

// Whether a link (an address the browser goes to only when clicked) may stay.
bool SchemeAllowed(const CUrlKind& kind) {
  if (!kind.readable) return false;
  const std::string& s = kind.scheme;
  return s.empty() || s == "http" || s == "https" || s == "mailto" || s == "news" || s == "cid";
}

// Whether an address the browser loads by itself (an image, a style sheet, a background) may
// stay. A relative one would load the page file itself or the message file beside it, which
// hold a stranger's text that was never made safe as a style sheet; a share or "//host" reaches
// another machine by a protocol other than the web's. So: a part of this message, or with the
// remote content let in, the web; remoteFound tells that a network address was left out.
bool LoadAllowed(const CUrlKind& kind, bool allowRemote, bool& remoteFound) {
  if (!kind.readable) return false;
  if (kind.scheme == "cid") return true;
  if (!kind.network) return false;
  if (!allowRemote) {
    remoteFound = true;
    return false;
  }
  return kind.web;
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

// The end of the CSS string whose quote is at text[quote]: after its closing quote, at the end
// of the text, or at a line break, which makes it a bad string (bad set) whose text the
// browser drops, going on with what follows the break as style sheet again. valueEnd: where
// the string's text ends.
std::size_t CssStringEnd(std::string_view text, std::size_t quote, std::size_t& valueEnd, bool& bad) {
  bad = false;
  std::size_t i = quote + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == text[quote]) {
      valueEnd = i;
      return i + 1;
    }
    if (c == '\n' || c == '\r' || c == '\f') {
      bad = true;
      break;
    }
    i += c == '\\' && i + 1 < text.size() ? 2 : 1;
  }
  valueEnd = i;
  return i;
}

// The next "url(" or "@import" from from on that the browser reads as one: not inside a
// string, not escaped. isUrl tells which.
std::size_t NextAddressWord(std::string_view css, std::size_t from, bool& isUrl) {
  std::size_t i = from;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t valueEnd = 0;
      bool bad = false;
      i = CssStringEnd(css, i, valueEnd, bad);
      continue;
    }
    if (Lower(c) == 'u' && StartsWithNoCase(css, i, "url(")) {
      isUrl = true;
      return i;
    }
    if (c == '@' && StartsWithNoCase(css, i, "@import")) {
      isUrl = false;
      return i;
    }
    ++i;
  }
  return std::string_view::npos;
}

// "image-set(...)" (with its prefixed forms) and "image(...)" load plain strings as addresses,
// without url(): a call with a string that may not load becomes "none".
std::string SafeImageFunctions(const std::string& css, bool allowRemote, bool& remoteFound) {
  std::string out;
  out.reserve(css.size());
  std::size_t at = 0;  // start of what is not yet copied
  std::size_t i = 0;
  while (i < css.size()) {
    if (css[i] == '\\') {
      i += 2;
      continue;
    }
    if (css[i] == '"' || css[i] == '\'') {
      std::size_t valueEnd = 0;
      bool bad = false;
      i = CssStringEnd(css, i, valueEnd, bad);
      continue;
    }
    // An unquoted url(...) is one token to its ")", quotes and all (a quote makes it a bad url
    // that loads nothing): a quote inside it starts no string, or what follows would be
    // misread as string text and a later image function passed over.
    if (Lower(css[i]) == 'u' && StartsWithNoCase(css, i, "url(")) {
      std::size_t arg = i + 4;
      while (arg < css.size() && IsSpaceOrControl(css[arg])) ++arg;
      if (arg < css.size() && css[arg] != '"' && css[arg] != '\'') {
        const std::size_t close = css.find(')', arg);
        i = close == std::string::npos ? css.size() : close + 1;
        continue;
      }
      i = arg;
      continue;
    }
    std::size_t name = 0;
    if (Lower(css[i]) == 'i') {
      if (StartsWithNoCase(css, i, "image-set("))
        name = 10;
      else if (StartsWithNoCase(css, i, "image("))
        name = 6;
    }
    if (name == 0) {
      ++i;
      continue;
    }
    std::size_t j = i + name;
    std::size_t depth = 1;
    bool keep = true;
    while (j < css.size() && depth > 0) {
      const char c = css[j];
      if (c == '"' || c == '\'') {
        bool bad = false;
        std::size_t valueEnd = 0;
        const std::size_t end = CssStringEnd(css, j, valueEnd, bad);
        const std::string target = css.substr(j + 1, valueEnd - j - 1);
        if (bad || !LoadAllowed(ClassifyUrl(target), allowRemote, remoteFound)) keep = false;
        j = end;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      ++j;
    }
    if (!keep) {
      // A prefix ("-webkit-") goes with the name.
      std::size_t start = i;
      while (start > at && (IsAsciiAlnum(css[start - 1]) || css[start - 1] == '-' || css[start - 1] == '_'))
        --start;
      out.append(css, at, start - at);
      out += "none";
      at = j;
    }
    i = j;
  }
  out.append(css, at, std::string::npos);
  return out;
}

// Style sheet text with everything that could run or load from the network taken out. Escapes
// of letters and comments are undone first, so that no keyword hides behind them; the text is
// empty when it asks for script or behaviours.
std::string SafeCss(std::string_view rawCss, bool allowRemote, bool& remoteFound) {
  // Line breaks as the browser reads them first: CR LF, CR and FF are each one LF.
  std::string css;
  css.reserve(rawCss.size());
  for (std::size_t i = 0; i < rawCss.size(); ++i) {
    const char c = rawCss[i];
    if (c == '\r' && i + 1 < rawCss.size() && rawCss[i + 1] == '\n') continue;
    css += c == '\r' || c == '\f' ? '\n' : c;
  }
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
      // Only the characters of words are undone; other escapes (selectors such as "v\:*", the
      // names of fonts in other scripts) stay as written, and an address with one is unreadable.
      if (IsAsciiAlnum(shown) || shown == '-') {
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
  // A declaration that asks for script or a behaviour goes; the rest of the sheet stays (mail
  // from Outlook declares VML behaviours in every message).
  {
    std::string kept;
    kept.reserve(plain.size());
    std::size_t start = 0;
    while (start < plain.size()) {
      const std::size_t stop = plain.find_first_of(";{}", start);
      const std::size_t end = stop == std::string::npos ? plain.size() : stop;
      const std::string_view declaration = std::string_view(plain).substr(start, end - start);
      bool runs = false;
      // The old filters ("progid:...AlphaImageLoader(src=...)", also in "-ms-filter") load
      // images by an address no url() shows.
      for (const std::string_view word :
           {"expression", "behavior", "binding", "javascript:", "vbscript:", "progid", "alphaimageloader"}) {
        if (FindNoCase(declaration, word, 0) != std::string_view::npos) runs = true;
      }
      if (!runs) kept.append(declaration);
      if (stop == std::string::npos) break;
      kept += plain[stop];
      start = stop + 1;
    }
    plain.swap(kept);
  }
  std::string out;
  out.reserve(plain.size());
  std::size_t at = 0;
  while (at < plain.size()) {
    bool isUrl = false;
    const std::size_t next = NextAddressWord(plain, at, isUrl);
    if (next == std::string_view::npos) break;
    out.append(plain, at, next - at);
    std::size_t arg = next + (isUrl ? 4 : 7);
    while (arg < plain.size() && IsSpaceOrControl(plain[arg])) ++arg;
    std::size_t end = arg;
    std::string target;
    bool bad = false;  // a string a line break ended: no address, and what follows it is live
    const bool quoted = arg < plain.size() && (plain[arg] == '"' || plain[arg] == '\'');
    if (quoted) {
      std::size_t valueEnd = 0;
      end = CssStringEnd(plain, arg, valueEnd, bad);
      target = plain.substr(arg + 1, valueEnd - arg - 1);
    } else if (isUrl) {
      const std::size_t close = plain.find(')', arg);
      end = close == std::string::npos ? plain.size() : close;
      target = plain.substr(arg, end - arg);
    }
    if (isUrl) {
      const std::size_t close = bad ? end : plain.find(')', end);
      end = close == std::string::npos ? plain.size() : bad ? close : close + 1;
    } else if (!quoted) {
      // "@import" followed by url(...) is judged by its url.
      out += "@import ";
      at = arg;
      continue;
    }
    if (!bad && LoadAllowed(ClassifyUrl(target), allowRemote, remoteFound)) {
      out.append(plain, next, end - next);
    } else {
      // An "@import" rule goes whole: an empty address would name the page itself.
      if (isUrl) out += "none";
    }
    at = end;
  }
  if (at < plain.size()) out.append(plain, at, std::string::npos);
  out = SafeImageFunctions(out, allowRemote, remoteFound);
  // No "<" is needed in a style sheet, and without one no end tag can hide in it.
  std::string safe;
  safe.reserve(out.size());
  for (const char c : out) {
    if (c == '<')
      safe += "\\3c ";
    else
      safe += c;
  }
  return safe;
}

enum class EElement { kKeep, kDropTag, kDropWithContent };

EElement ElementRule(const std::string& name) {
  static constexpr std::string_view kWithContent[] = {"script",   "object", "applet",  "iframe",
                                                      "frameset", "xml",    "noembed", "template"};
  static constexpr std::string_view kTagOnly[] = {
      "embed",    "frame",    "form",   "input",  "button",   "select",  "option",
      "optgroup", "textarea", "base",   "meta",   "param",    "isindex", "keygen",
      "import",   "datalist", "output", "portal", "noscript", "animate", "set"};
  for (const auto n : kWithContent) {
    if (name == n) return EElement::kDropWithContent;
  }
  for (const auto n : kTagOnly) {
    if (name == n) return EElement::kDropTag;
  }
  return EElement::kKeep;
}

// Attributes whose value is an address the browser loads by itself (as opposed to one it goes to
// only when clicked). A style sheet's link loads too.
bool LoadsAddress(const std::string& attribute, const std::string& element) {
  if (attribute == "href" || attribute == "xlink:href") {
    return element != "a" && element != "area";
  }
  return attribute == "src" || attribute == "background" || attribute == "poster" || attribute == "lowsrc" ||
         attribute == "dynsrc" || attribute == "data" || attribute == "codebase" || attribute == "srcset" ||
         attribute == "imagesrcset" || attribute == "manifest" || attribute == "ping";
}

bool HoldsAddress(const std::string& attribute) {
  return attribute == "href" || attribute == "xlink:href" || attribute == "action" ||
         attribute == "formaction" || attribute == "cite" || attribute == "longdesc" ||
         attribute == "usemap" || attribute == "profile" || attribute == "classid";
}

// SVG presentation attributes are read as style values, url(...) included.
bool IsPresentationWithUrl(const std::string& attribute) {
  static constexpr std::string_view kNames[] = {"fill",       "stroke", "filter",       "mask",
                                                "clip-path",  "marker", "marker-start", "marker-mid",
                                                "marker-end", "cursor"};
  for (const auto n : kNames) {
    if (attribute == n) return true;
  }
  return false;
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
    if (!LoadAllowed(ClassifyUrl(DecodeReferences(AttributeValue(tag, "href"))), allowRemote, remoteFound))
      return std::string();
  }
  std::string out = "<" + tag.name;
  for (const auto& [name, raw] : tag.attributes) {
    // Event handlers run; a base for addresses could send relative ones elsewhere.
    if (!NameReadable(name) || StartsWithNoCase(name, 0, "on") || name == "xml:base") continue;
    std::string value = raw;
    if (name == "style" || IsPresentationWithUrl(name)) {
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
        if (!LoadAllowed(ClassifyUrl(value.substr(u, e - u)), allowRemote, remoteFound)) keep = false;
        at = end + 1;
      }
      if (!keep) continue;
    } else if (LoadsAddress(name, tag.name)) {
      value = DecodeReferences(raw);
      if (!LoadAllowed(ClassifyUrl(value), allowRemote, remoteFound)) continue;
    } else if (HoldsAddress(name)) {
      value = DecodeReferences(raw);
      if (!SchemeAllowed(ClassifyUrl(value))) continue;
    } else {
      // Kept as written (its references mean what they meant), with nothing that could end it
      // or look like markup.
      out += " " + name + "=\"";
      for (const char c : raw) {
        switch (c) {
          case '"': out += "&quot;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          default: out += c;
        }
      }
      out += "\"";
      continue;
    }
    out += " " + name + "=" + QuoteAttribute(value);
  }
  if (tag.selfClosing) out += " /";
  out += ">";
  return out;
}

}  // namespace

std::size_t PlainTextFitting(const std::string& text, std::size_t budget) {
  // The pieces EscapeText makes, and LinkAddresses writing each address twice inside its anchor.
  // Escaping makes no link prefix and removes none, and an address ends where its escaped form
  // does (a tab, "<" or ">" escaped does not end it).
  static constexpr std::size_t kAnchor = sizeof "<A href=\"\"></A>" - 1;
  std::size_t grown = 0;
  bool inAddress = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inAddress && EndsAddress(c) && c != '\t' && c != '<' && c != '>') inAddress = false;
    if (!inAddress && StartsLinkPrefix(c)) {
      for (const std::string_view p : kLinkPrefixes) {
        if (std::string_view(text).substr(i, p.size()) == p) {
          inAddress = true;
          grown += kAnchor;
          break;
        }
      }
    }
    std::size_t piece = 1;
    switch (c) {
      case '\t': piece = 24; break;
      case '&': piece = 5; break;
      case '<':
      case '>': piece = 4; break;
      case '\n': piece = 6; break;
      default: break;
    }
    grown += inAddress ? 2 * piece : piece;
    if (grown > budget) return i;
  }
  return text.size();
}

std::string PlainTextToHtml(const std::string& text) {
  return LinkUrls(Measured([&text](auto&& emit) { EscapeText(text, emit); }));
}

std::string LinkUrls(const std::string& html) {
  return Measured([&html](auto&& emit) { LinkAddresses(html, emit); });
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
  static constexpr std::string_view kOpen = "<html><body><font size=\"";
  static constexpr std::string_view kClose = "</font></body></html>\r\n";
  std::string page;
  page.reserve(sizeof kPageCharsetLine + kOpen.size() + size.size() + 3 + convertedText.size() +
               kClose.size());
  page += kPageCharsetLine;
  page += kOpen;
  page += size;
  page += "\">\r\n";
  page += convertedText;
  page += kClose;
  return page;
}

std::string SafeHtml(const std::string& html, bool allowRemote, bool& remoteFound, std::size_t maxSize,
                     bool* cut) {
  remoteFound = false;
  if (cut) *cut = false;
  std::string out;
  out.reserve(html.size() < maxSize ? html.size() : maxSize);
  // Whether a piece that may grow to size still fits; when not, the text ends there.
  const auto fits = [&](std::size_t size) {
    if (size <= maxSize && out.size() <= maxSize - size) return true;
    if (cut) *cut = true;
    return false;
  };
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
      if (skipping.empty()) {
        if (!fits(1)) break;
        out += c;
      }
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
      // A document type keeps the page in the mode its author wrote for; one with markup in it
      // is no document type.
      if (skipping.empty() && StartsWithNoCase(html, i, "<!doctype") && end != std::string::npos &&
          std::string_view(html).substr(i + 1, end - i - 1).find('<') == std::string_view::npos) {
        out.append(html, i, next - i);
      }
      i = next;
      continue;
    }
    const bool tagStart =
        i + 1 < html.size() && (IsAsciiAlpha(html[i + 1]) ||
                                (html[i + 1] == '/' && i + 2 < html.size() && IsAsciiAlpha(html[i + 2])));
    if (!tagStart) {
      if (skipping.empty()) {
        if (!fits(4)) break;
        out += "&lt;";
      }
      ++i;
      continue;
    }
    CTag tag;
    const std::size_t next = ReadTag(html, i, tag);
    if (next == std::string::npos) break;  // a tag the text ends inside shows nothing
    // Escaping can make a value six times as long ("&quot;").
    if (skipping.empty() && !fits(6 * (next - i) + 8)) break;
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
        // A style sheet can grow four times ("\\3c ").
        if (!fits(4 * (contentEnd - i) + 16)) break;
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
