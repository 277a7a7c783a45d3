// Measures the per-check walk of the message list: for every message on the servers the check
// engine asks the list for its record by account and identity. Prints the time of that walk
// with the list's index against a plain scan of the list, at 1000 and 10000 messages. Not a
// test: a measurement to compare changes by (see docs/benchmarks.md).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "message_list.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  using namespace tw;
  for (int count : {1000, 10000}) {
    CMessageList list;
    for (int i = 0; i < count; ++i) {
      auto m = std::make_unique<CMessageSummary>();
      m->accountId = std::to_string(1 + i % 3);
      m->identity = "UID" + std::to_string(1000000 + i) + "-0000-mailbox";
      list.Append(std::move(m));
    }
    std::size_t found = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
      if (list.Find(std::to_string(1 + i % 3), "UID" + std::to_string(1000000 + i) + "-0000-mailbox"))
        ++found;
    const double indexed = Seconds(start);

    std::size_t scanned = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      const std::string account = std::to_string(1 + i % 3);
      const std::string identity = "UID" + std::to_string(1000000 + i) + "-0000-mailbox";
      for (std::size_t j = 0; j < list.Count(); ++j) {
        const CMessageSummary* m = list.At(j);
        if (m->accountId == account && m->identity == identity) {
          ++scanned;
          break;
        }
      }
    }
    const double linear = Seconds(start);
    std::printf("%5d messages: indexed %.4f s, plain scan %.4f s, scan/indexed %.0fx (found %zu/%zu)\n",
                count, indexed, linear, linear / indexed, found, scanned);
  }
  return 0;
}
