#include "charset.h"

#include <cctype>
#include <cstddef>

#include "charset_platform.h"
#include "utf.h"

namespace tw::mime {

namespace {

// How a charset is read: in portable code (UTF-8, and Windows-1252 for the names mail uses for
// Western text), or by the platform under its iconv name or Windows code page.
enum class Reader { kUtf8, kCp1252, kPlatform, kIso2022Jp };

struct CCharset {
  const char* key;  // the name in lower case without "-", "_", ".", ":" and blanks
  Reader reader;
  CPlatformCharset platform;
};

// US-ASCII and ISO-8859-1 are read as Windows-1252, as every mail program does: mail labelled
// with them often carries 8-bit bytes, and those are nearly always Windows-1252.
// Shift_JIS, Big5, GB2312 and EUC-KR are read as the Windows code pages that extend them (the
// iconv names CP932, CP950, GBK and CP949), which is what the senders' programs wrote.
const CCharset kCharsets[] = {
    {"utf8", Reader::kUtf8, {"UTF-8", 65001}},
    {"unicode11utf8", Reader::kUtf8, {"UTF-8", 65001}},
    {"usascii", Reader::kCp1252, {}},
    {"ascii", Reader::kCp1252, {}},
    {"us", Reader::kCp1252, {}},
    {"ansix341968", Reader::kCp1252, {}},
    {"iso646us", Reader::kCp1252, {}},
    {"iso88591", Reader::kCp1252, {}},
    {"iso885911987", Reader::kCp1252, {}},
    {"latin1", Reader::kCp1252, {}},
    {"l1", Reader::kCp1252, {}},
    {"cp819", Reader::kCp1252, {}},
    {"windows1252", Reader::kCp1252, {}},
    {"cp1252", Reader::kCp1252, {}},
    {"xcp1252", Reader::kCp1252, {}},
    {"iso88592", Reader::kPlatform, {"ISO-8859-2", 28592}},
    {"latin2", Reader::kPlatform, {"ISO-8859-2", 28592}},
    {"iso88593", Reader::kPlatform, {"ISO-8859-3", 28593}},
    {"iso88594", Reader::kPlatform, {"ISO-8859-4", 28594}},
    {"iso88595", Reader::kPlatform, {"ISO-8859-5", 28595}},
    {"iso88596", Reader::kPlatform, {"ISO-8859-6", 28596}},
    {"iso88597", Reader::kPlatform, {"ISO-8859-7", 28597}},
    {"iso88598", Reader::kPlatform, {"ISO-8859-8", 28598}},
    {"iso88598i", Reader::kPlatform, {"ISO-8859-8", 28598}},
    {"iso88599", Reader::kPlatform, {"ISO-8859-9", 28599}},
    {"latin5", Reader::kPlatform, {"ISO-8859-9", 28599}},
    {"iso885913", Reader::kPlatform, {"ISO-8859-13", 28603}},
    {"iso885915", Reader::kPlatform, {"ISO-8859-15", 28605}},
    {"latin9", Reader::kPlatform, {"ISO-8859-15", 28605}},
    {"windows1250", Reader::kPlatform, {"WINDOWS-1250", 1250}},
    {"cp1250", Reader::kPlatform, {"WINDOWS-1250", 1250}},
    {"xcp1250", Reader::kPlatform, {"WINDOWS-1250", 1250}},
    {"windows1251", Reader::kPlatform, {"WINDOWS-1251", 1251}},
    {"cp1251", Reader::kPlatform, {"WINDOWS-1251", 1251}},
    {"xcp1251", Reader::kPlatform, {"WINDOWS-1251", 1251}},
    {"windows1253", Reader::kPlatform, {"WINDOWS-1253", 1253}},
    {"cp1253", Reader::kPlatform, {"WINDOWS-1253", 1253}},
    {"windows1254", Reader::kPlatform, {"WINDOWS-1254", 1254}},
    {"cp1254", Reader::kPlatform, {"WINDOWS-1254", 1254}},
    {"windows1255", Reader::kPlatform, {"WINDOWS-1255", 1255}},
    {"cp1255", Reader::kPlatform, {"WINDOWS-1255", 1255}},
    {"windows1256", Reader::kPlatform, {"WINDOWS-1256", 1256}},
    {"cp1256", Reader::kPlatform, {"WINDOWS-1256", 1256}},
    {"windows1257", Reader::kPlatform, {"WINDOWS-1257", 1257}},
    {"cp1257", Reader::kPlatform, {"WINDOWS-1257", 1257}},
    {"windows1258", Reader::kPlatform, {"WINDOWS-1258", 1258}},
    {"cp1258", Reader::kPlatform, {"WINDOWS-1258", 1258}},
    {"windows874", Reader::kPlatform, {"CP874", 874}},
    {"tis620", Reader::kPlatform, {"CP874", 874}},
    {"koi8r", Reader::kPlatform, {"KOI8-R", 20866}},
    {"koi8u", Reader::kPlatform, {"KOI8-U", 21866}},
    {"shiftjis", Reader::kPlatform, {"CP932", 932}},
    {"sjis", Reader::kPlatform, {"CP932", 932}},
    {"xsjis", Reader::kPlatform, {"CP932", 932}},
    {"mskanji", Reader::kPlatform, {"CP932", 932}},
    {"windows31j", Reader::kPlatform, {"CP932", 932}},
    {"cp932", Reader::kPlatform, {"CP932", 932}},
    {"eucjp", Reader::kPlatform, {"EUC-JP", 20932}},
    {"xeucjp", Reader::kPlatform, {"EUC-JP", 20932}},
    {"iso2022jp", Reader::kIso2022Jp, {"EUC-JP", 20932}},
    {"csiso2022jp", Reader::kIso2022Jp, {"EUC-JP", 20932}},
    {"gb2312", Reader::kPlatform, {"GBK", 936}},
    {"gb231280", Reader::kPlatform, {"GBK", 936}},
    {"csgb2312", Reader::kPlatform, {"GBK", 936}},
    {"euccn", Reader::kPlatform, {"GBK", 936}},
    {"gbk", Reader::kPlatform, {"GBK", 936}},
    {"xgbk", Reader::kPlatform, {"GBK", 936}},
    {"cp936", Reader::kPlatform, {"GBK", 936}},
    {"gb18030", Reader::kPlatform, {"GB18030", 54936}},
    {"big5", Reader::kPlatform, {"CP950", 950}},
    {"cnbig5", Reader::kPlatform, {"CP950", 950}},
    {"xxbig5", Reader::kPlatform, {"CP950", 950}},
    {"csbig5", Reader::kPlatform, {"CP950", 950}},
    {"cp950", Reader::kPlatform, {"CP950", 950}},
    {"euckr", Reader::kPlatform, {"CP949", 949}},
    {"cseuckr", Reader::kPlatform, {"CP949", 949}},
    {"ksc56011987", Reader::kPlatform, {"CP949", 949}},
    {"ksc5601", Reader::kPlatform, {"CP949", 949}},
    {"cp949", Reader::kPlatform, {"CP949", 949}},
    {"uhc", Reader::kPlatform, {"CP949", 949}},
};

// The smaller of the Chinese code pages, for a system without GB18030 (Wine): its two-byte
// characters are GBK's.
const CPlatformCharset kGbk{"GBK", 936};

// ISO-2022-JP as the EUC-JP bytes it stands for (RFC 1468): the JIS X 0208 pairs with their high
// bits set, half-width katakana after 0x8E; ASCII and JIS-Roman as they are. Read in one place
// for both builds, since not every system converts the escapes itself. A byte that no escape
// allows becomes a replacement character in the result.
std::string Iso2022JpToEucJp(std::string_view bytes) {
  enum class Set { kAscii, kJisX0208, kKatakana } set = Set::kAscii;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 2 < bytes.size()) {
      const char a = bytes[i + 1], b = bytes[i + 2];
      if (a == '(' && (b == 'B' || b == 'J'))
        set = Set::kAscii;
      else if (a == '$' && (b == '@' || b == 'B'))
        set = Set::kJisX0208;
      else if (a == '(' && b == 'I')
        set = Set::kKatakana;
      else {
        out.push_back(static_cast<char>(c));
        continue;
      }
      i += 2;
      continue;
    }
    if (c == '\r' || c == '\n') set = Set::kAscii;  // every line starts in ASCII
    if (set == Set::kJisX0208 && c >= 0x21 && c <= 0x7E && i + 1 < bytes.size()) {
      out.push_back(static_cast<char>(c | 0x80));
      out.push_back(static_cast<char>(static_cast<unsigned char>(bytes[i + 1]) | 0x80));
      ++i;
    } else if (set == Set::kKatakana && c >= 0x21 && c <= 0x5F) {
      out.push_back(static_cast<char>(0x8E));
      out.push_back(static_cast<char>(c | 0x80));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Longer names are no charset: the comparison key of a stranger's name stays small.
constexpr std::size_t kMaxNameKey = 40;

std::string NameKey(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (c == '-' || c == '_' || c == '.' || c == ':' || c == ' ' || c == '\t') continue;
    if (key.size() == kMaxNameKey) return std::string();
    key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return key;
}

const CCharset* FindCharset(std::string_view name) {
  const std::string key = NameKey(name);
  if (key.empty()) return nullptr;
  for (const CCharset& charset : kCharsets)
    if (key == charset.key) return &charset;
  return nullptr;
}

}  // namespace

CConversion ConvertToUtf8(std::string_view bytes, std::string_view charset) {
  CConversion result;
  const CCharset* found = FindCharset(charset);
  if (!found) {
    result.known = charset.empty();
    result.text = Cp1252ToUtf8(std::string(bytes));
    return result;
  }
  switch (found->reader) {
    case Reader::kUtf8: result.text = Narrow(Widen(std::string(bytes))); break;
    case Reader::kCp1252: result.text = Cp1252ToUtf8(std::string(bytes)); break;
    case Reader::kIso2022Jp:
      if (!PlatformToUtf8(Iso2022JpToEucJp(bytes), found->platform, result.text)) {
        result.known = false;
        result.text = Cp1252ToUtf8(std::string(bytes));
      }
      break;
    case Reader::kPlatform:
      if (!PlatformToUtf8(bytes, found->platform, result.text) &&
          !(found->platform.codePage == 54936 && PlatformToUtf8(bytes, kGbk, result.text))) {
        // The platform lacks the charset: read as the name's fallback, and say so.
        result.known = false;
        result.text = Cp1252ToUtf8(std::string(bytes));
      }
      break;
  }
  return result;
}

}  // namespace tw::mime
