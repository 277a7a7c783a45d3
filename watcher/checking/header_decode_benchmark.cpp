// Measures what parsing a header block costs a check, now that display texts are decoded:
// 10,000 realistic header blocks, half of them with encoded words (UTF-8 and ISO-8859-1, B and
// Q, a subject folded over two words), each parsed line by line as the POP3 walk does. Prints
// the cost per message for the plain and the encoded half. Not a test: a measurement to
// compare changes by (see docs/benchmarks.md).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "header_parsers.h"
#include "message_summary.h"

namespace {

using Block = std::vector<std::string>;  // unfolded header lines

Block MakeBlock(int i, bool encoded) {
  const std::string n = std::to_string(i);
  Block block = {
      "Received: from mx" + n + ".example.net (mx" + n + ".example.net [192.0.2.7]) by mail.example.com",
      "Message-ID: <" + n + ".1234567890@mx.example.net>",
      "Date: Tue, 15 Dec 2026 1" + std::to_string(i % 10) + ":24:03 +0100",
      "MIME-Version: 1.0",
      "Content-Type: text/plain; charset=utf-8",
  };
  if (encoded) {
    block.push_back("From: =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <juergen" + n + "@example.de>");
    block.push_back("To: =?UTF-8?B?w4VzYSBMaW5kc3Ryw7Zt?= <asa@example.se>, Team <team@example.com>");
    block.push_back("Cc: \"=?utf-8?q?Fran=C3=A7oise?=\" <fr@example.fr>");
    block.push_back("Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4sIE5yLiA=?=" + n +
                    " =?UTF-8?Q?=E2=80=94_Bericht_f=C3=BCr_die_Woche?=");
  } else {
    block.push_back("From: John Smith <john" + n + "@example.com>");
    block.push_back("To: Jane Doe <jane@example.com>, Team <team@example.com>");
    block.push_back("Cc: \"Doe, John\" <jdoe@example.org>");
    block.push_back("Subject: Weekly report number " + n + " for the team");
  }
  block.push_back("Reply-To: reports@example.com");
  return block;
}

double MicrosecondsPerMessage(const std::vector<Block>& blocks, std::size_t& check) {
  const auto start = std::chrono::steady_clock::now();
  for (const Block& block : blocks) {
    tw::CMessageSummary summary;
    tw::CHeaderNotes notes;
    for (const std::string& line : block)
      tw::ParseHeaderLine(line, summary, tw::HeaderFields::kEnvelopeAndMime, &notes);
    check += summary.subject.size() + summary.from.name.size() + summary.recipients.size();
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(blocks.size());
}

}  // namespace

int main() {
  constexpr int kMessages = 10000;
  std::vector<Block> plain, encoded;
  for (int i = 0; i < kMessages; ++i) (i % 2 ? encoded : plain).push_back(MakeBlock(i, i % 2 != 0));
  std::size_t check = 0;
  // Once to warm caches and the charset converters, then measured.
  MicrosecondsPerMessage(plain, check);
  MicrosecondsPerMessage(encoded, check);
  const double plainCost = MicrosecondsPerMessage(plain, check);
  const double encodedCost = MicrosecondsPerMessage(encoded, check);
  std::printf(
      "%d header blocks: plain %.1f us/message, with encoded words %.1f us/message, "
      "all %.1f us/message (%.1f ms for all) [%zu]\n",
      kMessages, plainCost, encodedCost, (plainCost + encodedCost) / 2,
      (plainCost + encodedCost) / 2 * kMessages / 1000, check);
  return 0;
}
