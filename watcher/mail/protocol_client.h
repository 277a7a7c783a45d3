// The base of the line-oriented mail protocol clients: the connection, the command and
// reply line, the conversation log and the reading of unfolded header lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "socket_connection.h"

namespace tw {

class CActivityLog;

class CProtocolClient {
 public:
  explicit CProtocolClient(CActivityLog& log) : m_log(log) {}
  virtual ~CProtocolClient() = default;
  CProtocolClient(const CProtocolClient&) = delete;
  CProtocolClient& operator=(const CProtocolClient&) = delete;

  // Every command sent and every reply line read goes to the activity log.
  bool logConversation = false;

  // The open connection, for measurements; nullptr before login and after logout.
  const CSocketConnection* CurrentConnection() const { return m_connection.get(); }
  // Tests and other transports hand over an open connection instead of connecting.
  void Attach(std::unique_ptr<CSocketConnection> connection) { m_connection = std::move(connection); }
  // Every read of this client fails after that moment (empty: no deadline), whatever the
  // server does; kept until changed, for this connection and the next.
  void SetDeadline(CDeadline deadline) { m_deadline = deadline; }

 protected:
  // Sends command and CR LF. A command holding a line break is refused before anything
  // is sent: it would let a value smuggle in a command of its own.
  void SendCommand(const std::string& command);
  // Several commands in one write, for servers that take pipelined commands; each is checked
  // and logged as SendCommand does.
  void SendCommands(const std::vector<std::string>& commands);
  // One reply line into Line().
  const std::string& ReadReplyLine();
  // The next logical header line into Logical(): a physical line and its continuation
  // lines joined without separator; the line after it is kept for the next call.
  virtual void ReadLogicalLine();
  virtual bool IsContinuationLine() const;
  virtual bool IsEndLine() const;

  // The lines of a multi-line reply (after its status line), as POP3 sends them. Only a
  // whole line "." ends the reply; every other line loses one leading dot (dot-stuffing), so
  // ".." is the text ".".
  // One line into Line(); false at the terminator.
  bool ReadBodyLine();
  // Starts ReadBodyLogicalLine on a new reply.
  void StartBody();
  // The next logical header line into Logical(): a line and its continuation lines joined
  // without separator (at most 64 KB of them kept), never reading past the terminator; false
  // at the terminator. The empty line between header and body is never continued.
  bool ReadBodyLogicalLine();

  const std::string& Line() const { return m_line; }
  const std::string& Logical() const { return m_logical; }
  void SetLinePending() { m_linePending = true; }
  CSocketConnection& Connection();
  CActivityLog& Log() { return m_log; }

  std::unique_ptr<CSocketConnection> m_connection;

 private:
  CActivityLog& m_log;
  CDeadline m_deadline;
  std::string m_line;
  std::string m_nextLine;
  bool m_linePending = true;
  std::string m_logical;
  bool m_bodyLookAhead = false;  // Line() holds the next body line, already read
  bool m_bodyEnded = false;      // the terminator of the current reply was read
};

}  // namespace tw
