// Feeds arbitrary bytes to the IMAP4 client as a server's side of a whole session: login, a
// walk (for one input in three a check's: the listing at login, known identities, and a second
// walk as a kept session makes it), a text fetch, the read flag, a deletion and the CLOSE.
// Whatever the bytes, the client must end in a result or one of its exceptions.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "activity_log.h"
#include "clock.h"
#include "global_settings.h"
#include "imap4_client.h"
#include "mail_exceptions.h"
#include "message_summary.h"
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
  CImap4Client client(log);
  client.logConversation = true;
  const bool check = size % 3 == 0;
  client.listAtLogin = check;
  const CIdentitySet known = {"1"};
  try {
    // The 8-bit password takes the literal path of LOGIN.
    client.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(chunks, &sent)),
                 "user", size % 2 ? "pa ss\"w\\d" : "p\xe4ss");
    CMessageSummary last;
    for (int walk = 0; walk < (check ? 2 : 1); ++walk) {
      if (check) client.SetKnownIdentities(&known);
      bool first = true;
      for (int i = 0; i < 64; ++i) {
        CMessageSummary summary;
        if (!client.GetNextSummary(first, summary)) break;
        client.IsUnread(summary.identity);
        last = std::move(summary);
      }
      client.SetKnownIdentities(nullptr);
    }
    if (last.identity.empty()) last.identity = "1";
    if (last.size > 4096) last.size = 4096;
    client.GetMessageText(last, size % 2 == 0);
    client.IsUnread(last.identity);
    client.DeleteMessage(last.identity);
    client.Logout();
  } catch (const CSocketException&) {
  } catch (const CMessageException&) {
  }
  return 0;
}
