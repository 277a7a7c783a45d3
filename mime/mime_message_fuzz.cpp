// Feeds arbitrary bytes to the MIME layer as a whole message, as a stranger might send one:
// parses it, walks every part at every depth, reads every structured field, decodes every body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "addresses.h"
#include "encoded_words.h"
#include "entity.h"

namespace {

void Walk(const tw::mime::CEntity& entity, std::size_t depth) {
  // The parser promises this bound; a deeper walk means it broke it.
  if (depth >= tw::mime::CEntity::kMaxDepth) std::abort();
  for (const auto& field : entity.Headers().Fields()) {
    if (field.body.size() > tw::mime::CHeaders::kMaxFieldBytes) std::abort();
    // Decoding may at most triple a text (Windows-1252 and U+FFFD take three bytes a byte).
    if (tw::mime::DecodeHeaderText(field.body).text.size() > 3 * field.body.size()) std::abort();
    for (const auto& address : tw::mime::ParseAddressList(field.body))
      if (tw::mime::DecodeHeaderText(address.displayName).text.size() > 3 * address.displayName.size())
        std::abort();
  }
  for (const auto& parameter : entity.ContentType().Parameters()) (void)parameter.DecodedValue();
  const tw::mime::CDisposition disposition = entity.Disposition();
  if (const tw::mime::CParameter* filename = disposition.Filename()) (void)filename->DecodedValue();
  (void)entity.Encoding();
  (void)entity.DecodedBody();
  const tw::mime::CBodyPartInfo info = entity.Info();
  if (info.type.empty() || info.subtype.empty() || info.encoding.empty()) std::abort();
  if (entity.Parts().size() > tw::mime::CEntity::kMaxParts) std::abort();
  for (std::size_t i = 0; i < entity.Parts().size(); ++i) {
    (void)entity.PartInfo(i);
    Walk(entity.Parts()[i], depth + 1);
  }
  if (entity.Message()) Walk(*entity.Message(), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tw::mime::CMessage message(std::string(reinterpret_cast<const char*>(data), size));
  Walk(message.Root(), 0);
  return 0;
}
