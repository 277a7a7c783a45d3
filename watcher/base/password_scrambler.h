// The byte scrambler of older stored passwords. Each non-zero byte maps to a non-zero
// byte, so a scrambled string keeps its length and its terminator.
#pragma once

#include <string>

namespace tw {

void ScramblePassword(char* text);
void UnscramblePassword(char* text);
std::string ScramblePassword(std::string text);
std::string UnscramblePassword(std::string text);

}  // namespace tw
