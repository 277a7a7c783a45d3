// One connection to a mail server: line and multi-line reply reading over a single receive
// buffer, and writing. Every failure is a CSocketException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "network.h"

namespace tw {

class CSocketConnection {
 public:
  // The longest line ReadLine returns; the rest comes with the next call.
  static constexpr std::size_t kMaxLine = 512;

  explicit CSocketConnection(std::unique_ptr<CByteStream> stream);
  static std::unique_ptr<CSocketConnection> Connect(const std::string& host, int port,
                                                    std::int32_t timeoutSeconds);

  // One line without its line end: a line feed ends it, carriage returns are dropped
  // wherever they stand. At most maxBytes bytes are returned.
  std::string ReadLine(std::size_t maxBytes = kMaxLine);
  // The same into line, whose storage is reused (long listings read many lines).
  void ReadLine(std::string& line, std::size_t maxBytes);
  // The body of a multi-line reply up to the line "." (CR LF "." CR LF), which is consumed
  // and not kept, so the text ends with CR LF; dot-stuffing stays as sent. Returns false
  // when limit bytes were kept before the terminator came; the rest is then still unread.
  bool ReadUntilTerminator(std::string& text, std::size_t limit);
  // Reads and drops the rest of a multi-line reply, up to and including its terminator.
  void DiscardUntilTerminator();
  // Exactly count bytes as they come (an IMAP literal): the first keep of them are appended
  // to text, the rest are read and dropped.
  void ReadCounted(std::string& text, std::uint64_t count, std::size_t keep);
  void Write(const char* data, std::size_t length);
  void WriteString(const std::string& text) { Write(text.data(), text.size()); }

  // For measurements: receive calls made and bytes received.
  std::uint64_t ReceiveCalls() const { return m_receiveCalls; }
  std::uint64_t BytesReceived() const { return m_bytesReceived; }

 private:
  // Refills the buffer when it is empty; throws when the peer has closed.
  void Fill();

  std::unique_ptr<CByteStream> m_stream;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  // The last bytes of the current multi-line reply, to find a terminator split over receives.
  std::uint32_t m_tail = 0;
  std::uint64_t m_receiveCalls = 0;
  std::uint64_t m_bytesReceived = 0;
};

}  // namespace tw
