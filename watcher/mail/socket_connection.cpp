/*
 * Reads and writes one mail-server connection through a single 64 KiB buffer whose unread window
 * runs from m_begin to m_end. Fill refills it only once that window is empty, and ReadLine,
 * ReadUntilTerminator, DiscardUntilTerminator and ReadCounted all drain the same window, so calls
 * can alternate on one reply stream without losing bytes. Multi-line bodies pass through m_body,
 * which survives refills, so a terminator or stuffed dot split across receives is still found. An
 * optional deadline bounds every receive.
 */
#include "socket_connection.h"

#include <algorithm>
#include <cstring>

#include "mail_exceptions.h"

namespace tw {

namespace {
constexpr std::size_t kBufferSize = 65536;

[[noreturn]] void ThrowDeadlinePassed() {
  throw CSocketException(
      CSocketException::kRead,
      "Socket Read Error - The mail server did not finish within the time a check may take.");
}
// Used both when the stream is gone, after a failed WrapStream, and when a receive returns 0
// because the peer closed.
[[noreturn]] void ThrowShutDown() {
  throw CSocketException(CSocketException::kRead, "Socket Read Error - Connection has been shut down.");
}
}  // namespace

// m_appliedTimeoutMs starts as the given time-out, so Fill calls SetReceiveTimeout only once the
// wait it computes differs from it.
CSocketConnection::CSocketConnection(std::unique_ptr<CByteStream> stream, std::uint32_t receiveTimeoutMs)
    : m_stream(std::move(stream)),
      m_buffer(kBufferSize),
      m_receiveTimeoutMs(receiveTimeoutMs),
      m_appliedTimeoutMs(receiveTimeoutMs) {}

std::unique_ptr<CSocketConnection> CSocketConnection::Connect(const std::string& host, int port,
                                                              std::int32_t timeoutSeconds) {
  return std::make_unique<CSocketConnection>(ConnectTcp(host, port, timeoutSeconds),
                                             ReceiveTimeoutMs(timeoutSeconds));
}

void CSocketConnection::WrapStream(const CStreamWrapper& wrap) {
  if (m_begin < m_end)
    throw CSocketException(CSocketException::kGeneral,
                           "The mail server sent clear text after agreeing to start TLS; the session ends.");
  // m_stream is moved into wrap before the assignment, so when wrap throws it is left null and
  // later reads and writes throw the shut-down texts.
  m_stream = wrap(std::move(m_stream));
}

void CSocketConnection::SetDeadline(CDeadline deadline) {
  m_deadline = deadline;
}

void CSocketConnection::Fill() {
  if (m_begin < m_end) return;
  if (!m_stream) ThrowShutDown();
  std::size_t n = 0;
  // A layer that received a message without data returns at once, so that a server sending
  // only such messages still meets the deadline.
  do {
    if (m_deadline) {
      using namespace std::chrono;
      const auto now = steady_clock::now();
      if (now >= *m_deadline) ThrowDeadlinePassed();
      // A receive waits no longer than the time left, so a server that sends nothing cannot
      // hold the check past its deadline either.
      const auto left = duration_cast<milliseconds>(*m_deadline - now).count() + 1;
      std::uint32_t wait = m_receiveTimeoutMs;
      // With a 30000 ms stream time-out and exactly 50 ms left, the wait is 51; with no stream
      // time-out (0) the time left is always used.
      if (wait == 0 || static_cast<std::uint64_t>(left) < wait) wait = static_cast<std::uint32_t>(left);
      if (wait != m_appliedTimeoutMs) {
        m_stream->SetReceiveTimeout(wait);
        m_appliedTimeoutMs = wait;
      }
    }
    ++m_receiveCalls;
    try {
      n = m_stream->Receive(m_buffer.data(), m_buffer.size());
    } catch (const CSocketException&) {
      // A receive that fails once the deadline has passed reports the deadline text; any other
      // failure keeps its own.
      if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline) ThrowDeadlinePassed();
      throw;
    }
  } while (n == CByteStream::kNothingForTheCaller);
  if (n == 0) ThrowShutDown();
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
  for (;;) {
    Fill();
    // The buffered bytes are taken in one pass up to the line feed.
    const char* begin = m_buffer.data() + m_begin;
    const char* end = m_buffer.data() + m_end;
    const char* lf =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    const char* stop = lf ? lf : end;
    for (const char* p = begin; p < stop; ++p)
      if (*p != '\r') line += *p;
    m_begin = static_cast<std::size_t>((lf ? lf + 1 : end) - m_buffer.data());
    // Checked after each pass, so with maxBytes 64 a line sent as two 40-byte pieces throws on the
    // second, before it is returned; dropped carriage returns are not counted.
    if (line.size() > maxBytes)
      throw CSocketException(CSocketException::kGeneral,
                             FormatText("The mail server sent a line longer than %lu bytes.",
                                        static_cast<unsigned long>(maxBytes)));
    if (lf) return;
  }
}

