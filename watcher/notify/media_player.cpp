/*
 * Decides how to play a notification's media file and carries it out only through the CDesktop and
 * CPrompts seams. ClassifyMediaFile picks the route from the path's ending: sounds go to
 * PlaySoundFile, videos to PlayVideo, and anything else to the shell with OpenWithVerb and an
 * empty verb. PlayVideo either uses the system's "play" verb or, when settings.useTidereel is set,
 * restarts a running movie player or launches one. Restarting uses MoviePlayerRestartMessages and
 * launching uses MoviePlayerCommandLine, so both routes read the same options.
 */
#include "media_player.h"

#include "global_settings.h"
#include "prompts.h"
#include "text.h"

namespace tw {

namespace {

// The size check comes first: without it the unsigned subtraction would wrap and substr would
// throw for a text shorter than the ending.
bool EndsWithNoCase(const std::string& text, const char* ending) {
  std::string end(ending);
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// The movie player's window messages: WM_USER plus these.
constexpr unsigned kUserMessage = 0x0400;
// These values are 1025 to 1031, the numbers the player window and the tests expect.
constexpr unsigned kPlayerStop = kUserMessage + 1;
constexpr unsigned kPlayerSize = kUserMessage + 2;
constexpr unsigned kPlayerSpeed = kUserMessage + 3;
constexpr unsigned kPlayerAction = kUserMessage + 4;
constexpr unsigned kPlayerBlankScreen = kUserMessage + 5;
constexpr unsigned kPlayerOnTop = kUserMessage + 6;
constexpr unsigned kPlayerPlay = kUserMessage + 7;

}  // namespace

MediaKind ClassifyMediaFile(const std::string& path) {
  // ".wav" is tested before the length guard, so the bare name ".wav" (four characters) still
  // counts as a sound.
  if (EndsWithNoCase(path, ".wav")) return MediaKind::Sound;
  // ".qt" alone, three characters, is a name and not a video.
  if (path.size() < 4) return MediaKind::Other;
  // Only the final ending counts: "clip.avi.txt" is Other.
  for (const char* ending : {".avi", ".mov", ".ram", ".mpg", ".mpeg", ".qt"})
    if (EndsWithNoCase(path, ending)) return MediaKind::Video;
  return MediaKind::Other;
}

bool IsBatchFile(const std::string& path) {
  return EndsWithNoCase(path, ".cmd") || EndsWithNoCase(path, ".bat");
}

// Traced for size 2, action 2, speed 0.5 and neither flag: "/size=2 /speed=0.50 /action=M
// /file=<path>".
std::string MoviePlayerCommandLine(const CMoviePlayerOptions& options, const std::string& path) {
  std::string line = "/size=" + std::to_string(static_cast<int>(options.size)) +
                     " /speed=" + FormatSpeed(options.speed) + " /action=";
  switch (options.action) {
    case 1: line += "E "; break;
    case 2: line += "M "; break;
    // Any action other than 1 or 2 leaves "/action=" with no value, followed by the separating
    // space.
    default: line += " "; break;
  }
  if (options.blankScreen) line += "/blankscreen ";
  if (options.onTop) line += "/top ";
  return line + "/file=" + path;
}

std::vector<CPlayerMessage> MoviePlayerRestartMessages(const CMoviePlayerOptions& options) {
  // The player takes the speed in thousandths, truncated.
  auto speed = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(options.speed * 1000));
  // The first value, the speed, goes through a signed cast, which truncates toward zero: 1.5 gives
  // 1500 and 0.0019 gives 1. The two flags are passed as 0 or 1.
  return {{kPlayerStop, 0},
          {kPlayerSize, options.size},
          {kPlayerSpeed, speed},
          {kPlayerAction, options.action},
          {kPlayerBlankScreen, options.blankScreen},
          {kPlayerOnTop, options.onTop},
          {kPlayerPlay, 0}};
}

CMediaPlayer::CMediaPlayer(CDesktop& desktop, CPrompts& prompts, const CGlobalSettings& settings)
    : m_desktop(desktop), m_prompts(prompts), m_settings(settings) {}

int CMediaPlayer::PlayMediaFile(DesktopWindow owner, const std::string& path, const std::string& parameters,
                                const std::string& directory) {
  // Returns before any desktop call, so parameters and directory are ignored.
  if (path.empty()) return 0;
  switch (ClassifyMediaFile(path)) {
    // Only the sound route can return 0. Its parameters and directory are never used.
    case MediaKind::Sound: return m_desktop.PlaySoundFile(path) ? 1 : 0;
    // Reports 1 even when the video fails, since PlayVideo shows its own error box.
    case MediaKind::Video: PlayVideo(owner, path); return 1;
    case MediaKind::Other: break;
  }
  // A batch file's command line has room for no more.
  std::string shown = IsBatchFile(path) ? CutChars(parameters, kBatchParametersLimit) : parameters;
  // The result is ignored, so a failed open still returns 1 with no prompt.
  m_desktop.OpenWithVerb(owner, "", path, shown, directory);
  return 1;
}

void CMediaPlayer::PlayVideo(DesktopWindow owner, const std::string& path) {
  if (!m_settings.useTidereel) {
    // The play verb gets no parameters and no directory, whatever the caller passed.
    if (!m_desktop.OpenWithVerb(owner, "play", path, "", "")) ReportVideoFailure(owner);
    return;
  }
  DesktopWindow player = 0;
  // A player started by the previous notification may not have its window yet.
  for (int attempt = 0; attempt < kMoviePlayerSearchTries && !player; ++attempt) {
    player = m_desktop.FindWindowTitled(kMoviePlayerTitle);
    if (!player) m_desktop.Wait(kMoviePlayerSearchPauseMs);
  }
  if (player) {
    // The running player keeps its movie and plays it again with the current options.
    for (const CPlayerMessage& m : MoviePlayerRestartMessages(m_settings.moviePlayer))
      m_desktop.SendWindowMessage(player, m.message, m.wParam, 0);
    return;
  }
  // ProgramFolder is expected to end in a backslash, since the file name is appended directly.
  std::string program = m_desktop.ProgramFolder() + kMoviePlayerFile;
  // Launched with owner 0, while the error box below still uses the caller's owner.
  if (!m_desktop.OpenWithVerb(0, "", program, MoviePlayerCommandLine(m_settings.moviePlayer, path), ""))
    ReportVideoFailure(owner);
}

void CMediaPlayer::ReportVideoFailure(DesktopWindow owner) {
  m_prompts.Message(owner, "Error running media file.", "Tidewatch Error", PromptButtons::Ok,
                    PromptIcon::Error);
}

}  // namespace tw
