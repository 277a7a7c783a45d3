/*
 * Tests the activity log against a fake clock and a settings object that is changed between steps,
 * since the log rereads settings on every line. A recording view stands in for the log window and
 * counts openings, shown lines and clears.
 */
#include "activity_log.h"

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "global_settings.h"

namespace tw {

namespace {

// OpenForError marks the view open, so later lines go to ShowNewLine, as they do with the real
// window once it is shown.
struct CRecordingView : CActivityLogView {
  bool open = false;
  std::vector<std::string> shown;
  int opened = 0;
  int cleared = 0;
  bool IsOpen() const override { return open; }
  void ShowNewLine(const CLogEntry& e) override { shown.push_back(e.text); }
  void OpenForError() override {
    ++opened;
    open = true;
  }
  void ClearText() override { ++cleared; }
};

std::vector<std::string> Texts(const CActivityLog& log) {
  std::vector<std::string> t;
  for (const auto& e : log.Entries()) t.push_back(e.text);
  return t;
}

}  // namespace

class ActivityLog : public ::testing::Test {
 protected:
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
};

TEST_F(ActivityLog, NewestFirstWithTimeStamps) {
  log.AddInformation("first");
  // Sixty seconds on moves the second stamp one minute later, and FormatAll lists that line first.
  clock.now += 60;
  log.AddError("second");
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_EQ(log.FormatAll(), "[2023/11/14 22:14] second\r\n[2023/11/14 22:13] first\r\n");
}

TEST_F(ActivityLog, LevelsDecideWhatIsKept) {
  struct Case {
    std::uint32_t level;
    std::vector<std::string> kept;
    std::vector<std::string> afterClear;
  } cases[] = {
      {0, {"err", "info"}, {"Log cleared manually."}},
      {1, {"err"}, {}},
      {2, {"err", "info"}, {"Log cleared manually."}},
  };
  // Each level gets a fresh log. At errors-only (1) information is dropped, and ClearManually
  // leaves nothing because its notice is information. Every level drops the error flag on
  // clearing.
  for (const auto& c : cases) {
    settings.logOnlyErrors = c.level;
    CActivityLog l(settings, clock);
    l.AddInformation("info");
    l.AddError("err");
    EXPECT_EQ(Texts(l), c.kept) << "level " << c.level;
    EXPECT_TRUE(l.ErrorFlag());
    l.ClearManually();
    EXPECT_EQ(Texts(l), c.afterClear) << "level " << c.level;
    EXPECT_FALSE(l.ErrorFlag());
    EXPECT_EQ(l.Troubleshooting(), c.level == 2);
  }
}

// With a limit of 3, the third line finds two held (2+1>=3) and clears them first.
TEST_F(ActivityLog, OverflowLimitThree) {
  settings.errorLogOverflow = 3;
  log.AddInformation("one");
  log.AddInformation("two");
  log.AddInformation("three");
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"three", "Log cleared due to overflow."}));
  log.AddInformation("four");
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"four", "Log cleared due to overflow."}));
}

TEST_F(ActivityLog, OverflowKeepsTheErrorThatCausedItAndEndsWithTinyLimits) {
  settings.errorLogOverflow = 2;
  log.AddInformation("one");
  // The overflow clear drops the flag before the error goes in, and AddError sets it afterwards,
  // so the flag stays set.
  log.AddError("boom");
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"boom", "Log cleared due to overflow."}));
  EXPECT_TRUE(log.ErrorFlag());

  // With a limit of 1 every add clears, even with one line held (1+1>=1). The notice goes in
  // without another limit check, so the add ends with two lines and with the flag dropped by the
  // clear.
  settings.errorLogOverflow = 1;
  log.AddInformation("x");
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"x", "Log cleared due to overflow."}));
  EXPECT_FALSE(log.ErrorFlag());

  settings.logOnlyErrors = 1;  // errors only: the overflow line is not added either
  settings.errorLogOverflow = 2;
  CActivityLog quiet(settings, clock);
  quiet.AddError("a");
  // The second error finds one line held (1+1>=2), so the first is cleared away.
  quiet.AddError("b");
  EXPECT_EQ(Texts(quiet), (std::vector<std::string>{"b"}));
}

TEST_F(ActivityLog, LongTextsAreCut) {
  // 300 characters are cut to kMaxChars, which is 255.
  log.AddInformation(std::string(300, 'x'));
  EXPECT_EQ(log.Entries().front().text, std::string(255, 'x'));
}

TEST_F(ActivityLog, ViewFollowsTheLog) {
  CRecordingView view;
  log.SetView(&view);
  log.AddError("quiet error");  // "ShowEachError" off: the window stays closed
  EXPECT_EQ(view.opened, 0);
  // The log reads the switch at each line, so turning it on here takes effect for the next error.
  settings.showEachError = 1;
  log.AddInformation("info");  // information never opens it
  EXPECT_EQ(view.opened, 0);
  log.AddError("loud error");
  EXPECT_EQ(view.opened, 1);
  log.AddInformation("next");  // open: every line is shown at the top
  log.AddError("again");
  EXPECT_EQ(view.opened, 1);
  EXPECT_EQ(view.shown, (std::vector<std::string>{"next", "again"}));
  // Clear also tells the view to empty its text.
  log.Clear();
  EXPECT_EQ(view.cleared, 1);
  EXPECT_EQ(log.Count(), 0u);
}

}  // namespace tw
