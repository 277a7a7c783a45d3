/*
 * Tests for splitting a whole message into an entity tree: multipart bodies into parts,
 * message/rfc822 bodies into an enclosed message, and the header, media type, disposition and
 * transfer-decoding views of each entity. A small printer turns each tree into text so that one
 * string comparison checks a tree's whole shape. Further cases feed broken delimiters and hostile
 * inputs (deep nesting, huge bodies and fields, NUL bytes) and check that parsing still ends with
 * the bounded, readable result the assertions spell out.
 */
#include "entity.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::mime {

// The tree of a message as text: each entity as type/subtype, its parts in brackets.
std::string Tree(const CEntity& entity) {
  // A part with no Content-Type prints as "/", since both names are then empty; a trailing comma
  // follows every part, so two parts print as "x/y[a/b,c/d,]".
  std::string out = entity.ContentType().TypeName() + "/" + entity.ContentType().SubtypeName();
  // "!" marks the entity where nesting stopped, which is how the depth test finds the limit.
  if (entity.TooDeep()) out += "!";
  if (!entity.Parts().empty()) {
    out += "[";
    for (const auto& part : entity.Parts()) out += Tree(part) + ",";
    out += "]";
  }
  // An enclosed message prints in braces after any parts, so a message/rfc822 part shows as
  // "message/rfc822{...}".
  if (entity.Message()) out += "{" + Tree(*entity.Message()) + "}";
  return out;
}

TEST(Entity, SplitsMultipartBodiesIntoParts) {
  // The inner delimiter "--inner  " has trailing blanks and still counts, and the preamble and
  // epilogue sit outside every delimiter.
  const CMessage message(
      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
      "\r\n"
      "preamble\r\n"
      "--outer\r\n"
      "Content-Type: multipart/alternative; boundary=inner\r\n"
      "\r\n"
      "--inner\r\n"
      "\r\n"
      "plain text\r\n"
      "--inner  \r\n"
      "Content-Type: text/html\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n"
      "<p>caf=C3=A9</p>\r\n"
      "--inner--\r\n"
      "--outer\r\n"
      "Content-Type: message/rfc822\r\n"
      "\r\n"
      "Subject: inside\r\n"
      "Content-Type: multipart/mixed; boundary=deep\r\n"
      "\r\n"
      "--deep\r\n"
      "Content-Type: image/png\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"a.png\"\r\n"
      "Content-Description: a picture\r\n"
      "\r\n"
      "iVBO\r\n"
      "Rw==\r\n"
      "--deep--\r\n"
      "--outer--\r\n"
      "epilogue\r\n");
  const CEntity& root = message.Root();
  EXPECT_EQ(
      Tree(root),
      "multipart/mixed[multipart/alternative[/,text/html,],message/rfc822{multipart/mixed[image/png,]},]");
  // The preamble loses the line end before the first delimiter, while the epilogue keeps its
  // trailing CR LF because nothing follows it.
  EXPECT_EQ(root.Preamble(), "preamble");
  EXPECT_EQ(root.Epilogue(), "epilogue\r\n");
  const CEntity& alternative = root.Parts()[0];
  EXPECT_EQ(alternative.Parts()[0].Body(), "plain text");  // the CR LF before a delimiter is its own
  EXPECT_EQ(alternative.Parts()[1].DecodedBody(), "<p>caf\xc3\xa9</p>");
  const CEntity& inside = *root.Parts()[1].Message();
  EXPECT_EQ(inside.Headers().Body("Subject"), "inside");
  EXPECT_EQ(inside.Parts()[0].DecodedBody(), std::string("\x89PNG", 4));
  EXPECT_EQ(inside.Parts()[0].Disposition().Filename()->value, "a.png");

  // For a part without headers PartInfo reports the names "Text", "Plain" and "7bit" while Type()
  // below stays kNone, so the defaults exist only in the info. The info's body is the raw encoded
  // text, not the decoded one, and an index past the last part yields an all-empty info.
  const struct {
    CBodyPartInfo info;
    CBodyPartInfo expected;
  } infos[] = {
      {alternative.PartInfo(0), {"Text", "Plain", "7bit", "", "", "plain text"}},
      {alternative.PartInfo(1), {"text", "html", "quoted-printable", "", "", "<p>caf=C3=A9</p>"}},
      {inside.PartInfo(0),
       {"image", "png", "base64", "a picture", "attachment; filename=\"a.png\"", "iVBO\r\nRw=="}},
      {alternative.PartInfo(2), {}},
  };
  for (const auto& c : infos) {
    EXPECT_EQ(c.info.type, c.expected.type);
    EXPECT_EQ(c.info.subtype, c.expected.subtype);
    EXPECT_EQ(c.info.encoding, c.expected.encoding);
    EXPECT_EQ(c.info.description, c.expected.description);
    EXPECT_EQ(c.info.disposition, c.expected.disposition);
    EXPECT_EQ(c.info.body, c.expected.body);
  }
  EXPECT_EQ(alternative.Parts()[0].Type(), EType::kNone);
  EXPECT_EQ(alternative.Parts()[1].Subtype(), ESubtype::kHtml);
}

