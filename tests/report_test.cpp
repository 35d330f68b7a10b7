/*
 * Tests the interpreter's answers about a page's tokens. runPass runs a page with token reporting
 * on; the fixture turns reporting on in SetUp and off in TearDown. Queries then lead from a caret,
 * a drawn point, a segment or a console line to a token index, and tokenFacts and tokenStack
 * describe that token. The answers belong to the pass just run and stop once the file on disk
 * differs. Asking must leave the operand stack, the console and the recorded GL calls as the pass
 * left them.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_standin.h"
#include "interpreter.h"
#include "test_support.h"
#include "viewer.h"

namespace {

using namespace std::string_literals;

// Lines "1" to "n" and then "add": a stack of n values past two checkpoints.
std::string deepPage(int n) {
  std::string page;
  for (int i = 1; i <= n; ++i) page += std::to_string(i) + "\n";
  return page + "add\n";
}

// The expected stack text, top first. For n = 9000, add leaves 17999 on top, then 8998 downward to
// 9000 minus stackValuesShown, then "...".
std::string deepStack(int n) {
  std::string text = std::to_string(2 * n - 1);
  for (int i = n - 2; i >= n - int(stackValuesShown); --i)
    text += " " + std::to_string(i);
  return text + " ...";
}

struct CaretCase {
  const char* name;
  std::string page;
  int line, column;
  // reported is 0 for none, 1 for an unsupported word and 2 for too few operands. operator is 1
  // for add, moveto and arc here. first and count give the segments the token drew.
  std::vector<double>
      facts;  // line, column, length, first, count, reported, operator
  std::string stack;
};

class ReportTest : public testing::TestWithParam<CaretCase> {
 protected:
  void SetUp() override { reportTokens(true); }
  void TearDown() override { reportTokens(false); }
};

TEST_P(ReportTest, TellsTheTokenAtTheCaret) {
  const CaretCase& c = GetParam();
  runPass(c.page);
  // Copied so that the last check shows the question's replay left the pass's stack untouched.
  std::stack<double> passStack = operandStack;
  double token = tokenAtCaret(c.line, c.column);
  // A negative answer means no token starts before the caret, and such a case lists no facts.
  ASSERT_EQ(token < 0, c.facts.empty());
  if (token < 0) return;
  const double* facts = tokenFacts(token);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(std::vector<double>(facts, facts + 7), c.facts);
  EXPECT_EQ(tokenStack(), c.stack);
  EXPECT_EQ(operandStack, passStack);
}

// A caret at column c sits before byte c, and the answer is the last token that starts before it.
// "between" at column 6 gives "2" at column 3, while "beforeFirst" at column 3 gives none, since
// "1" starts there. Columns count bytes, so the BOM's three bytes put "2" at column 6. "\r\n" and
// a lone "\r" each end a line. After a NUL or a "%", the line holds no more tokens.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReportTest,
    testing::Values(
        CaretCase{"atEnd", "1 2 add\n", 1, 8, {1, 5, 3, 0, 0, 0, 1}, "3"},
        CaretCase{"inside", "1 22 add\n", 1, 4, {1, 3, 2, 0, 0, 0, 0}, "22 1"},
        CaretCase{"between", "1 2  add\n", 1, 6, {1, 3, 1, 0, 0, 0, 0}, "2 1"},
        CaretCase{"beforeFirst", "\n  1\n", 2, 3, {}, ""},
        CaretCase{
            "acrossLines", "1\n\n  2 add", 2, 1, {1, 1, 1, 0, 0, 0, 0}, "1"},
        CaretCase{
            "moveto", "1 2 3 moveto\narc", 1, 13, {1, 7, 6, 0, 1, 0, 1}, "1"},
        CaretCase{
            "arc", "1 0 0 moveto\narc", 2, 3, {2, 1, 3, 1, 100, 0, 1}, "1"},
        CaretCase{
            "comment", "1 % 2 3\n4 add\n", 1, 8, {1, 1, 1, 0, 0, 0, 0}, "1"},
        CaretCase{"nul", "5 6\0 7\n+ add"s, 1, 7, {1, 3, 1, 0, 0, 0, 0}, "6 5"},
        CaretCase{"bom", "\357\273\2771 2", 1, 7, {1, 6, 1, 0, 0, 0, 0}, "2 1"},
        CaretCase{"lineEnds",
                  "1\r\n\r\n3\r4 add",
                  4,
                  6,
                  {4, 3, 3, 0, 0, 0, 1},
                  "7 1"},
        CaretCase{"unsupported", "1 foo\n", 1, 4, {1, 3, 3, 0, 0, 1, 0}, "1"},
        CaretCase{
            "lackedOperands", "1 moveto", 1, 9, {1, 3, 6, 0, 0, 2, 1}, "1"},
        CaretCase{"deep",
                  deepPage(9000),
                  9001,
                  4,
                  {9001, 1, 3, 0, 0, 0, 1},
                  deepStack(9000)}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReportTest, ListsTheReportedTokensAndTotals) {
  runPass("foo\n  1 moveto bar\r\n");
  const double* totals = reportTotals();
  EXPECT_EQ(std::vector<double>(totals, totals + 4),
            (std::vector<double>{1, 4, 0, 3}));
  // Words come in fours of line, column, length and reported: foo (1,1,3,1), moveto (2,5,6,2) and
  // bar (2,12,3,1).
  const double* words = reportedTokens();
  EXPECT_EQ(std::vector<double>(words, words + 12),
            (std::vector<double>{1, 1, 3, 1, 2, 5, 6, 2, 2, 12, 3, 1}));
}

// Adds that change the stack on both sides of checkpoints: its values past
// a checkpoint come from the one before and the changes since.
TEST_F(ReportTest, ReplaysAStackChangedAcrossCheckpoints) {
  // Tokens 0 to 2 are 7, 8 and 1, and each "1 add" adds two more. The last add is therefore token
  // 10002, and it leaves 1 + 5000 = 5001 on top.
  std::string page = "7 8 1\n";
  for (int i = 0; i < 5000; ++i) page += "1 add\n";
  runPass(page);
  ASSERT_NE(tokenFacts(10002), nullptr);
  EXPECT_EQ(std::string(tokenStack()), "5001 8 7");
}

TEST_F(ReportTest, LeadsFromAPointToTheTopmostSegmentAndItsToken) {
  // The first moveto (token 2) draws segment 0 and the second (token 5) segment 1. arc (token 6)
  // draws segments 2 to 101. A point beyond every segment's tolerance gives -1.
  runPass("100 200 moveto\n50 50 moveto arc\n");
  EXPECT_EQ(segmentAtPoint(50, 100, 0.5), 0);
  EXPECT_EQ(segmentAtPoint(0, 0, 0.5), 1);  // the later of two
  EXPECT_EQ(segmentAtPoint(374.93, 402.36, 0.5), 2);
  EXPECT_EQ(segmentAtPoint(500, 10, 5), -1);
  EXPECT_EQ(tokenOfSegment(0), 2);
  EXPECT_EQ(tokenOfSegment(1), 5);
  EXPECT_EQ(tokenOfSegment(101), 6);
}

TEST_F(ReportTest, LeadsFromAConsoleLineToTheTokenThatPrintedIt) {
  runPass("foo\n1 2 add moveto foo\n");
  tokenFacts(3);  // a question's replay prints no line
  std::vector<double> tokens;
  for (int line = -1; line <= 7; ++line)
    tokens.push_back(tokenOfConsoleLine(line));
  EXPECT_EQ(tokens, (std::vector<double>{-1, 0, 3, 3, 3, 3, 4, 5, -1}));
}

TEST_F(ReportTest, AnswersNothingOnceTheFileChanged) {
  runPass("1 2 moveto foo\n");
  // The same content with a comment added: any change to the file makes every question answer -1
  // or null.
  writeTempFile("page.ps", "1 2 moveto foo %\n");
  EXPECT_EQ(tokenAtCaret(1, 3), -1);
  EXPECT_EQ(tokenFacts(0), nullptr);
  EXPECT_EQ(tokenOfSegment(0), -1);
  EXPECT_EQ(tokenOfConsoleLine(0), -1);
  EXPECT_EQ(segmentAtPoint(1, 2, 1), -1);
}

TEST_F(ReportTest, ChangesNeitherConsoleNorDrawingAndQuestionsAreMuted) {
  // Tokens 0 to 4999 are the numbers and 5000 is add, so token 5004 asked below is the arc after
  // foo and two movetos.
  std::string page = deepPage(5000) + "foo moveto moveto arc add\n";
  std::vector<std::string> calls[2];
  std::string console[2];
  for (bool on : {false, true}) {
    reportTokens(on);
    console[on] = runPass(page);
    for (const GlCall& call : glCalls) calls[on].push_back(describe(call));
  }
  EXPECT_EQ(console[0], console[1]);
  EXPECT_EQ(calls[0], calls[1]);
  EXPECT_EQ(captureOutput([] { tokenFacts(5004); }), "");
  EXPECT_EQ(glCalls.size(), calls[1].size());
}

}  // namespace
