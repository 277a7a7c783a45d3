#include "tideread_doc.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "addresses.h"
#include "charset.h"
#include "codecs.h"
#include "encoded_words.h"
#include "entity.h"
#include "file_access.h"
#include "headers.h"
#include "media_type.h"
#include "message_page.h"
#include "received_date.h"

namespace tw::viewer {
namespace {

using mime::CBodyPartInfo;

constexpr std::size_t kMaxHeaderChars = 255;
constexpr char kTooLongNote[] = "\r\n[The rest of this message is too long to show.]";

// One parsed entity as the body choice sees it: kinds by the MIME names, parts by index.
class CMimeEntity {
 public:
  explicit CMimeEntity(const mime::CEntity& entity) : m_entity(entity) {}

  mime::EType Type() const { return m_entity.Type(); }  // kNone without a Content-Type
  mime::ESubtype Subtype() const { return m_entity.Subtype(); }
  std::string_view Body() const { return m_entity.Body(); }
  std::size_t NumBodyParts() const { return m_entity.Parts().size(); }
  CBodyPartInfo BodyPartInfo(std::size_t index) const { return m_entity.PartInfo(index); }
  // The charset of part index's text, or of this entity's.
  std::string_view PartCharset(std::size_t index) const {
    return m_entity.Parts()[index].ContentType().Charset();
  }
  std::string_view Charset() const { return m_entity.ContentType().Charset(); }

 private:
  const mime::CEntity& m_entity;
};

std::string DecodeByEncoding(std::string_view body, std::string_view encoding) {
  switch (mime::EncodingFromName(encoding)) {
    case mime::EEncoding::kBase64: return mime::DecodeBase64(body);
    case mime::EEncoding::kQuotedPrintable: return mime::DecodeQuotedPrintable(body);
    default: return std::string(body);
  }
}

// A UTF-8 text cut to at most limit bytes, never inside a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Whether s is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF):
// such a text needs no conversion.
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool NamesUtf8(std::string_view charset) {
  return mime::EqualsNoCase(charset, "utf-8") || mime::EqualsNoCase(charset, "utf8");
}

std::string HeaderText(std::string_view body) {
  return mime::DecodeHeaderText(body).text;
}

// To and Cc: each address as its name when it has one, else as the address, joined by "; ".
std::string AddressListText(std::string_view body) {
  std::string joined;
  for (const mime::CAddress& address : mime::ParseAddressList(body)) {
    std::string shown = CutUtf8(HeaderText(address.displayName), kMaxHeaderChars);
    if (shown.empty()) shown = CutUtf8(HeaderText(address.address), kMaxHeaderChars);
    if (shown.empty()) continue;
    if (!joined.empty()) joined += "; ";
    joined += shown;
  }
  std::string out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == '\\' && i + 1 < joined.size() && (joined[i + 1] == '(' || joined[i + 1] == ')'))
      continue;
    out += joined[i];
  }
  return out;
}

// The first direct part of type text and the given subtype that is not an attachment.
bool FindTextPart(const CMimeEntity& message, mime::ESubtype subtype, std::size_t& found) {
  for (std::size_t i = 0; i < message.NumBodyParts(); ++i) {
    const CBodyPartInfo info = message.BodyPartInfo(i);
    // The disposition's type decides, without case: real mail writes "attachment; filename=...".
    if (mime::TypeFromName(info.type) == mime::EType::kText &&
        mime::SubtypeFromName(info.subtype) == subtype &&
        !mime::CDisposition::Parse(info.disposition).IsAttachment()) {
      found = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CTidereadDoc::Open(const std::string& path, const std::string& fontSize, std::string& error,
                        const CDateFormatting& dates) {
  const CFilePtr file = OpenFile(path, "rb");
  if (!file) {
    error = "Unable to open temp file " + path;
    return false;
  }
  std::string bytes;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > 0 && static_cast<unsigned long>(size) > kMaxMessageBytes) {
      error = "The message file " + path + " is too large to show.";
      return false;
    }
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  }
  std::rewind(file.get());
  // The limit holds for what is read too, whatever the size said.
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (bytes.size() + got > kMaxMessageBytes) {
      error = "The message file " + path + " is too large to show.";
      return false;
    }
    bytes.append(buffer, got);
  }
  if (std::ferror(file.get())) {
    error = "Unable to open temp file " + path;
    return false;
  }
  // Lines end at a line feed (a carriage return before it goes with it) and are joined with
  // CR LF, a last line without a line feed included.
  std::string text;
  std::size_t lines = 0;
  for (const char c : bytes) lines += c == '\n' ? 1 : 0;
  text.reserve(bytes.size() + lines + 2);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    text.append(bytes, start, end - start);
    text += "\r\n";
    start = next;
  }
  std::string().swap(bytes);
  OpenText(std::move(text), fontSize, dates);
  return true;
}

