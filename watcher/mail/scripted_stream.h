// Byte streams for tests: the server's side is a script of chunks, each delivered by one
// receive (or as much of it as the receive takes), or made on demand; what the client sends is
// recorded.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mail_exceptions.h"
#include "network.h"
#include "tls_layer.h"

namespace tw {

class CScriptedStream : public CByteStream {
 public:
  // After the script the peer closes, or (closeAtEnd false) falls silent: a receive then waits
  // out its time-out as a socket's does and fails.
  CScriptedStream(std::deque<std::string> chunks, std::string* sent, bool closeAtEnd = true)
      : m_chunks(std::move(chunks)), m_sent(sent), m_closeAtEnd(closeAtEnd) {}
  std::size_t Receive(char* buffer, std::size_t size) override {
    ++receives;
    sentAtReceive.push_back(m_sent ? m_sent->size() : 0);
    while (!m_chunks.empty() && m_chunks.front() == kWhileSending) m_chunks.pop_front();
    if (m_chunks.empty()) {
      if (m_closeAtEnd) return 0;
      // Without a time-out a receive would wait for ever; a test is not kept that long.
      std::this_thread::sleep_for(std::chrono::milliseconds(m_timeoutMs ? m_timeoutMs : 60000));
      throw CSocketException(CSocketException::kRead, "Socket Read Error 10060.");
    }
    const std::string& chunk = m_chunks.front();
    if (chunk == kFail) throw CSocketException(CSocketException::kRead, "Socket Read Error 10060.");
    if (chunk == kTimedOut) {
      m_chunks.pop_front();
      throw CSocketException(CSocketException::kRead, "Socket Read Error 10060.");
    }
    if (chunk == kReset) throw CSocketException(CSocketException::kRead, "Socket Read Error 10054.");
    // Taken from an offset rather than erased, so a chunk of many megabytes costs its length.
    const std::size_t n = std::min(size, chunk.size() - m_offset);
    chunk.copy(buffer, n, m_offset);
    m_offset += n;
    if (m_offset == chunk.size()) {
      m_chunks.pop_front();
      m_offset = 0;
    }
    return n;
  }
  std::size_t Send(const char* data, std::size_t length) override {
    if (m_sent) m_sent->append(data, length);
    return length;
  }
  void SetReceiveTimeout(std::uint32_t ms) override { m_timeoutMs = ms; }
  // What is left of a chunk is there at once. The next chunk, and the close after the script,
  // come only in answer to what the client sends next, unless marked kWhileSending.
  bool Readable() override {
    if (m_offset > 0) return true;
    if (m_chunks.empty() || m_chunks.front() != kWhileSending) return false;
    return (m_sent ? m_sent->size() : 0) > (sentAtReceive.empty() ? 0 : sentAtReceive.back());
  }
  // Put before a chunk the server sends while the client is still sending, unasked: Readable
  // finds it once the client has sent anything after the last receive.
  static constexpr const char* kWhileSending = "\x01<while sending>";
  // A chunk that makes its receive fail, as a time-out does.
  static constexpr const char* kFail = "\x01<fail>";
  // A chunk that makes one receive fail as a time-out does, and is gone: the chunks after it
  // came too late.
  static constexpr const char* kTimedOut = "\x01<timed out>";
  // A chunk that makes its receive fail as a connection reset by the peer does.
  static constexpr const char* kReset = "\x01<reset>";
  int receives = 0;
  // How much the client had sent when each receive was made: a test can tell what went out
  // before a reply arrived (a server that drops input sent across its login, say).
  std::vector<std::size_t> sentAtReceive;

 private:
  std::deque<std::string> m_chunks;
  std::size_t m_offset = 0;
  std::string* m_sent;
  bool m_closeAtEnd;
  std::uint32_t m_timeoutMs = 0;
};

// A server side made on demand, for replies too long or too slow to script: next appends the
// following bytes and returns false when the peer closes (appending nothing and returning true
// is silence). Each receive may wait first.
class CGeneratedStream : public CByteStream {
 public:
  using Next = std::function<bool(std::string& out)>;
  explicit CGeneratedStream(Next next, std::string* sent = nullptr,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(0))
      : m_next(std::move(next)), m_sent(sent), m_pause(pause) {}
  // Like a socket's receive time-out: a receive that gets nothing for this long fails.
  void SetReceiveTimeout(std::uint32_t ms) override { m_timeout = std::chrono::milliseconds(ms); }
  std::size_t Receive(char* buffer, std::size_t size) override {
    if (m_pause.count() > 0) {
      if (m_timeout.count() > 0 && m_timeout < m_pause) {
        std::this_thread::sleep_for(m_timeout);
        throw CSocketException(CSocketException::kRead, "Socket Read Error 10060.");
      }
      std::this_thread::sleep_for(m_pause);
    }
    const auto start = std::chrono::steady_clock::now();
    while (m_pending.size() - m_offset == 0) {
      m_pending.clear();
      m_offset = 0;
      if (!m_next(m_pending) && m_pending.empty()) return 0;
      if (m_pending.empty() && m_timeout.count() > 0 && std::chrono::steady_clock::now() - start >= m_timeout)
        throw CSocketException(CSocketException::kRead, "Socket Read Error 10060.");
    }
    std::size_t n = std::min(size, m_pending.size() - m_offset);
    m_pending.copy(buffer, n, m_offset);
    m_offset += n;
    return n;
  }
  std::size_t Send(const char* data, std::size_t length) override {
    if (m_sent) m_sent->append(data, length);
    return length;
  }

 private:
  Next m_next;
  std::string* m_sent;
  std::chrono::milliseconds m_pause;
  std::chrono::milliseconds m_timeout{0};
  std::string m_pending;
  std::size_t m_offset = 0;
};

// A TLS layer for transcripts: it writes kTlsMark into what the client sent at the moment TLS
// starts, so a test tells which bytes went before it and which after, and passes the bytes on
// as they are.
constexpr const char* kTlsMark = "[TLS]";
inline CTlsStarter MarkingTlsStarter(std::string* sent) {
  return [sent](std::unique_ptr<CByteStream> stream, const CTlsOptions&) {
    sent->append(kTlsMark);
    return stream;
  };
}

}  // namespace tw
