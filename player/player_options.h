// The movie player's settings: what its command line sets and how the watcher's messages change
// them while it plays. Portable, so the rules are tested without a window.
#pragma once

#include <cstdint>
#include <string>

namespace tw::player {

// What a left-click dismissal asks of the watcher.
enum class PlayerAction { RunMail = 0, EnvelopeInfo = 1, Nothing = 2 };

// Window sizes: the movie's own, double, 1/16, 1/4 and 1/2 of the screen, full screen.
constexpr int kMovieSizeOwn = 0;
constexpr int kMovieSizeDouble = 1;
constexpr int kMovieSizeSixteenth = 2;
constexpr int kMovieSizeQuarter = 3;
constexpr int kMovieSizeHalf = 4;
constexpr int kMovieSizeFullScreen = 5;

struct CPlayerOptions {
  std::string file = "h:\\tidewatch\\sounds\\e.avi";  // UTF-8
  int size = kMovieSizeOwn;
  bool blankScreen = false;
  double speed = 1.0;
  bool onTop = false;
  PlayerAction action = PlayerAction::EnvelopeInfo;
};

// The switches of a UTF-8 command line over the defaults. Each is found without regard to case;
// each is looked for in the whole line, so one written after "/file=" still counts, while
// "/file=" takes the rest of the line, that switch included, as the path (the watcher always
// writes the path last).
CPlayerOptions ParsePlayerCommandLine(const std::string& commandLine);

// The watcher's window messages.
constexpr unsigned kPlayerStopMessage = 1025;
constexpr unsigned kPlayerSizeMessage = 1026;
constexpr unsigned kPlayerSpeedMessage = 1027;   // wParam: speed x 1000
constexpr unsigned kPlayerActionMessage = 1028;  // 1 envelope, 2 run mail, else nothing
constexpr unsigned kPlayerBlankScreenMessage = 1029;
constexpr unsigned kPlayerOnTopMessage = 1030;
constexpr unsigned kPlayerPlayMessage = 1031;

// What the window does after a message has been applied to the options.
enum class PlayerMessageEffect { NotOurs, OptionChanged, Stop, LayOutAndPlay };

// wParam is read as the signed value the sender passed, so a negative size clamps to 0.
PlayerMessageEffect ApplyPlayerMessage(CPlayerOptions& options, unsigned message, std::uintptr_t wParam);

// The rate the media plays at: the speed, or 1.0 for one that is not above 0 (a message can
// carry 0, which no media component accepts).
double PlaybackRate(double speed);

// The command the watcher's window is posted after an OK dismissal; 0 when it is told nothing.
constexpr unsigned kOpenEnvelopeCommand = 40003;
constexpr unsigned kRunMailCommand = 40001;
unsigned DismissalCommand(PlayerAction action);

}  // namespace tw::player
