// The rules of the "Continuous Movie Player Options" dialog: its lists, the speed slider's
// scale and what OK stores.
#pragma once

#include <cstdint>

namespace tw {

struct CMoviePlayerOptions;

// The lists' entries, at the positions of the stored indexes.
extern const char* const kMoviePlayerWindowSizes[6];
extern const char* const kMoviePlayerAcknowledgeActions[3];

// The speed slider runs from 0 to kMovieSpeedMaxPosition: the left half covers the speeds 0 to 1,
// the right half 1 to 5, so that slowing down gets as much room as speeding up.
constexpr int kMovieSpeedMaxPosition = 1000;
extern const int kMovieSpeedTicks[4];

int MovieSpeedPosition(double speed);
double MovieSpeedAt(int position);

// The dialog's controls as plain values; an index of -1 is a list with nothing chosen.
struct CMoviePlayerValues {
  int size = 0;
  int action = 0;
  bool blankScreen = false;
  bool onTop = false;
  int speedPosition = 0;
};

CMoviePlayerValues OpenMoviePlayerOptions(const CMoviePlayerOptions& options);
// A list with nothing chosen keeps its stored value.
void AcceptMoviePlayerOptions(const CMoviePlayerValues& values, CMoviePlayerOptions& options);

}  // namespace tw
