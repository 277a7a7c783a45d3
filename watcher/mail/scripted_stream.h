// A byte stream for tests: the server's side is a script of chunks, each delivered by one
// receive; what the client sends is recorded. After the script the peer has closed.
#pragma once

#include <deque>
#include <string>

#include "mail_exceptions.h"
#include "network.h"

namespace tw {

class CScriptedStream : public CByteStream {
 public:
  CScriptedStream(std::deque<std::string> chunks, std::string* sent)
      : m_chunks(std::move(chunks)), m_sent(sent) {}
  std::size_t Receive(char* buffer, std::size_t size) override {
    ++receives;
    if (m_chunks.empty()) return 0;
    std::string& chunk = m_chunks.front();
    if (chunk == kFail) throw CSocketException(CSocketException::kRead, "Socket Read Error 10060.");
    std::size_t n = chunk.size() < size ? chunk.size() : size;
    chunk.copy(buffer, n);
    chunk.erase(0, n);
    if (chunk.empty()) m_chunks.pop_front();
    return n;
  }
  std::size_t Send(const char* data, std::size_t length) override {
    if (m_sent) m_sent->append(data, length);
    return length;
  }
  // A chunk that makes its receive fail, as a time-out does.
  static constexpr const char* kFail = "\x01<fail>";
  int receives = 0;

 private:
  std::deque<std::string> m_chunks;
  std::string* m_sent;
};

}  // namespace tw
