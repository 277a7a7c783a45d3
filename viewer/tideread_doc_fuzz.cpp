// Feeds arbitrary bytes to the viewer's document as a message file a stranger wrote.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tideread_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::viewer::CTidereadDoc doc;
  doc.OpenText(std::string(reinterpret_cast<const char*>(data), size), "+0");
  return 0;
}
