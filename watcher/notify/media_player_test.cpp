/*
 * Tests the portable media decisions against recording fakes. CRecordingDesktop writes each
 * desktop call as one text line and returns scripted results, and CRecordingPrompts records each
 * box shown and checks its buttons and icon. The MediaPlayer fixture wires both, with fresh
 * settings, into a CMediaPlayer and always plays with owner 5. The tests then compare the whole
 * ordered event list, so both extra and reordered calls fail.
 */
#include "media_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global_settings.h"
#include "prompts.h"

namespace tw {

namespace {

// Records every desktop call as one line; a player window appears at the given search.
class CRecordingDesktop : public CDesktop {
 public:
  std::vector<std::string> events;
  // The result of both Open and OpenWithVerb, so a test can make every shell open fail at once.
  bool openSucceeds = true;
  bool soundPlays = true;
  // Compared against the running count in FindWindowTitled. The count is never reset, so within
  // one test the number refers to the whole test's searches.
  int playerFoundAtSearch = 0;  // 1-based; 0 for never
  int searches = 0;

  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string& suffix) override {
    events.push_back("find ending " + suffix);
    // Always finds nothing and records the call. None of the expected event lists below contain
    // it.
    return {};
  }
  void BringForward(DesktopWindow window) override { events.push_back("forward " + std::to_string(window)); }
  bool Open(const std::string& path, const std::string& parameters, const std::string& directory) override {
    events.push_back("open " + path + " | " + parameters + " | " + directory);
    return openSucceeds;
  }
  bool OpenWithVerb(DesktopWindow owner, const std::string& verb, const std::string& path,
                    const std::string& parameters, const std::string& directory) override {
    // An empty verb leaves "verb= " and empty parameters and directory give "|  | ", the forms the
    // expected strings spell out.
    events.push_back("open owner=" + std::to_string(owner) + " verb=" + verb + " " + path + " | " +
                     parameters + " | " + directory);
    return openSucceeds;
  }
  bool PlaySoundFile(const std::string& path) override {
    events.push_back("sound " + path);
    return soundPlays;
  }
  void Beep() override { events.push_back("beep"); }
  DesktopWindow FindWindowTitled(const std::string& title) override {
    events.push_back("find " + title);
    // The pre-increment makes the first search number 1, so a setting of 0 never matches and the
    // window is never found. A match returns window 77.
    return ++searches == playerFoundAtSearch ? 77 : 0;
  }
  std::intptr_t SendWindowMessage(DesktopWindow window, unsigned message, std::uintptr_t wParam,
                                  std::intptr_t lParam) override {
    // All four values are written in decimal, so player messages appear as 1025 to 1031.
    events.push_back("send " + std::to_string(window) + " " + std::to_string(message) + " " +
                     std::to_string(wParam) + " " + std::to_string(lParam));
    return 0;
  }
  void Wait(unsigned milliseconds) override { events.push_back("wait " + std::to_string(milliseconds)); }
  // Ends in a backslash, so the launched program appears as "C:\Program
  // Files\Tidewatch\Tidereel.exe".
  std::string ProgramFolder() override { return "C:\\Program Files\\Tidewatch\\"; }
};

class CRecordingPrompts : public CPrompts {
 public:
  std::vector<std::string> shown;
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon icon) override {
    // Every box the media player shows must be an Ok box with an error icon. Any other kind fails
    // the test here.
    EXPECT_EQ(buttons, PromptButtons::Ok);
    EXPECT_EQ(icon, PromptIcon::Error);
    // The owner comes first, so kErrorBox also checks that the fixture's owner 5 reached the box.
    shown.push_back(std::to_string(owner) + " " + caption + ": " + text);
    return PromptAnswer::Ok;
  }
};

const std::string kErrorBox = "5 Tidewatch Error: Error running media file.";

}  // namespace

