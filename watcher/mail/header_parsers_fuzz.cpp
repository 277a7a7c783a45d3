// Feeds arbitrary bytes to the header parsers, as a hostile server might send them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "header_parsers.h"
#include "message_summary.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A view of libFuzzer's own buffer, which ends exactly at the input, so a read past it is caught.
  const std::string_view value(reinterpret_cast<const char*>(data), size);

  std::string_view cursor = value;
  while (!cursor.empty()) {
    tw::CMailAddress address;
    const std::size_t used = tw::ParseAddress(cursor, address);
    // Every call must move on, or a list walk could loop for ever.
    if (used == 0 || used > cursor.size()) std::abort();
    cursor.remove_prefix(used);
  }

  std::vector<tw::CMailAddress> list;
  tw::ParseAddressList(value, list, tw::CMailAddress::kTo);
  for (const auto& a : list) {
    if (a.address.empty() || a.address.size() > tw::CMailAddress::kMaxAddressBytes ||
        tw::CountChars(a.name) > tw::CMailAddress::kMaxNameChars)
      std::abort();
  }

  // The display texts are decoded before they are cut: whatever the bytes, they stay within
  // their limits.
  tw::CMessageSummary summary;
  tw::CHeaderNotes notes;
  for (const char* field : {"Subject:", "From:", "To:"})
    tw::ParseHeaderLine(field + std::string(value), summary, tw::HeaderFields::kEnvelope, &notes);
  if (tw::CountChars(summary.subject) > tw::CMessageSummary::kMaxSubjectChars ||
      tw::CountChars(summary.from.name) > tw::CMailAddress::kMaxNameChars)
    std::abort();
  for (const auto& a : summary.recipients)
    if (tw::CountChars(a.name) > tw::CMailAddress::kMaxNameChars) std::abort();

  if (tw::ConvertDate(value).size() != 19) std::abort();

  tw::CMessageText text;
  text.SetText(std::string(value), -1);
  if (text.BodyOffset() + text.GetBody()->size() != size) std::abort();
  return 0;
}
