// Questions and messages to the user. Portable code asks through this seam and never shows
// a window itself; a message box may run a nested message loop, so callers must tolerate
// re-entry while it is open.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// A window handle as a number; 0 for no owner.
using PromptOwner = std::uintptr_t;

class CPrompts {
 public:
  virtual ~CPrompts() = default;
  virtual PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                               PromptButtons buttons, PromptIcon icon) = 0;
};

}  // namespace tw
