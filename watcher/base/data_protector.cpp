/*
 * Seals text by writing a fixed tag and then each byte XOR-ed with a key that advances after every
 * byte, and unseals by checking the tag and running the same key sequence over the rest. Setting
 * failNext makes the next Protect alone fail, leaving sealed untouched.
 */
#include "data_protector.h"

namespace tw {

namespace {
const char kTag[] = "TWTEST";
constexpr std::size_t kTagSize = sizeof(kTag) - 1;
}  // namespace

bool CTestDataProtector::Protect(const std::string& plain, std::vector<std::uint8_t>& sealed) {
  if (failNext) {
    failNext = false;
    return false;
  }
  sealed.assign(kTag, kTag + kTagSize);
  std::uint8_t k = m_key;
  for (unsigned char c : plain) {
    sealed.push_back(static_cast<std::uint8_t>(c ^ k));
    k = static_cast<std::uint8_t>(k * 33 + 7);
  }
  return true;
}

bool CTestDataProtector::Unprotect(const std::vector<std::uint8_t>& sealed, std::string& plain) {
  // Input without the whole tag is refused and plain is left unchanged; a sealed value of the tag
  // alone unseals to an empty string.
  if (sealed.size() < kTagSize || !std::equal(kTag, kTag + kTagSize, sealed.begin())) return false;
  std::string out;
  std::uint8_t k = m_key;
  for (std::size_t i = kTagSize; i < sealed.size(); ++i) {
    out += static_cast<char>(sealed[i] ^ k);
    k = static_cast<std::uint8_t>(k * 33 + 7);
  }
  plain = out;
  return true;
}

}  // namespace tw
