#include "password_scrambler.h"

#include <cstdint>

namespace tw {

namespace {
// b -> (b XOR kMix) + kOffset (mod 256). With kMix + kOffset == 256 only zero maps to
// zero, so no byte of a password can end the stored string early.
constexpr std::uint8_t kMix = 0xD5;
constexpr std::uint8_t kOffset = 0x2B;
static_assert((kMix + kOffset) % 256 == 0, "zero must be the only byte that maps to zero");
}  // namespace

void ScramblePassword(char* text) {
  for (; *text; ++text) {
    auto b = static_cast<std::uint8_t>(*text);
    *text = static_cast<char>(static_cast<std::uint8_t>((b ^ kMix) + kOffset));
  }
}

void UnscramblePassword(char* text) {
  for (; *text; ++text) {
    auto b = static_cast<std::uint8_t>(*text);
    *text = static_cast<char>(static_cast<std::uint8_t>(b - kOffset) ^ kMix);
  }
}

std::string ScramblePassword(std::string text) {
  ScramblePassword(text.data());
  return text;
}

std::string UnscramblePassword(std::string text) {
  UnscramblePassword(text.data());
  return text;
}

}  // namespace tw
