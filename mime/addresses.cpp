#include "addresses.h"

namespace tw::mime {
namespace {

enum class EToken { kWord, kQuoted, kSpecial, kLiteral };

struct CToken {
  EToken kind;
  std::string text;  // a quoted string's content, a domain literal with its brackets
  bool blankBefore;  // blanks or a comment came before it
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsSpecial(char c) {
  return std::string_view("<>@,;:.[]\"()\\").find(c) != std::string_view::npos;
}

// The field body as tokens; comments (nested: a counter, not a recursion) and blanks dropped.
// Dots are their own tokens so that "J. Smith" keeps its blank and "a.b@c" rejoins.
std::vector<CToken> Tokenize(std::string_view s) {
  std::vector<CToken> tokens;
  bool blank = false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const char c = s[pos];
    if (IsBlank(c)) {
      blank = true;
      ++pos;
    } else if (c == '(') {
      std::size_t depth = 0;
      for (; pos < s.size(); ++pos) {
        if (s[pos] == '\\') {
          ++pos;
        } else if (s[pos] == '(') {
          ++depth;
        } else if (s[pos] == ')' && --depth == 0) {
          ++pos;
          break;
        }
      }
      blank = true;
    } else if (c == '"') {
      std::string text;
      for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
        if (s[pos] == '\\' && pos + 1 < s.size()) ++pos;
        if (s[pos] != '\r' && s[pos] != '\n') text += s[pos];
      }
      ++pos;  // the closing quote, if any
      tokens.push_back(CToken{EToken::kQuoted, std::move(text), blank});
      blank = false;
    } else if (c == '[') {
      const std::size_t end = s.find(']', pos);
      const std::size_t stop = end == std::string_view::npos ? s.size() : end + 1;
      tokens.push_back(CToken{EToken::kLiteral, std::string(s.substr(pos, stop - pos)), blank});
      pos = stop;
      blank = false;
    } else if (IsSpecial(c)) {
      tokens.push_back(CToken{EToken::kSpecial, std::string(1, c), blank});
      ++pos;
      blank = false;
    } else {
      const std::size_t start = pos;
      while (pos < s.size() && !IsBlank(s[pos]) && !IsSpecial(s[pos])) ++pos;
      tokens.push_back(CToken{EToken::kWord, std::string(s.substr(start, pos - start)), blank});
      blank = false;
    }
  }
  return tokens;
}

bool Is(const CToken& token, char special) {
  return token.kind == EToken::kSpecial && token.text.size() == 1 && token.text[0] == special;
}

// Words of a phrase joined as written: one blank where there was white space.
std::string JoinPhrase(const std::vector<const CToken*>& words) {
  std::string out;
  for (const CToken* word : words) {
    if (!out.empty() && word->blankBefore) out += ' ';
    out += word->text;
  }
  return out;
}

// The bare address ("local@domain") from its tokens, quoted local parts quoted again; blanks dropped.
std::string JoinBareAddress(const std::vector<const CToken*>& parts) {
  std::string out;
  for (const CToken* part : parts) {
    if (part->kind == EToken::kQuoted) {
      out += '"';
      for (const char c : part->text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
    } else {
      out += part->text;
    }
  }
  return out;
}

// One entry (a mailbox, between commas) into an address; false when it holds nothing.
bool ReadMailbox(const std::vector<const CToken*>& entry, CAddress& address) {
  std::vector<const CToken*> phrase;
  std::vector<const CToken*> localAndDomain;
  std::size_t i = 0;
  for (; i < entry.size() && !Is(*entry[i], '<'); ++i) phrase.push_back(entry[i]);
  if (i == entry.size()) {
    // No angle brackets: the whole entry is the bare address.
    address.address = JoinBareAddress(phrase);
    return !address.address.empty();
  }
  ++i;
  // An obsolete route ("@a,@b:") before the bare address is dropped.
  if (i < entry.size() && Is(*entry[i], '@')) {
    std::size_t colon = i;
    while (colon < entry.size() && !Is(*entry[colon], ':') && !Is(*entry[colon], '>')) ++colon;
    if (colon < entry.size() && Is(*entry[colon], ':')) i = colon + 1;
  }
  for (; i < entry.size() && !Is(*entry[i], '>'); ++i) localAndDomain.push_back(entry[i]);
  address.displayName = JoinPhrase(phrase);
  address.address = JoinBareAddress(localAndDomain);
  return !address.displayName.empty() || !address.address.empty();
}

}  // namespace

std::vector<CAddress> ParseAddressList(std::string_view body) {
  const std::vector<CToken> tokens = Tokenize(body);
  std::vector<CAddress> addresses;
  std::vector<const CToken*> entry;
  bool inAngle = false;
  bool inRoute = false;  // inside angle brackets, before the route's ":"
  bool inGroup = false;
  std::string group;

  const auto finish = [&] {
    CAddress address;
    if (!entry.empty() && ReadMailbox(entry, address) && addresses.size() < kMaxAddresses) {
      address.group = group;
      addresses.push_back(std::move(address));
    }
    entry.clear();
    inAngle = inRoute = false;
  };

  for (const CToken& token : tokens) {
    if (inAngle) {
      if (Is(*entry.back(), '<') && Is(token, '@')) inRoute = true;
      if (Is(token, '>')) {
        inAngle = inRoute = false;
      } else if (Is(token, ':')) {
        inRoute = false;
      } else if (Is(token, ',') && !inRoute) {
        finish();  // an angle address never closed: it ends at the comma
        continue;
      } else if (Is(token, ';')) {
        finish();
        inGroup = false;
        group.clear();
        continue;
      }
      entry.push_back(&token);
      continue;
    }
    if (Is(token, '<')) {
      inAngle = true;
      entry.push_back(&token);
      continue;
    }
    if (Is(token, ',')) {
      finish();
    } else if (Is(token, ';')) {
      finish();
      inGroup = false;
      group.clear();
    } else if (Is(token, ':') && !inGroup) {
      // What came before is the group's display name.
      group = JoinPhrase(entry);
      entry.clear();
      inGroup = true;
    } else {
      entry.push_back(&token);
    }
  }
  finish();
  return addresses;
}

}  // namespace tw::mime
