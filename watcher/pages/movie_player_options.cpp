/*
 * Translates between the stored movie player options and the dialog's control values. Window size
 * and acknowledge action are list indexes and the two flags are 0 or 1. The speed maps piecewise
 * onto the slider, 0 to 1 over positions 0 to 500 and 1 to 5 over 500 to 1000.
 */
#include "movie_player_options.h"

#include <cmath>

#include "global_settings.h"

namespace tw {

const char* const kMoviePlayerWindowSizes[6] = {"Default",    "Double Default", "1/16 Screen",
                                                "1/4 Screen", "1/2 Screen",     "Full Screen"};
const char* const kMoviePlayerAcknowledgeActions[3] = {"No Action", "View Envelope Info", "Run Mail"};
const int kMovieSpeedTicks[4] = {500, 625, 750, 875};

namespace {

constexpr double kMaxSpeed = 5.0;
// 500: the position of speed 1.
constexpr int kNormalSpeedPosition = kMovieSpeedMaxPosition / 2;

}  // namespace

// Truncates instead of rounding: 2.5 gives 500 + int(1.5 × 125 = 187.5) = 687, and 0.5 gives 250.
// Infinity clamps to 5 and so to 1000.
int MovieSpeedPosition(double speed) {
  // The registry holds the speed as text, which may be anything.
  if (std::isnan(speed) || speed < 0) speed = 0;
  if (speed > kMaxSpeed) speed = kMaxSpeed;
  if (speed <= 1) return static_cast<int>(speed * 500);
  return kNormalSpeedPosition + static_cast<int>((speed - 1) * 125);
}

// Not an exact inverse because of the truncation above: 687 gives 187 × 0.008 + 1 = 2.496, not
// 2.5.
double MovieSpeedAt(int position) {
  if (position <= kNormalSpeedPosition) return position * 0.002;
  return (position - kNormalSpeedPosition) * 0.008 + 1;
}

CMoviePlayerValues OpenMoviePlayerOptions(const CMoviePlayerOptions& options) {
  CMoviePlayerValues v;
  v.size = static_cast<int>(options.size);
  v.action = static_cast<int>(options.action);
  v.blankScreen = options.blankScreen != 0;
  v.onTop = options.onTop != 0;
  v.speedPosition = MovieSpeedPosition(options.speed);
  return v;
}

void AcceptMoviePlayerOptions(const CMoviePlayerValues& values, CMoviePlayerOptions& options) {
  // A negative index, such as the −1 of an empty list, leaves the stored value as it was.
  if (values.size >= 0) options.size = static_cast<std::uint32_t>(values.size);
  if (values.action >= 0) options.action = static_cast<std::uint32_t>(values.action);
  options.blankScreen = values.blankScreen ? 1 : 0;
  options.onTop = values.onTop ? 1 : 0;
  options.speed = MovieSpeedAt(values.speedPosition);
}

}  // namespace tw
