/*
 * Checks the player's option rules: command-line parsing, how each watcher message changes the
 * options, the playback rate fallback and the command sent for each dismissal action. Cases are
 * tables compared field by field through ExpectOptions. The message cases start from one fixed set
 * of options and apply each case's expected change to a copy. Any field a message should leave
 * alone therefore has to stay equal to the start.
 */
#include "player_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace tw::player {

// The names are indexed by the enum's underlying value, so their order must match RunMail = 0,
// EnvelopeInfo = 1, Nothing = 2, and the array must grow with the enum.
std::ostream& operator<<(std::ostream& out, PlayerAction action) {
  const char* names[] = {"RunMail", "EnvelopeInfo", "Nothing"};
  return out << names[static_cast<int>(action)];
}
// The same rule applies here: the order follows NotOurs, OptionChanged, Stop, LayOutAndPlay as
// declared.
std::ostream& operator<<(std::ostream& out, PlayerMessageEffect effect) {
  const char* names[] = {"NotOurs", "OptionChanged", "Stop", "LayOutAndPlay"};
  return out << names[static_cast<int>(effect)];
}

namespace {

// The default path is taken from a fresh CPlayerOptions, so cases without a file switch need not
// repeat the literal.
const std::string kDefaultFile = CPlayerOptions().file;

// SCOPED_TRACE attaches the command line or the message and wParam to every failure. Speed uses
// EXPECT_DOUBLE_EQ because LeadingDecimal builds 0.25 as 0.2 + 0.05, which need not equal the
// literal bit for bit.
void ExpectOptions(const CPlayerOptions& expected, const CPlayerOptions& actual, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(expected.file, actual.file);
  EXPECT_EQ(expected.size, actual.size);
  EXPECT_EQ(expected.blankScreen, actual.blankScreen);
  EXPECT_DOUBLE_EQ(expected.speed, actual.speed);
  EXPECT_EQ(expected.onTop, actual.onTop);
  EXPECT_EQ(expected.action, actual.action);
}

TEST(PlayerCommandLine, ReadsEverySwitch) {
  using A = PlayerAction;
  struct Case {
    std::string line;
    CPlayerOptions expected;
  };
  // Each expected CPlayerOptions is written in field order: file, size, blankScreen, speed, onTop,
  // action.
  const Case cases[] = {
      {"", {kDefaultFile, 0, false, 1.0, false, A::EnvelopeInfo}},
      {"/size=0 /speed=1.00 /action=E /file=C:\\clips\\new mail.avi",
       {"C:\\clips\\new mail.avi", 0, false, 1.0, false, A::EnvelopeInfo}},
      // Out-of-range sizes play at the movie's own size; speeds not above 0 at normal speed.
      {"/size=9 /speed=0 /file=a.avi", {"a.avi", 0, false, 1.0, false, A::EnvelopeInfo}},
      {"/size=-1 /speed=-2 /file=a.avi", {"a.avi", 0, false, 1.0, false, A::EnvelopeInfo}},
      {"/size=99999999999999999999 /speed=2.50", {kDefaultFile, 0, false, 2.5, false, A::EnvelopeInfo}},
      {"/size=5 /speed=0.25", {kDefaultFile, 5, false, 0.25, false, A::EnvelopeInfo}},
      {"/size= /speed=fast", {kDefaultFile, 0, false, 1.0, false, A::EnvelopeInfo}},
      // Action letters; a blank or nothing after the switch asks for nothing.
      {"/action=M ", {kDefaultFile, 0, false, 1.0, false, A::RunMail}},
      {"/action=m", {kDefaultFile, 0, false, 1.0, false, A::RunMail}},
      {"/action=e", {kDefaultFile, 0, false, 1.0, false, A::EnvelopeInfo}},
      {"/action=X", {kDefaultFile, 0, false, 1.0, false, A::Nothing}},
      {"/action=", {kDefaultFile, 0, false, 1.0, false, A::Nothing}},
      // The line as the watcher writes it for "No Action" with both flags.
      {"/size=2 /speed=1.50 /action=  /blankscreen /top /file=D:\\x.avi",
       {"D:\\x.avi", 2, true, 1.5, true, A::Nothing}},
      // Switches in any case, anywhere, in any order; the path keeps its own case.
      {"junk/TOP/SPEED=3/BlankScreen /Action=m/SIZE=4 /FILE=D:\\My Clips\\Bell.AVI",
       {"D:\\My Clips\\Bell.AVI", 4, true, 3.0, true, A::RunMail}},
      // Whatever follows the file switch is the path, switches included; they are still found
      // (the first of a repeated one counts).
      {"/size=1 /file=C:\\x.avi /top /size=4 /action=M",
       {"C:\\x.avi /top /size=4 /action=M", 1, false, 1.0, true, A::RunMail}},
      {"/file=", {"", 0, false, 1.0, false, A::EnvelopeInfo}},
  };
  for (const Case& c : cases) ExpectOptions(c.expected, ParsePlayerCommandLine(c.line), c.line);
}

TEST(PlayerMessages, ChangeOptionsWithClampsAndNeverTheFile) {
  using E = PlayerMessageEffect;
  // Every field differs from its default, so a message that reset a field it should not touch
  // would show up.
  const CPlayerOptions start{"C:\\bell.avi", 2, true, 1.5, false, PlayerAction::RunMail};
  struct Case {
    unsigned message;
    std::uintptr_t wParam;
    E effect;
    std::function<void(CPlayerOptions&)> change;
  };
  const auto same = [](CPlayerOptions&) {};
  // Speed 0 is stored as it arrives; the fallback to 1.0 lives only in PlaybackRate, tested below.
  // A wParam of -1 cast to uintptr_t is read back as signed and clamped to size 0. Any nonzero
  // wParam turns on the on-top flag. The numbers 1024 and 1032 sit just outside the handled range
  // and leave the options as they were.
  const Case cases[] = {
      {1025, 7, E::Stop, same},
      {1026, 3, E::OptionChanged, [](CPlayerOptions& o) { o.size = 3; }},
      {1026, 9, E::OptionChanged, [](CPlayerOptions& o) { o.size = 5; }},
      {1026, static_cast<std::uintptr_t>(-1), E::OptionChanged, [](CPlayerOptions& o) { o.size = 0; }},
      {1027, 250, E::OptionChanged, [](CPlayerOptions& o) { o.speed = 0.25; }},
      {1027, 0, E::OptionChanged, [](CPlayerOptions& o) { o.speed = 0; }},
      {1028, 1, E::OptionChanged, [](CPlayerOptions& o) { o.action = PlayerAction::EnvelopeInfo; }},
      {1028, 2, E::OptionChanged, [](CPlayerOptions& o) { o.action = PlayerAction::RunMail; }},
      {1028, 0, E::OptionChanged, [](CPlayerOptions& o) { o.action = PlayerAction::Nothing; }},
      {1028, 3, E::OptionChanged, [](CPlayerOptions& o) { o.action = PlayerAction::Nothing; }},
      {1029, 0, E::OptionChanged, [](CPlayerOptions& o) { o.blankScreen = false; }},
      {1030, 5, E::OptionChanged, [](CPlayerOptions& o) { o.onTop = true; }},
      {1031, 0, E::LayOutAndPlay, same},
      {1024, 1, E::NotOurs, same},
      {1032, 1, E::NotOurs, same},
  };
  for (const Case& c : cases) {
    CPlayerOptions options = start, expected = start;
    // Only the expected copy is changed here; the real options are changed by ApplyPlayerMessage
    // alone.
    c.change(expected);
    std::string what = std::to_string(c.message) + " " + std::to_string(c.wParam);
    EXPECT_EQ(c.effect, ApplyPlayerMessage(options, c.message, c.wParam)) << what;
    ExpectOptions(expected, options, what);
  }
}

TEST(PlayerMessages, RestartSequenceLeavesTheNewOptions) {
  // The sequence below is stop, then one message per option, then play. The file comes only from
  // this command line, since no message touches it. A speed of 1500 becomes 1.5.
  CPlayerOptions options = ParsePlayerCommandLine("/size=0 /speed=1.00 /action=E /file=C:\\a b.avi");
  const std::pair<unsigned, std::uintptr_t> sequence[] = {{1025, 0}, {1026, 4}, {1027, 1500}, {1028, 2},
                                                          {1029, 1}, {1030, 1}, {1031, 0}};
  PlayerMessageEffect last = PlayerMessageEffect::NotOurs;
  for (auto [message, wParam] : sequence) last = ApplyPlayerMessage(options, message, wParam);
  EXPECT_EQ(PlayerMessageEffect::LayOutAndPlay, last);
  ExpectOptions({"C:\\a b.avi", 4, true, 1.5, true, PlayerAction::RunMail}, options, "restart");
}

TEST(PlayerRate, SpeedsNotAboveZeroPlayAtNormalSpeed) {
  // Speeds that are zero or negative fall back to 1.0; positive ones pass through unchanged.
  const std::pair<double, double> cases[] = {{1.5, 1.5}, {0.25, 0.25}, {0.0, 1.0}, {-2.0, 1.0}};
  for (auto [speed, rate] : cases) EXPECT_DOUBLE_EQ(rate, PlaybackRate(speed)) << speed;
}

TEST(PlayerDismissal, CommandForEachAction) {
  // The values are the literal command numbers, so a change to the header's constants fails here.
  EXPECT_EQ(40003u, DismissalCommand(PlayerAction::EnvelopeInfo));
  EXPECT_EQ(40001u, DismissalCommand(PlayerAction::RunMail));
  EXPECT_EQ(0u, DismissalCommand(PlayerAction::Nothing));
}

}  // namespace
}  // namespace tw::player
