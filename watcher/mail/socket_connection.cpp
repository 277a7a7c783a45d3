#include "socket_connection.h"

#include "mail_exceptions.h"

namespace tw {

namespace {
constexpr std::size_t kBufferSize = 65536;
// The last four bytes seen, as CR LF "." CR needs them to recognise the final LF.
constexpr std::uint32_t kCrLfDotCr = ('\r' << 24) | ('\n' << 16) | ('.' << 8) | '\r';
// A reply body starts at the beginning of a line.
constexpr std::uint32_t kLineStart = ('\r' << 8) | '\n';
}  // namespace

CSocketConnection::CSocketConnection(std::unique_ptr<CByteStream> stream)
    : m_stream(std::move(stream)), m_buffer(kBufferSize) {}

std::unique_ptr<CSocketConnection> CSocketConnection::Connect(const std::string& host, int port,
                                                              std::int32_t timeoutSeconds) {
  return std::make_unique<CSocketConnection>(ConnectTcp(host, port, timeoutSeconds));
}

void CSocketConnection::Fill() {
  if (m_begin < m_end) return;
  ++m_receiveCalls;
  std::size_t n = m_stream->Receive(m_buffer.data(), m_buffer.size());
  if (n == 0)
    throw CSocketException(CSocketException::kRead, "Socket Read Error - Connection has been shut down.");
  m_bytesReceived += n;
  m_begin = 0;
  m_end = n;
}

std::string CSocketConnection::ReadLine(std::size_t maxBytes) {
  std::string line;
  ReadLine(line, maxBytes);
  return line;
}

void CSocketConnection::ReadLine(std::string& line, std::size_t maxBytes) {
  line.clear();
  while (line.size() < maxBytes) {
    Fill();
    // The buffered bytes are taken in one pass up to the line feed or the size limit.
    while (m_begin < m_end) {
      const char c = m_buffer[m_begin++];
      if (c == '\n') return;
      if (c == '\r') continue;
      line += c;
      if (line.size() >= maxBytes) return;
    }
  }
}

bool CSocketConnection::ReadUntilTerminator(std::string& text, std::size_t limit) {
  text.clear();
  m_tail = kLineStart;
  while (text.size() < limit) {
    Fill();
    char c = m_buffer[m_begin++];
    if (m_tail == kCrLfDotCr && c == '\n') {
      // The "." and CR of the terminator were kept as ordinary bytes; the text ends with
      // the CR LF before them.
      text.resize(text.size() >= 2 ? text.size() - 2 : 0);
      return true;
    }
    text += c;
    m_tail = (m_tail << 8) | static_cast<unsigned char>(c);
  }
  return false;
}

void CSocketConnection::DiscardUntilTerminator() {
  for (;;) {
    Fill();
    char c = m_buffer[m_begin++];
    if (m_tail == kCrLfDotCr && c == '\n') return;
    m_tail = (m_tail << 8) | static_cast<unsigned char>(c);
  }
}

void CSocketConnection::ReadCounted(std::string& text, std::uint64_t count, std::size_t keep) {
  std::size_t kept = 0;
  while (count > 0) {
    Fill();
    std::size_t available = m_end - m_begin;
    std::size_t n = count < available ? static_cast<std::size_t>(count) : available;
    std::size_t take = keep - kept < n ? keep - kept : n;
    text.append(m_buffer.data() + m_begin, take);
    kept += take;
    m_begin += n;
    count -= n;
  }
}

void CSocketConnection::Write(const char* data, std::size_t length) {
  while (length > 0) {
    std::size_t n = m_stream->Send(data, length);
    data += n;
    length -= n;
  }
}

}  // namespace tw
