// A scripted TCP server on loopback for byte-exact cases a real server never produces: it
// accepts one client, sends each chunk as a separate send with a pause between them,
// records what the client sent, and closes. Portable (POSIX sockets or Winsock).
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace tw::testing {

class CFakeServer {
 public:
  explicit CFakeServer(std::vector<std::string> chunks);
  ~CFakeServer();
  CFakeServer(const CFakeServer&) = delete;
  CFakeServer& operator=(const CFakeServer&) = delete;

  int Port() const { return m_port; }
  // Waits for the session to end and returns what the client sent.
  std::string Received();

 private:
  void Serve();

  std::vector<std::string> m_chunks;
  std::string m_received;
  long long m_listener = -1;
  int m_port = 0;
  std::thread m_thread;
};

}  // namespace tw::testing
