// Feeds arbitrary bytes to the POP3 client as a server's side of a whole session: login, a
// walk (read from the listings when the input's length is odd, as a check that knows some
// messages walks), a text fetch and a deletion. Whatever the bytes, the client must end in a result or
// one of its exceptions.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

#include "activity_log.h"
#include "clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "pop3_client.h"
#include "scripted_stream.h"

namespace {

class CFixedClock : public tw::CClock {
 public:
  std::time_t Now() override { return 0; }
  std::tm LocalTime(std::time_t) override { return std::tm{}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tw;
  // Bytes 0x01 split the input into separate receives, so that chunk boundaries vary too.
  std::deque<std::string> chunks(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01) {
      chunks.emplace_back();
    } else {
      chunks.back() += static_cast<char>(data[i]);
    }
  }
  CGlobalSettings settings;
  settings.logOnlyErrors = 2;
  CFixedClock clock;
  CActivityLog log(settings, clock);
  std::string sent;
  CPop3Client client(log);
  client.logConversation = true;
  try {
    client.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(chunks, &sent)),
                 "user", "password");
    const CIdentitySet known = {"1", "known"};
    if (size % 2 == 1) client.SetKnownIdentities(&known);
    bool first = true;
    CMessageSummary last;
    for (int i = 0; i < 64; ++i) {
      CMessageSummary summary;
      if (!client.GetNextSummary(first, summary)) break;
      last = std::move(summary);
    }
    client.GetMessageText(last, false);
    client.DeleteMessage(last.identity);
  } catch (const CSocketException&) {
  } catch (const CMessageException&) {
  }
  return 0;
}