// Each case gives a message, its expected printed tree and the body of its last part, or an empty
// string when there are no parts.
TEST(Entity, ToleratesBrokenDelimiters) {
  const struct {
    const char* text;
    const char* tree;
    const char* lastBody;
  } cases[] = {
      // The close delimiter is missing: the last part runs to the end.
      {"Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n", "multipart/mixed[/,/,]",
       "two\n"},
      // "--b" inside a line, or followed by more than blanks, is no delimiter.
      {"Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx --b\n--bx\n--b--\n", "multipart/mixed[/,]",
       "x --b\n--bx"},
      // No delimiter at all, or no boundary: the body stays whole.
      {"Content-Type: multipart/mixed; boundary=b\n\njust text\n", "multipart/mixed", ""},
      {"Content-Type: multipart/mixed\n\n--b\n\npart\n--b--\n", "multipart/mixed", ""},
      // A message with no empty line is all header.
      {"Content-Type: text/plain\r\nSubject: x", "text/plain", ""},
  };
  for (const auto& c : cases) {
    const CMessage message(c.text);
    EXPECT_EQ(Tree(message.Root()), c.tree) << c.text;
    const auto& parts = message.Root().Parts();
    // An entity without parts compares as an empty string, which the cases with no delimiter or no
    // boundary rely on.
    EXPECT_EQ(parts.empty() ? std::string() : std::string(parts.back().Body()), c.lastBody) << c.text;
  }
}

// Inputs meant to exhaust time, stack or memory: each must finish with readable output.
TEST(Entity, BadInputEndsInBoundedTimeAndMemory) {
  // Every level opens a new multipart with its own boundary whose first delimiter is followed
  // directly by the next level's header, so each part is itself a multipart 1000 levels deep.
  std::string deep;
  for (int i = 0; i < 1000; ++i)
    deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" +
            std::to_string(i) + "\r\n";
  deep += "\r\nbottom\r\n";
  const CMessage nested(deep);
  std::size_t levels = 0;
  const CEntity* entity = &nested.Root();
  while (!entity->Parts().empty()) {
    entity = &entity->Parts().front();
    ++levels;
  }
  // From the root, kMaxDepth - 1 steps reach the entity marked TooDeep, which has no parts of its
  // own.
  EXPECT_EQ(levels, CEntity::kMaxDepth - 1);
  EXPECT_TRUE(entity->TooDeep());

  // One opened part and no closing delimiter: the whole mebibyte is the part's body, with no line
  // end to drop.
  const CMessage neverClosed("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n" +
                             std::string(1024 * 1024, 'a'));
  ASSERT_EQ(neverClosed.Root().Parts().size(), 1u);
  EXPECT_EQ(neverClosed.Root().Parts()[0].Body().size(), 1024u * 1024u);

  std::string line;
  // 50 MiB of base64 on one line; each four characters give three bytes, so 13107200 groups decode
  // to 39321600 bytes.
  for (int i = 0; i < 50 * 1024 * 1024 / 4; ++i) line += "QUJD";
  const CMessage base64("Content-Transfer-Encoding: base64\r\n\r\n" + line);
  EXPECT_EQ(base64.Root().DecodedBody().size(), 50u * 1024u * 1024u / 4u * 3u);

  // The explicit length of 47 keeps the NUL bytes, which a plain C string would end at; they must
  // pass through header bodies and the body unchanged.
  const CMessage nul(std::string("Subject: a\0b\r\nContent-Type: text/pl\0in\r\n\r\nbo\0dy", 47));
  EXPECT_EQ(nul.Root().Headers().Body("Subject"), std::string("a\0b", 3));
  EXPECT_EQ(nul.Root().Body(), std::string("bo\0dy", 5));

  const CMessage hugeCharset("Content-Type: text/plain; charset=\"" + std::string(10 * 1024, 'c') +
                             "\"\r\n\r\nx");
  EXPECT_EQ(hugeCharset.Root().ContentType().Charset().size(), 10u * 1024u);

  // A one-mebibyte Subject is cut to kMaxFieldBytes, yet the body after it is still found.
  const CMessage hugeField("Subject: " + std::string(1024 * 1024, 's') + "\r\n\r\nbody");
  EXPECT_EQ(hugeField.Root().Headers().Body("Subject").size(), CHeaders::kMaxFieldBytes);
  EXPECT_EQ(hugeField.Root().Body(), "body");
}

}  // namespace tw::mime
