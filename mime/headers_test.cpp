/*
 * Tests for reading header blocks: unfolding, skipping lines that are no field, case-free lookup,
 * finding where the body starts, and the bounds on the field count and on each field's size.
 */
#include "headers.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::mime {

// The mbox line, "not a field" and its continuation are dropped, and "Body:" after the empty line
// is never read, leaving four fields.
TEST(Headers, UnfoldsAndFindsFieldsWithoutCase) {
  const CHeaders headers = CHeaders::Parse(
      "From mbox-line Thu Dec 17 00:00:00 2026\r\n"
      "Subject: a long\r\n"
      "\tsubject  \r\n"
      "to : a@x\n"
      "Received: one\r\n"
      "not a field\r\n"
      " its continuation\r\n"
      "RECEIVED:two\r\n"
      "\r\n"
      "Body: not a field\r\n");
  ASSERT_EQ(headers.Fields().size(), 4u);
  // The fold keeps the tab that starts the continuation while the trailing blanks are trimmed.
  EXPECT_EQ(headers.Body("subject"), "a long\tsubject");
  EXPECT_EQ(headers.Fields()[1].name, "to");
  EXPECT_EQ(headers.Body("TO"), "a@x");
  const auto received = headers.FindAll("Received");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0]->body, "one");
  EXPECT_EQ(received[1]->body, "two");
  EXPECT_FALSE(headers.Has("Body"));
  EXPECT_EQ(headers.Body("Cc"), "");
}

TEST(Headers, BodyStartsAfterTheEmptyLine) {
  const struct {
    std::string entity;
    std::size_t offset;
  } cases[] = {
      {"A: 1\r\n\r\nbody", 8},   {"A: 1\n\nbody", 6}, {"\r\nbody", 2},  // no header fields
      {"A: 1\r\nB: 2\r\n", 12},                                         // no empty line: all header
      {"A: 1\r\n \r\nbody", 13},  // a line of blanks continues the field: no empty line
  };
  for (const auto& c : cases) EXPECT_EQ(CHeaders::BodyOffset(c.entity), c.offset) << c.entity;
}

TEST(Headers, KeepsBoundedFieldsAndCountsOfFields) {
  std::string block = "Subject: " + std::string(1024 * 1024, 'x') + "\r\n";
  for (int i = 0; i < 3000; ++i) block += "X-Many: " + std::to_string(i) + "\r\n";
  const CHeaders headers = CHeaders::Parse(block);
  EXPECT_EQ(headers.Body("Subject").size(), CHeaders::kMaxFieldBytes);
  EXPECT_EQ(headers.Fields().size(), CHeaders::kMaxFields);
  // Subject takes one of the 1000 slots, so X-Many 0 through 998 fill the rest.
  EXPECT_EQ(headers.Fields().back().body, std::to_string(CHeaders::kMaxFields - 2));
}

}  // namespace tw::mime