// ".wav" alone is a sound because it is checked before the length guard. ".qt" alone is too short
// to be a video, while "a.QT" at four characters is a video.
TEST(MediaFileKind, ByTheEndOfThePathInAnyCase) {
  struct Case {
    const char* path;
    MediaKind kind;
  } cases[] = {
      {"C:\\sounds\\chime.wav", MediaKind::Sound},
      {"C:\\SOUNDS\\CHIME.WAV", MediaKind::Sound},
      {"x.wav", MediaKind::Sound},
      {".wav", MediaKind::Sound},
      {"chime.wave", MediaKind::Other},
      {"clip.avi", MediaKind::Video},
      {"clip.MOV", MediaKind::Video},
      {"clip.Ram", MediaKind::Video},
      {"clip.mpg", MediaKind::Video},
      {"clip.mpeg", MediaKind::Video},
      {"CLIP.MPEG", MediaKind::Video},
      {"clip.qt", MediaKind::Video},
      {"a.QT", MediaKind::Video},
      {".qt", MediaKind::Other},  // shorter than four characters
      {"clip.mp4", MediaKind::Other},
      {"clip.avi.txt", MediaKind::Other},
      {"run.bat", MediaKind::Other},
      {"", MediaKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyMediaFile(c.path), c.kind) << c.path;
}

TEST(MediaFileKind, BatchFilesByTheirLastFourCharacters) {
  EXPECT_TRUE(IsBatchFile("C:\\tools\\alert.bat"));
  EXPECT_TRUE(IsBatchFile("C:\\tools\\ALERT.CMD"));
  EXPECT_FALSE(IsBatchFile("C:\\tools\\alert.exe"));
  // The last four characters are "atch", so this is not a batch file.
  EXPECT_FALSE(IsBatchFile("C:\\tools\\alert.batch"));
}

// The option fields run size, blankScreen, onTop, action, speed. Default options give size 0,
// speed 1.00 and action E. Speed 4.999 prints as "5.00", and action 7 gives an empty value.
TEST(MoviePlayerCommandLine, SwitchesThenTheFileLast) {
  struct Case {
    CMoviePlayerOptions options;
    const char* expected;
  } cases[] = {
      {{}, "/size=0 /speed=1.00 /action=E /file=C:\\My Movies\\tide.avi"},
      {{2, 0, 0, 2, 0.5}, "/size=2 /speed=0.50 /action=M /file=C:\\My Movies\\tide.avi"},
      {{5, 1, 0, 0, 2.25}, "/size=5 /speed=2.25 /action= /blankscreen /file=C:\\My Movies\\tide.avi"},
      {{1, 0, 1, 7, 1.0}, "/size=1 /speed=1.00 /action= /top /file=C:\\My Movies\\tide.avi"},
      {{3, 1, 1, 1, 4.999}, "/size=3 /speed=5.00 /action=E /blankscreen /top /file=C:\\My Movies\\tide.avi"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoviePlayerCommandLine(c.options, "C:\\My Movies\\tide.avi"), c.expected) << c.expected;
}

TEST(MoviePlayerCommandLine, RestartMessagesCarryTheOptionsInOrder) {
  CMoviePlayerOptions options{4, 1, 0, 2, 1.5};
  // 1025 to 1031 are WM_USER+1 to +7. For options {4, 1, 0, 2, 1.5}, size is 4, speed is 1500,
  // action is 2, blank screen is 1 and on-top is 0.
  std::vector<CPlayerMessage> expected{{1025, 0}, {1026, 4}, {1027, 1500}, {1028, 2},
                                       {1029, 1}, {1030, 0}, {1031, 0}};
  EXPECT_EQ(MoviePlayerRestartMessages(options), expected);
  // Thousandths are truncated, not rounded.
  options.speed = 0.0019;
  // 0.0019 × 1000 = 1.9, which truncates to 1.
  EXPECT_EQ(MoviePlayerRestartMessages(options)[2].wParam, 1u);
}

class MediaPlayer : public ::testing::Test {
 protected:
  int Play(const std::string& path, const std::string& parameters = "", const std::string& directory = "") {
    return player.PlayMediaFile(5, path, parameters, directory);
  }

  CRecordingDesktop desktop;
  CRecordingPrompts prompts;
  CGlobalSettings settings;
  // Declared after the three members it refers to, so they are constructed before the player takes
  // references to them.
  CMediaPlayer player{desktop, prompts, settings};
};

TEST_F(MediaPlayer, AnEmptyPathDoesNothing) {
  EXPECT_EQ(Play("", "x", "C:\\"), 0);
  EXPECT_TRUE(desktop.events.empty());
}

TEST_F(MediaPlayer, SoundsArePlayedAndTheirResultReturned) {
  EXPECT_EQ(Play("C:\\Sounds\\NEWMAIL.WAV", "ignored", "C:\\"), 1);
  desktop.soundPlays = false;
  // A failed sound returns 0 without any prompt, unlike a failed video.
  EXPECT_EQ(Play("C:\\Sounds\\missing.wav"), 0);
  EXPECT_EQ(desktop.events,
            (std::vector<std::string>{"sound C:\\Sounds\\NEWMAIL.WAV", "sound C:\\Sounds\\missing.wav"}));
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MediaPlayer, VideosGoToThePlayVerbWhenTheMoviePlayerIsNotInUse) {
  settings.useTidereel = 0;
  // "params" and "C:\Movies" are dropped: the play verb gets neither.
  EXPECT_EQ(Play("C:\\Movies\\tide.mpeg", "params", "C:\\Movies"), 1);
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"open owner=5 verb=play C:\\Movies\\tide.mpeg |  | "}));
  EXPECT_TRUE(prompts.shown.empty());

  desktop.openSucceeds = false;
  // A failed open still returns 1, with the error box as the only sign of failure.
  EXPECT_EQ(Play("C:\\Movies\\tide.qt"), 1);
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{kErrorBox}));
}

