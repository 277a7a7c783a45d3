#include "command_line.h"

#include "command_ids.h"
#include "text.h"

namespace tw {

CCommandLine ParseCommandLine(const std::string& text) {
  CCommandLine result;
  static const std::string kMailbox = "mailbox=";
  std::size_t at = FindNoCase(text, kMailbox);
  if (at != std::string::npos) {
    std::size_t begin = at + kMailbox.size();
    std::size_t end = begin;
    while (end < text.size() && !IsSpaceAscii(text[end])) ++end;
    result.instanceName = text.substr(begin, end - begin);
  }
  static const struct {
    const char* word;
    StartupRequest request;
  } kWords[] = {
      {"activate", StartupRequest::Activate}, {"checknow", StartupRequest::CheckNow},
      {"runmail", StartupRequest::RunMail},   {"compose", StartupRequest::Compose},
      {"viewlog", StartupRequest::ViewLog},   {"envelope", StartupRequest::Envelope},
      {"suspend", StartupRequest::Suspend},
  };
  for (const auto& w : kWords)
    if (FindNoCase(text, w.word) != std::string::npos) result.request = w.request;
  return result;
}

CRequestPost PostFor(StartupRequest request) {
  switch (request) {
    case StartupRequest::Activate: break;
    case StartupRequest::CheckNow: return {false, ID_CHECK_NOW, COMMAND_FROM_OUTSIDE};
    case StartupRequest::RunMail: return {true, ID_RUN_MAIL, COMMAND_FROM_OUTSIDE};
    case StartupRequest::Compose: return {true, ID_COMPOSE, COMMAND_FROM_OUTSIDE};
    case StartupRequest::ViewLog: return {true, ID_VIEW_LOG, 0};
    case StartupRequest::Envelope: return {true, ID_ENVELOPE, 0};
    case StartupRequest::Suspend: return {false, ID_SUSPEND, 0};
  }
  return {true, ID_PROPERTIES, COMMAND_FROM_OUTSIDE};
}

CInstanceIdentity CInstanceIdentity::For(const std::string& instanceName) {
  CInstanceIdentity id;
  // An empty name ("mailbox=" at the end of the line) is the unnamed instance: a title
  // ending in " - " and a root path ending in "\" would name nothing the user chose.
  // A name too long for the title or the root path is cut, the same way for both, so
  // that the window and the registry tree still belong to one instance.
  std::string name = CutChars(instanceName, kMaxInstanceName);
  if (name.empty()) return id;
  id.instanceName = name;
  id.windowTitle += " - " + name;
  id.registryRoot += "\\" + name;
  id.displayName = CutChars(name, kDisplayNameCapacity - 1);
  return id;
}

}  // namespace tw
