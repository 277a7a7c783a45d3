// Replies, forwards and new messages: the text and subject of a reply or forward, and the hand
// over to the account's SendMessage.
#pragma once

#include <string>
#include <vector>

#include "mail_account.h"
#include "message_summary.h"
#include "prompts.h"

namespace tw {

class CMessageActions;

constexpr const char* kReplyPrefix = "Re: ";
constexpr const char* kForwardPrefix = "FW: ";

// The subject of a reply or forward: one "FW:" or "RE:" (any case) and the blank after it
// dropped, prefix put in front.
std::string ReplySubject(const std::string& subject, const std::string& prefix);
// The text of a received message as a quote shows it, in UTF-8: its first plain text part (or
// first text part) decoded by its transfer encoding and converted from its charset, which is
// Windows-1252 when none is named; empty without a text.
std::string QuotedBody(const CMessageText& text);
// The quote of the received message: the "----Original Message----" header lines, then its
// body (QuotedBody) when it has one. All of it is UTF-8.
std::string QuotedOriginal(const CMessageSummary& message);
// The reply's threading headers from the received message.
CReplyThread ReplyThreadOf(const CMessageSummary& message);

// Builds the reply or forward (text above the quote, the quote when asked) and hands it to the
// account's SendMessage. False when nothing was handed over: no account, a message already
// being written (interactive only: its dialog is brought forward), no connection, or the
// received message's text could not be fetched.
bool ReplyOrForward(CMessageActions& actions, CMailAccount* account, PromptOwner owner,
                    CMessageSummary& message, const std::vector<CMailAddress>& recipients,
                    const std::string& prefix, const std::string* text, bool quote, bool automatic);

// A new message from the account, composed by the user; nothing when the account is missing,
// and the dialog brought forward when a message is already being written.
void ComposeNew(CMailAccount* account, PromptOwner owner);

}  // namespace tw