// A dot at a line start is held back until the next byte shows whether it is stuffing, which is
// dropped, or begins the terminator: "." then LF or CR LF. So ".." yields "." and ".x" yields "x".
bool CSocketConnection::BodyByte(char c, std::string* text) {
  switch (m_body) {
    case BodyState::LineStart:
      if (c == '.') {
        m_body = BodyState::Dot;
        return true;
      }
      break;
    case BodyState::Dot:
      if (c == '\n') return false;
      if (c == '\r') {
        m_body = BodyState::DotCr;
        return true;
      }
      // The leading dot was stuffing: it goes, the rest of the line stays.
      break;
    case BodyState::DotCr:
      if (c == '\n') return false;
      if (text) *text += '\r';
      break;
    case BodyState::Mid: break;
  }
  if (text) *text += c;
  m_body = c == '\n' ? BodyState::LineStart : BodyState::Mid;
  return true;
}

std::size_t CSocketConnection::RestOfLine(std::size_t most) {
  const char* begin = m_buffer.data() + m_begin;
  std::size_t n = std::min(m_end - m_begin, most);
  if (const void* lf = std::memchr(begin, '\n', n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1;
    m_body = BodyState::LineStart;
  }
  return n;
}

bool CSocketConnection::ReadUntilTerminator(std::string& text, std::size_t limit) {
  text.clear();
  // Each call starts at a line start; DiscardUntilTerminator does not reset m_body, so it can
  // continue where a call that returned false stopped.
  m_body = BodyState::LineStart;
  while (text.size() < limit) {
    Fill();
    if (m_body == BodyState::Mid) {
      // Inside a line every byte stays as it is: taken in one piece up to the line's end.
      const std::size_t n = RestOfLine(limit - text.size());
      text.append(m_buffer.data() + m_begin, n);
      m_begin += n;
      continue;
    }
    if (!BodyByte(m_buffer[m_begin++], &text)) return true;
  }
  return false;
}

bool CSocketConnection::DiscardUntilTerminator(std::uint64_t maxBytes) {
  std::uint64_t read = 0;
  for (;;) {
    if (read >= maxBytes) return false;
    Fill();
    if (m_body == BodyState::Mid) {
      std::size_t most = m_end - m_begin;
      if (maxBytes - read < most) most = static_cast<std::size_t>(maxBytes - read);
      const std::size_t n = RestOfLine(most);
      m_begin += n;
      read += n;
      continue;
    }
    ++read;
    if (!BodyByte(m_buffer[m_begin++], nullptr)) return true;
  }
}

void CSocketConnection::ReadCounted(std::string& text, std::uint64_t count, std::size_t keep) {
  std::size_t kept = 0;
  while (count > 0) {
    Fill();
    std::size_t available = m_end - m_begin;
    // n is what this pass consumes and take is the part of it kept: count 10, keep 4 and 6
    // buffered bytes keep 4 and drop 2, then the next pass drops the last 4.
    std::size_t n = count < available ? static_cast<std::size_t>(count) : available;
    std::size_t take = keep - kept < n ? keep - kept : n;
    text.append(m_buffer.data() + m_begin, take);
    kept += take;
    m_begin += n;
    count -= n;
  }
}

void CSocketConnection::Write(const char* data, std::size_t length) {
  if (!m_stream)
    throw CSocketException(CSocketException::kWrite, "Socket Write Error - Connection has been shut down.");
  while (length > 0) {
    std::size_t n = m_stream->Send(data, length);
    data += n;
    length -= n;
  }
}

}  // namespace tw
