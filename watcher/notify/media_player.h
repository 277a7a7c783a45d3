// Playing a notification's media file: sounds directly, videos by the system's player or by
// the continuous movie player, anything else through the shell. The decisions are portable;
// every platform call goes through the desktop and prompts seams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop.h"

namespace tw {

class CPrompts;
struct CGlobalSettings;
struct CMoviePlayerOptions;

enum class MediaKind { Sound, Video, Other };

// By the end of the path, in any letter case.
MediaKind ClassifyMediaFile(const std::string& path);
// ".cmd" and ".bat" files, whose parameters are cut to kBatchParametersLimit characters.
bool IsBatchFile(const std::string& path);
constexpr std::size_t kBatchParametersLimit = 127;

// The movie player's program file, beside the watcher's own.
constexpr const char* kMoviePlayerFile = "Tidereel.exe";
// The title of a running movie player's window.
constexpr const char* kMoviePlayerTitle = "Vivevaduva";
constexpr int kMoviePlayerSearchTries = 3;
constexpr unsigned kMoviePlayerSearchPauseMs = 100;

// The command line that starts the movie player on path with these options; the path goes
// last and unquoted, since the player takes the rest of the line as the file.
std::string MoviePlayerCommandLine(const CMoviePlayerOptions& options, const std::string& path);

struct CPlayerMessage {
  unsigned message = 0;
  std::uintptr_t wParam = 0;
};
inline bool operator==(const CPlayerMessage& a, const CPlayerMessage& b) {
  return a.message == b.message && a.wParam == b.wParam;
}

// What a running movie player is sent, in order (every lParam is 0): stop, the five options,
// then play again with them.
std::vector<CPlayerMessage> MoviePlayerRestartMessages(const CMoviePlayerOptions& options);

class CMediaPlayer {
 public:
  // The settings are read at each call, so changed options apply to the next file.
  CMediaPlayer(CDesktop& desktop, CPrompts& prompts, const CGlobalSettings& settings);

  // 0 when nothing was done (no path, or a sound that could not be played); otherwise 1.
  // Empty parameters and directory count as none. A video that cannot be started shows
  // "Error running media file." owned by owner; anything else fails quietly.
  int PlayMediaFile(DesktopWindow owner, const std::string& path, const std::string& parameters,
                    const std::string& directory);

 private:
  void PlayVideo(DesktopWindow owner, const std::string& path);
  void ReportVideoFailure(DesktopWindow owner);

  CDesktop& m_desktop;
  CPrompts& m_prompts;
  const CGlobalSettings& m_settings;
};

}  // namespace tw
