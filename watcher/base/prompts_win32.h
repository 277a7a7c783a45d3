// Prompts as Win32 message boxes.
#pragma once

#include "prompts.h"

namespace tw {

class CWin32Prompts : public CPrompts {
 public:
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon icon) override;
};

}  // namespace tw
