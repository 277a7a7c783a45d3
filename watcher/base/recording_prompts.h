// Prompts for tests: each message is kept with everything it was shown with and answered as the
// test says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "prompts.h"

namespace tw::testing {

struct CShownPrompt {
  PromptOwner owner;
  std::string text, caption;
  PromptButtons buttons;
  PromptIcon icon;
};

class CRecordingPrompts : public CPrompts {
 public:
  explicit CRecordingPrompts(PromptAnswer answer = PromptAnswer::Yes) : answer(answer) {}

  PromptAnswer answer;
  std::vector<CShownPrompt> shown;
  // Runs as each message shows, for a test that looks at the screen at that moment.
  std::function<void(const CShownPrompt&)> onShow;

  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon icon) override {
    shown.push_back({owner, text, caption, buttons, icon});
    // A copy: what runs may show another message.
    if (onShow) onShow(CShownPrompt(shown.back()));
    return answer;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& prompt : shown) texts.push_back(prompt.text);
    return texts;
  }
};

}  // namespace tw::testing
