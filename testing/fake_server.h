// A scripted TCP server on loopback for cases a real server never produces. It accepts one
// client and records what the client sent. Portable (POSIX sockets or Winsock).
//
// Chunk mode sends each chunk as a separate send with a pause between them, whatever the client
// says, then closes: for byte-exact tests of a reader.
//
// Interactive mode sends a greeting and then answers each command line the client sends with
// the first reply whose command it starts with, so a test need not know how the client groups
// its commands into flights.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace tw::testing {

struct CFakeReply {
  // Matches a line that is the command, or the command followed by a blank and more ("TOP 1"
  // matches "TOP 1 0", not "TOP 10 0"); letters in either case.
  std::string command;
  std::string reply;  // sent as it is, line ends included
  // Before the reply, whatever the client sent after the line is read and thrown away, as when
  // a login process hands the connection to another that never sees the pipelined commands.
  bool dropReceived = false;
  bool hangUp = false;  // the connection closes after the reply
};

struct CFakeSession {
  std::string greeting;
  std::vector<CFakeReply> replies;
  std::string unknownReply = "-ERR unknown command\r\n";
};

class CFakeServer {
 public:
  explicit CFakeServer(std::vector<std::string> chunks);
  explicit CFakeServer(CFakeSession session);
  ~CFakeServer();
  CFakeServer(const CFakeServer&) = delete;
  CFakeServer& operator=(const CFakeServer&) = delete;

  int Port() const { return m_port; }
  // Waits for the session to end and returns what the client sent.
  std::string Received();
  // Interactive mode: the command lines answered, in order (without those thrown away).
  std::vector<std::string> Answered();

 private:
  void Listen();
  void ServeChunks();
  void ServeSession();

  bool m_interactive = false;
  std::vector<std::string> m_chunks;
  CFakeSession m_session;
  std::string m_received;
  std::vector<std::string> m_answered;
  long long m_listener = -1;
  int m_port = 0;
  std::thread m_thread;
};

}  // namespace tw::testing
