// One connection to a mail server: line and multi-line reply reading over a single receive
// buffer, and writing. Every failure is a CSocketException.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network.h"

namespace tw {

using CDeadline = std::optional<std::chrono::steady_clock::time_point>;

class CSocketConnection {
 public:
  // The longest line ReadLine takes. Lines are always read whole, so a piece of a line never
  // passes for a line of its own; a longer line is a broken or hostile reply and ends the
  // session (CSocketException of kind general).
  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

  explicit CSocketConnection(std::unique_ptr<CByteStream> stream, std::uint32_t receiveTimeoutMs = 0);
  static std::unique_ptr<CSocketConnection> Connect(const std::string& host, int port,
                                                    std::int32_t timeoutSeconds);

  // After this moment every read fails with a clear text, whatever the server sends (one
  // byte at a time, or without end); no deadline when empty.
  void SetDeadline(CDeadline deadline);
  const CDeadline& Deadline() const { return m_deadline; }

  // One line without its line end: a line feed ends it, carriage returns are dropped
  // wherever they stand. A line of more than maxBytes bytes throws.
  std::string ReadLine(std::size_t maxBytes = kMaxLine);
  // The same into line, whose storage is reused (long listings read many lines).
  void ReadLine(std::string& line, std::size_t maxBytes);
  // The body of a multi-line reply up to the line "." (ended by CR LF or a bare LF), which
  // is consumed and not kept, so the text ends with the last line's end. One leading "."
  // of every other line is removed (dot-stuffing). Returns false when limit bytes were kept
  // before the terminator came; the rest is then still unread.
  bool ReadUntilTerminator(std::string& text, std::size_t limit);
  // Reads and drops the rest of a multi-line reply, up to and including its terminator. False
  // when maxBytes were dropped before the terminator came: the reply is then still unfinished.
  bool DiscardUntilTerminator(std::uint64_t maxBytes = UINT64_MAX);
  // Exactly count bytes as they come (an IMAP literal): the first keep of them are appended
  // to text, the rest are read and dropped.
  void ReadCounted(std::string& text, std::uint64_t count, std::size_t keep);
  void Write(const char* data, std::size_t length);
  void WriteString(const std::string& text) { Write(text.data(), text.size()); }
  // Whether the server has sent bytes not read yet (or closed), asked without waiting: for a
  // protocol in which anything sent while no answer is due is a fault.
  bool HasUnreadBytes() { return m_begin < m_end || (m_stream && m_stream->Readable()); }

  // Puts a layer under the connection (TLS after STARTTLS or STLS): wrap is given the stream
  // and returns the one that every later read and write goes through. Bytes received past the
  // last line read came in clear text before the layer and would pass for protected ones (an
  // injection), so they end the session instead (CSocketException of kind general). When wrap
  // throws, the connection is closed and later reads and writes fail.
  using CStreamWrapper = std::function<std::unique_ptr<CByteStream>(std::unique_ptr<CByteStream>)>;
  void WrapStream(const CStreamWrapper& wrap);

  // For measurements: receive calls made and bytes received.
  std::uint64_t ReceiveCalls() const { return m_receiveCalls; }
  std::uint64_t BytesReceived() const { return m_bytesReceived; }

 private:
  // Refills the buffer when it is empty; throws when the peer has closed or the deadline
  // has passed.
  void Fill();
  // One byte of a multi-line body through the terminator and dot-stuffing rules: false when
  // it completed the terminator; otherwise the bytes it stands for are appended to text.
  bool BodyByte(char c, std::string* text);
  // Inside a line of a multi-line body: how many buffered bytes, at most most, reach to the
  // line's end (included, which starts the next line).
  std::size_t RestOfLine(std::size_t most);

  std::unique_ptr<CByteStream> m_stream;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  // Where the current multi-line reply stands, so that a terminator split over receives is
  // still found.
  enum class BodyState { LineStart, Dot, DotCr, Mid };
  BodyState m_body = BodyState::LineStart;
  std::uint32_t m_receiveTimeoutMs;  // the stream's own receive time-out; 0 for none
  std::uint32_t m_appliedTimeoutMs;  // what the stream has now
  CDeadline m_deadline;
  std::uint64_t m_receiveCalls = 0;
  std::uint64_t m_bytesReceived = 0;
};

}  // namespace tw
