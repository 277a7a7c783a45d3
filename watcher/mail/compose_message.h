// One message on its way out: what the Compose Message dialog edits and an account's
// SendMessage sends.
#pragma once

#include <string>
#include <vector>

#include "message_summary.h"
#include "prompts.h"

namespace tw {

// What ties a reply to the message it answers: its Message-ID for "In-Reply-To", and its
// "References" followed by that Message-ID. Empty for a new message or a forward.
struct CReplyThread {
  std::string inReplyTo;
  std::string references;
};

struct CComposeMessage {
  PromptOwner owner = 0;
  std::string subject;
  std::string text;
  bool sent = false;  // the user pressed Send
  std::vector<CMailAddress> recipients;
  CReplyThread thread;

  // An empty value leaves the field as it is.
  void SetSubject(const std::string& value) {
    if (!value.empty()) subject = value;
  }
  void SetText(const std::string& value) {
    if (!value.empty()) text = value;
  }
};

// The Compose Message dialog, modal on the message's owner: true when the user pressed Send,
// with the fields and recipients as the user left them. One runs at a time: Run while another
// message is being written brings that one forward and returns false.
class CComposeDialog {
 public:
  virtual ~CComposeDialog() = default;
  virtual bool Run(CComposeMessage& message) = 0;
  // When a message is being written, brings its dialog to the front and returns true: a reply
  // or compose asked for meanwhile then fetches and builds nothing.
  virtual bool BringForward() { return false; }
};

}  // namespace tw
