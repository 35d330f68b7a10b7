// The pass's report, for the web page: where each token stands in the file
// and what it drew, so that the page can lead from a word to its marks and
// back, and show the stack after any word, without an interpreter of its
// own. It is off unless turned on: the desktop program never turns it on,
// and then each hook below costs one untaken branch where it is called.
//
// While on, a pass keeps every segment it draws, the words it reported, and
// every tokensPerCheckpoint tokens a checkpoint: the token's place, the
// segments drawn before it and the stack values changed since the last
// checkpoint. A question about a token is answered by reading the file again
// from the checkpoint before it, through the same reader and processToken,
// with the console and the drawing muted; the operand stack is put back as
// the pass left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True while passes record their report.
extern bool reportOn;

// A checkpoint is taken before every this many tokens.
inline constexpr std::int64_t tokensPerCheckpoint = 4096;

// The stack text shows at most this many values, then "...".
inline constexpr std::size_t stackValuesShown = 1000;

// Why a token was reported on the console.
enum ReportedKind : std::uint8_t {
  notReported = 0,
  unsupported = 1,
  lackedOperands = 2
};

// The pass's hooks, called only while reportOn. display() calls startReport
// before it reads the page and endReport once it has read it all.
void startReport();
void endReport();
// interpretPage: the file's offset of the first line's text, after a byte
// order mark, and each line end (its offset, and whether it is a CR). False
// when a question has what it asked, and reading is to stop.
void noteTextStart(std::int64_t offset);
bool noteLineEnd(std::int64_t offset, bool cr);
// parseLine: a token starting at byte start of its line's text, before it
// is interpreted. False when it is not to be interpreted, reading stopping.
bool noteToken(std::int64_t start, const std::string& item);
// drawLine: a segment about to be drawn. False when it is not to be drawn,
// as in a question's replay.
bool noteSegment(double x0, double y0, double x1, double y1);
// processToken and hasOperands: the token just noted printed why it failed.
void noteReported(ReportedKind kind);
// The interpreter: the token just noted printed a line on the console.
void notePrinted();

// What the web page calls (exported by cmake/web.cmake). Numbers are
// doubles, as JavaScript's are; lines and columns count from 1, columns in
// bytes of the file's line (a byte order mark counted), where LF, CR and
// CR LF each end a line; tokens and segments count from 0 in the pass's
// order. Every question answers nothing (-1, or a null pointer) when the
// report was off for the last pass or the file changed since it. The
// buffers returned stay valid until the next pass or the next question of
// the same kind.
extern "C" {

// Turns the report on or off; off forgets the last pass's report.
void reportTokens(bool on);

// Nine numbers about the last pass: 1 if it was reported (0 otherwise),
// its tokens, its segments, its reported tokens, the file's status as the
// pass read it (its size, and its modification time in seconds and
// nanoseconds), and the page's width and height in points, for placing
// its segments on the picture.
const double* reportTotals();

// The last pass's segments, four floats each (x0 y0 x1 y1 in page points),
// in drawing order: reportTotals()[2] of them.
const float* reportSegments();

// The last pass's reported tokens, four numbers each: line, column, length
// in bytes and ReportedKind; reportTotals()[3] of them.
const double* reportedTokens();

// The token at a caret standing before byte column of line: the token the
// caret is in or at the end of, or between tokens the last one before it;
// -1 before the first token.
double tokenAtCaret(double line, double column);

// Seven numbers about a token: line, column, length in bytes, first segment
// it drew, how many it drew (1 for moveto, 100 for arc), its ReportedKind,
// and 1 for an operator's name (0 otherwise); tokenStack() then holds the
// stack just after it.
const double* tokenFacts(double token);

// The stack after the token of the last tokenFacts, top first, each value
// as the add trace prints it, separated by blanks: at most stackValuesShown
// of them, then " ..." where the stack is deeper. Empty for an empty stack.
const char* tokenStack();

// The token that drew a segment, or -1.
double tokenOfSegment(double segment);

// The token that printed a line of the last pass's console output, its
// lines counted from 0 at the pass's start, or -1.
double tokenOfConsoleLine(double line);

// The topmost (last drawn) segment passing within distance of the page
// point (x, y), or -1.
double segmentAtPoint(double x, double y, double distance);
}
