#include "player_options.h"

#include <algorithm>
#include <cctype>

namespace tw::player {

namespace {

char LowerAscii(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where name (lower case) starts in text, in any letter case; npos when absent.
std::size_t FindNoCase(const std::string& text, const std::string& name) {
  auto it = std::search(text.begin(), text.end(), name.begin(), name.end(),
                        [](char a, char b) { return LowerAscii(a) == b; });
  return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

// The text after the switch, or null when the switch is absent. The pointer stays inside text.
const char* AfterSwitch(const std::string& text, const std::string& name) {
  std::size_t at = FindNoCase(text, name);
  return at == std::string::npos ? nullptr : text.c_str() + at + name.size();
}

// An optional sign and decimal digits, as far as they go; 0 without digits. Saturates instead of
// overflowing, since any value outside the sizes is refused anyway.
long long LeadingInteger(const char* p) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; IsDigit(*p); ++p) value = std::min<long long>(value * 10 + (*p - '0'), 1000000000LL);
  return negative ? -value : value;
}

// An optional sign, digits and a fraction after '.', as far as they go; 0 without digits. Read
// by hand so the decimal point does not follow the user's locale.
double LeadingDecimal(const char* p) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double value = 0;
  for (; IsDigit(*p); ++p) value = std::min(value * 10 + (*p - '0'), 1e9);
  if (*p == '.') {
    double scale = 0.1;
    for (++p; IsDigit(*p); ++p, scale /= 10) value += (*p - '0') * scale;
  }
  return negative ? -value : value;
}

PlayerAction ActionForLetter(char letter) {
  switch (letter) {
    case 'E':
    case 'e': return PlayerAction::EnvelopeInfo;
    case 'M':
    case 'm': return PlayerAction::RunMail;
    default: return PlayerAction::Nothing;
  }
}

}  // namespace

CPlayerOptions ParsePlayerCommandLine(const std::string& commandLine) {
  CPlayerOptions options;
  const std::string& switches = commandLine;
  if (std::size_t at = FindNoCase(commandLine, "/file="); at != std::string::npos)
    options.file = commandLine.substr(at + 6);
  if (FindNoCase(switches, "/top") != std::string::npos) options.onTop = true;
  if (FindNoCase(switches, "/blankscreen") != std::string::npos) options.blankScreen = true;
  if (const char* p = AfterSwitch(switches, "/size=")) {
    long long size = LeadingInteger(p);
    options.size =
        size < kMovieSizeOwn || size > kMovieSizeFullScreen ? kMovieSizeOwn : static_cast<int>(size);
  }
  if (const char* p = AfterSwitch(switches, "/speed=")) {
    double speed = LeadingDecimal(p);
    options.speed = speed > 0 ? speed : 1.0;
  }
  if (const char* p = AfterSwitch(switches, "/action=")) options.action = ActionForLetter(*p);
  return options;
}

PlayerMessageEffect ApplyPlayerMessage(CPlayerOptions& options, unsigned message, std::uintptr_t wParam) {
  auto value = static_cast<std::intptr_t>(wParam);
  switch (message) {
    case kPlayerStopMessage: return PlayerMessageEffect::Stop;
    case kPlayerSizeMessage:
      options.size = static_cast<int>(std::clamp<std::intptr_t>(value, kMovieSizeOwn, kMovieSizeFullScreen));
      return PlayerMessageEffect::OptionChanged;
    case kPlayerSpeedMessage:
      options.speed = static_cast<double>(value) * 0.001;
      return PlayerMessageEffect::OptionChanged;
    case kPlayerActionMessage:
      options.action = value == 1   ? PlayerAction::EnvelopeInfo
                       : value == 2 ? PlayerAction::RunMail
                                    : PlayerAction::Nothing;
      return PlayerMessageEffect::OptionChanged;
    case kPlayerBlankScreenMessage:
      options.blankScreen = wParam != 0;
      return PlayerMessageEffect::OptionChanged;
    case kPlayerOnTopMessage: options.onTop = wParam != 0; return PlayerMessageEffect::OptionChanged;
    case kPlayerPlayMessage: return PlayerMessageEffect::LayOutAndPlay;
    default: return PlayerMessageEffect::NotOurs;
  }
}

double PlaybackRate(double speed) {
  return speed > 0 ? speed : 1.0;
}

unsigned DismissalCommand(PlayerAction action) {
  switch (action) {
    case PlayerAction::EnvelopeInfo: return kOpenEnvelopeCommand;
    case PlayerAction::RunMail: return kRunMailCommand;
    case PlayerAction::Nothing: break;
  }
  return 0;
}

}  // namespace tw::player