TEST_F(MediaPlayer, ARunningMoviePlayerIsRestartedWithTheCurrentOptions) {
  settings.moviePlayer = {3, 0, 1, 0, 0.75};
  // Found on the second search, so there is exactly one wait. With options {3, 0, 1, 0, 0.75} the
  // messages carry size 3, speed 750, action 0, blank screen 0 and on-top 1.
  desktop.playerFoundAtSearch = 2;
  EXPECT_EQ(Play("C:\\Movies\\tide.avi"), 1);
  EXPECT_EQ(desktop.events,
            (std::vector<std::string>{"find Vivevaduva", "wait 100", "find Vivevaduva", "send 77 1025 0 0",
                                      "send 77 1026 3 0", "send 77 1027 750 0", "send 77 1028 0 0",
                                      "send 77 1029 0 0", "send 77 1030 1 0", "send 77 1031 0 0"}));
}

TEST_F(MediaPlayer, TheMoviePlayerIsStartedAfterThreeSearchesFindNone) {
  // Default settings use the movie player. The launch drops "params" and "C:\Movies" and uses
  // owner 0.
  EXPECT_EQ(Play("C:\\My Movies\\tide.mov", "params", "C:\\Movies"), 1);
  EXPECT_EQ(desktop.events,
            (std::vector<std::string>{"find Vivevaduva", "wait 100", "find Vivevaduva", "wait 100",
                                      "find Vivevaduva", "wait 100",
                                      "open owner=0 verb= C:\\Program Files\\Tidewatch\\Tidereel.exe | "
                                      "/size=0 /speed=1.00 /action=E /file=C:\\My Movies\\tide.mov | "}));
  EXPECT_TRUE(prompts.shown.empty());

  desktop.openSucceeds = false;
  EXPECT_EQ(Play("C:\\My Movies\\tide.mov"), 1);
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{kErrorBox}));
}

TEST_F(MediaPlayer, OtherFilesGoToTheShellWithTheirParametersQuietly) {
  desktop.openSucceeds = false;
  EXPECT_EQ(Play("C:\\Docs\\note.txt", "/p", "C:\\Docs"), 1);
  EXPECT_EQ(desktop.events,
            (std::vector<std::string>{"open owner=5 verb= C:\\Docs\\note.txt | /p | C:\\Docs"}));
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MediaPlayer, BatchFileParametersAreCutTo127Characters) {
  // 200 characters cut to 127 leaves all 120 'a's and 7 'b's.
  const std::string longParameters = std::string(120, 'a') + std::string(80, 'b');
  const std::string cut = std::string(120, 'a') + std::string(7, 'b');
  // Counted in characters: a two-byte character counts once.
  const std::string wide = std::string(126, 'a') + "\xC3\xA9" + "zz";
  struct Case {
    const char* path;
    std::string parameters;
    std::string passed;
  } cases[] = {
      {"C:\\tools\\alert.bat", longParameters, cut},
      {"C:\\tools\\ALERT.CMD", longParameters, cut},
      {"C:\\tools\\alert.bat", wide, std::string(126, 'a') + "\xC3\xA9"},
      {"C:\\tools\\alert.bat", std::string(127, 'c'), std::string(127, 'c')},
      {"C:\\tools\\alert.exe", longParameters, longParameters},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so each one is checked against exactly one shell call.
    desktop.events.clear();
    EXPECT_EQ(Play(c.path, c.parameters, "C:\\tools"), 1);
    EXPECT_EQ(desktop.events, (std::vector<std::string>{std::string("open owner=5 verb= ") + c.path + " | " +
                                                        c.passed + " | C:\\tools"}))
        << c.path << " " << c.parameters.size();
  }
}

}  // namespace tw
