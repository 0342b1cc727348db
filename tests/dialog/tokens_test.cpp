/*
 * Tests GETTOK and GETQTOK on lines fitted to 255 columns. Each call takes the line and a 1-based
 * column, fills a token buffer and its length, and moves the column past the character that ended
 * the token. expect_tokens calls a tokeniser once per expected Tok, comparing buffer, length and
 * new column in turn, so each call continues where the previous one stopped. GETQTOK also keeps
 * blanks and commas inside double quotes. UPSTRG is checked to change only a to z.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/base/text.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

// ltok counts the token without its ending character. ipos is the column after that character. For
// "  ABC,DEF", ABC fills columns 3 to 5 and the comma is column 6, so ltok is 3 and ipos is 7.
struct Tok {
  std::string token;  // the token with the character that ended it
  int ltok, ipos;
};

struct TokCase {
  std::string line;
  std::vector<Tok> toks;
};

using Tokeniser = void (*)(const std::string&, int&, std::string&, int&);

void expect_tokens(Tokeniser next, const TokCase& c) {
  // Fitting to 255 columns gives blank padding, which ends the last token on the line.
  std::string line = fit(c.line, 255);
  // The 'x' fill and ltok -1 make any token or length the tokeniser fails to write show up as a
  // mismatch.
  std::string token(255, 'x');
  int ipos = 1, ltok = -1;
  for (const Tok& t : c.toks) {
    next(line, ipos, token, ltok);
    EXPECT_EQ(token, fit(t.token, 255)) << "line '" << c.line << "'";
    EXPECT_EQ(ltok, t.ltok) << "line '" << c.line << "' token '" << t.token << "'";
    EXPECT_EQ(ipos, t.ipos) << "line '" << c.line << "' token '" << t.token << "'";
  }
}

// For the empty line, the blank rest of the line gives length 0 and ipos 256, one past column 255.
// A further search starts past the end and leaves ipos at 257.
TEST(Gettok, TokensEndAtBlankTabOrComma) {
  const TokCase cases[] = {
      {"  ABC,DEF", {{"ABC,", 3, 7}, {"DEF ", 3, 11}}},
      {"1, 3", {{"1,", 1, 3}, {"3 ", 1, 6}}},
      // A comma at the start of a search is an empty token.
      {"1 , 3", {{"1 ", 1, 3}, {",", 0, 4}, {"3 ", 1, 7}}},
      {"1,,3", {{"1,", 1, 3}, {",", 0, 4}, {"3 ", 1, 6}}},
      {"a\tb", {{"a\t", 1, 3}, {"b ", 1, 5}}},
      // Blank rest of line, then past the end.
      {"", {{" ", 0, 256}, {"", 0, 257}}},
  };
  for (const TokCase& c : cases) expect_tokens(GETTOK, c);
}

// With no separator at all, the 255th column ends the token, so the length is 254 and not 255.
TEST(Gettok, LastColumnEndsATokenWithoutBelongingToIt) {
  std::string line(255, 'X');
  std::string token(255, ' ');
  int ipos = 1, ltok = 0;
  GETTOK(line, ipos, token, ltok);
  EXPECT_EQ(ltok, 254);
  EXPECT_EQ(ipos, 256);
}

// The buffer holds the closing mark after the text. Doubled marks stay as they are, so a""b has
// length 4. In the unclosed case the text runs from column 2, and the last column is excluded as
// in GETTOK, giving 253.
TEST(Getqtok, QuotedTokensKeepBlanksAndCommas) {
  const TokCase cases[] = {
      {"\"A, B\",7", {{"A, B\"", 4, 7}, {",", 0, 8}, {"7 ", 1, 10}}},
      {"\"a\"\"b\" x", {{"a\"\"b\"", 4, 7}, {"x ", 1, 10}}},
      {"plain next", {{"plain ", 5, 7}, {"next ", 4, 12}}},
      // No closing mark: the token runs to the last column.
      {"\"abc", {{"abc", 253, 256}}},
  };
  for (const TokCase& c : cases) expect_tokens(GETQTOK, c);
}

// A mark in column 255 leaves nothing to quote, so the length is 0 and the buffer's blanks are
// untouched. A second call then searches past the end.
TEST(Getqtok, MarkInLastColumnOrSearchPastEndGivesEmptyToken) {
  std::string line = std::string(254, ' ') + "\"";
  std::string token(255, ' ');
  int ipos = 1, ltok = -1;
  GETQTOK(line, ipos, token, ltok);
  EXPECT_EQ(ltok, 0);
  EXPECT_EQ(token, std::string(255, ' '));
  GETQTOK(line, ipos, token, ltok);
  EXPECT_EQ(ltok, 0);
  EXPECT_GT(ipos, 256);
}

TEST(Upstrg, OnlyAToZChange) {
  // '{' is the character after 'z', and the two high bytes are one non-ASCII letter. None of them
  // may change.
  std::string s = "abc-xyz 12 \xc3\xa9{";
  UPSTRG(s);
  EXPECT_EQ(s, "ABC-XYZ 12 \xc3\xa9{");
}

}  // namespace
}  // namespace vorn