void CTidereadDoc::OpenText(const std::string& messageText, const std::string& fontSize,
                            const CDateFormatting& dates) {
  OpenText(std::string(messageText), fontSize, dates);
}

void CTidereadDoc::OpenText(std::string&& messageText, const std::string& fontSize,
                            const CDateFormatting& dates) {
  m_fontSize = fontSize;
  m_remoteShown = false;
  m_messageText = std::move(messageText);
  // The entity keeps views into the text: parse the text this document holds.
  const mime::CEntity root = mime::CEntity::Parse(m_messageText);
  const mime::CHeaders& headers = root.Headers();

  m_headers = CHeaderTexts();
  if (headers.Has("From")) m_headers.from = HeaderText(headers.Body("From"));
  if (headers.Has("To")) m_headers.to = AddressListText(headers.Body("To"));
  if (headers.Has("Cc")) m_headers.cc = AddressListText(headers.Body("Cc"));
  m_hasSubject = headers.Has("Subject");
  if (m_hasSubject) m_headers.subject = HeaderText(headers.Body("Subject"));
  if (headers.Has("xMapiDate")) {
    m_headers.received = HeaderText(headers.Body("xMapiDate"));
  } else if (headers.Has("Date")) {
    m_headers.received = FormatReceivedDate(std::string(headers.Body("Date")), dates);
  }

  const CMimeEntity message(root);
  std::string body;
  std::string_view charset;
  m_html = false;
  if (message.Type() == mime::EType::kText) {
    body = DecodeByEncoding(message.Body(), root.Info().encoding);
    m_html = message.Subtype() == mime::ESubtype::kHtml;
    charset = message.Charset();
  } else if (message.Type() == mime::EType::kMultipart) {
    std::size_t part = 0;
    if (FindTextPart(message, mime::ESubtype::kHtml, part)) {
      m_html = true;
    } else if (!FindTextPart(message, mime::ESubtype::kPlain, part)) {
      part = message.NumBodyParts();
    }
    if (part < message.NumBodyParts()) {
      const CBodyPartInfo info = message.BodyPartInfo(part);
      body = DecodeByEncoding(info.body, info.encoding);
      charset = message.PartCharset(part);
    }
  } else {
    body = std::string(message.Body());
  }
  // A body that names no charset but reads as UTF-8 is taken as such, as header texts are; one
  // already in good UTF-8 is kept as it is rather than converted (a large body would take many
  // copies of itself on the way).
  if ((charset.empty() || NamesUtf8(charset)) && IsUtf8(body)) {
    m_body = std::move(body);
  } else {
    m_body = mime::ConvertToUtf8(body, charset).text;
    std::string().swap(body);
  }
  BuildPage();
}

void CTidereadDoc::BuildPage() {
  // Escapes, links and markup make a page larger than its body: a body that would grow more
  // than a few times its own size is shown as far as that allows.
  const std::size_t budget = 2 * m_body.size() + (std::size_t{1} << 20);
  if (m_html) {
    bool remoteFound = false;
    bool cut = false;
    m_shownText = SafeHtml(m_body, m_remoteShown, remoteFound, budget, &cut);
    if (cut) m_shownText += kTooLongNote;
    m_remoteBlocked = remoteFound && !m_remoteShown;
    m_page = kPageCharsetLine + m_shownText;
  } else {
    const std::size_t shown = PlainTextFitting(m_body, budget);
    if (shown < m_body.size()) {
      m_body = CutUtf8(std::move(m_body), shown);
      m_body += kTooLongNote;
    }
    m_shownText = PlainTextToHtml(m_body);
    std::string().swap(m_body);
    m_remoteBlocked = false;
    m_page = PlainTextPageOf(m_shownText, m_fontSize);
  }
}

void CTidereadDoc::DeleteContents() {
  m_messageText.clear();
}

void CTidereadDoc::ShowRemoteContent() {
  if (!m_html || m_remoteShown) return;
  m_remoteShown = true;
  BuildPage();
}

bool CTidereadDoc::Save(const std::string& path, bool wholeMessage) const {
  CFilePtr file = OpenFile(path, "wb");
  if (!file) return false;
  const std::string& text = wholeMessage ? m_messageText : m_shownText;
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace tw::viewer
