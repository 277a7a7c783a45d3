/*
 * Walks a prompt through sequences of entries and checks the final verdict and the failure count.
 * It also checks that only what the password field keeps is compared.
 */
#include "password_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {

TEST(PasswordAttempts, ThreeWrongEntriesGiveUp) {
  struct Case {
    std::vector<std::string> typed;
    PasswordVerdict last;
    int failures;
  };
  const std::string password = "Tide1";
  // A trailing space counts as wrong, and so does an empty entry. An acceptance on the third try
  // leaves two failures on the count, because success does not reset it.
  const Case cases[] = {
      {{"Tide1"}, PasswordVerdict::Accepted, 0},
      {{"tide1"}, PasswordVerdict::TryAgain, 1},  // case counts
      {{"x", "Tide1 "}, PasswordVerdict::TryAgain, 2},
      {{"x", "y", "Tide1"}, PasswordVerdict::Accepted, 2},
      {{"x", "y", ""}, PasswordVerdict::GiveUp, 3},
  };
  for (const Case& c : cases) {
    CPasswordAttempts attempts(password);
    PasswordVerdict verdict = PasswordVerdict::Accepted;
    for (const auto& t : c.typed) verdict = attempts.Check(t);
    EXPECT_EQ(verdict, c.last) << c.typed.back();
    EXPECT_EQ(attempts.Failures(), c.failures) << c.typed.back();
  }
  EXPECT_STREQ(PasswordVerdictMessage(PasswordVerdict::TryAgain), "Password Incorrect");
  EXPECT_STREQ(PasswordVerdictMessage(PasswordVerdict::GiveUp), "Password Incorrect 3 times. Sorry");
}

TEST(PasswordAttempts, OnlyTheFirst29CharactersCount) {
  // The stored password fills the field. The typed text plus "z" is cut back to the same 29
  // characters and matches, while 28 'a' alone lacks the last character.
  const std::string stored = std::string(28, 'a') + "\xC3\xA9";  // 29 characters, 30 bytes
  CPasswordAttempts attempts(stored);
  EXPECT_EQ(attempts.Check(stored + "z"), PasswordVerdict::Accepted);
  EXPECT_EQ(attempts.Check(std::string(28, 'a')), PasswordVerdict::TryAgain);
}

}  // namespace tw
