#include "report.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "interpreter.h"
#include "viewer.h"
#include "watch.h"

bool reportOn = false;

namespace {

// A pass's place before token `token`. The stack values it keeps are the
// positions [low, depth) of the stack at that place, from savedValues[values]
// on: every position below low is as it was at the checkpoint before.
struct Checkpoint {
  std::int64_t token, line, lineStart, offset, segments, depth, low, values;
};

// A replay begins with this many values of the checkpoint's stack, its top:
// enough for tokensPerCheckpoint tokens, each of which pops at most two, and
// for the stack text after the last of them.
const std::int64_t valuesReplayed =
    (2 * tokensPerCheckpoint) + std::int64_t(stackValuesShown);

const std::int64_t none = std::numeric_limits<std::int64_t>::max();

// The last pass's report.
bool passReported = false;
std::vector<Checkpoint> checkpoints;
std::vector<double> savedValues;
std::vector<float> segments;
std::vector<double> reported;          // line, column, length, kind
std::vector<std::int64_t> lineTokens;  // the token that printed each line
double totals[9];

// Where the reader stands: the tokens and segments so far, the line, and
// the file's offsets of the line's first byte and of its text (they differ
// only by the byte order mark), and of the current token.
std::int64_t tokenCount = 0, segmentCount = 0, line = 1, lineStart = 0,
             textStart = 0, tokenOffset = 0, tokenLength = 0, lastCr = -2;

// The stack positions [mirrorBase, depth) changed since the last
// checkpoint, and the depth after the token before the current one.
std::vector<double> mirror;
std::int64_t mirrorBase = 0;
std::int64_t lastDepth = 0;

// A question's replay: it stops before the first token past goalToken,
// after segment goalSegment is drawn, or at a token at or past the caret.
bool replaying = false;
bool stopped = false;
std::int64_t goalToken, goalSegment, goalLine, goalColumn;
double facts[7];
std::string stackText;

std::int64_t columnOf(std::int64_t offset) { return offset - lineStart + 1; }

bool goalReached() {
  return tokenCount > goalToken || segmentCount > goalSegment;
}

// Follows the stack from the token before: a token pops at most two
// values and then pushes at most one, so its change of depth tells which.
// Only the top can be a value it pushed.
void followStack() {
  auto depth = std::int64_t(operandStack.size());
  std::int64_t change = depth - lastDepth;
  assert(change >= -2 && change <= 1);
  if (change < 0) {
    for (int i = 0; i < 2; ++i) {
      if (mirror.empty()) {
        --mirrorBase;
      } else {
        mirror.pop_back();
      }
    }
  }
  if (change == 1 || change == -1) mirror.push_back(operandStack.top());
  lastDepth = depth;
}

void takeCheckpoint() {
  checkpoints.push_back({tokenCount, line, lineStart, tokenOffset, segmentCount,
                         lastDepth, mirrorBase,
                         std::int64_t(savedValues.size())});
  savedValues.insert(savedValues.end(), mirror.begin(), mirror.end());
  mirror.clear();
  mirrorBase = lastDepth;
}

// The top values of the stack at checkpoint c, bottom first: each position
// from the latest checkpoint at or before c that changed it.
std::vector<double> valuesAt(std::size_t c) {
  std::int64_t depth = checkpoints[c].depth;
  std::int64_t low = std::max<std::int64_t>(0, depth - valuesReplayed);
  std::vector<double> values(std::size_t(depth - low));
  std::int64_t upper = depth;
  for (std::size_t k = c + 1; k-- > 0 && upper > low;) {
    const Checkpoint& at = checkpoints[k];
    if (at.low >= upper) continue;
    std::int64_t from = std::max(at.low, low);
    std::copy(savedValues.begin() + (at.values + from - at.low),
              savedValues.begin() + (at.values + upper - at.low),
              values.begin() + (from - low));
    upper = from;
  }
  return values;
}

// Reads the file again from checkpoint c up to a goal (see goalToken),
// with the console and the drawing muted, the replay's stack in place of
// the pass's. Leaves the replay's stack text in stackText. False when the
// file cannot be read again.
bool replayFrom(std::size_t c, std::int64_t toToken, std::int64_t toSegment,
                std::pair<std::int64_t, std::int64_t> caret) {
  const Checkpoint& from = checkpoints[c];
  std::ifstream is(filename, std::ios::binary);
  is.seekg(from.offset);
  if (!is) return false;
  std::stack<double> passStack = std::move(operandStack);
  operandStack = std::stack<double>();
  for (double value : valuesAt(c)) operandStack.push(value);
  std::int64_t hidden = from.depth - std::int64_t(operandStack.size());
  goalToken = toToken;
  goalSegment = toSegment;
  std::tie(goalLine, goalColumn) = caret;
  tokenCount = from.token;
  segmentCount = from.segments;
  line = from.line;
  lineStart = from.lineStart;
  lastCr = -2;
  replaying = true;
  stopped = false;
  std::ios::iostate console = std::cout.rdstate();
  std::cout.setstate(std::ios::badbit);
  interpretPage(is, from.offset);
  std::cout.clear(console);
  replaying = false;

  std::ostringstream text;
  auto depth = std::int64_t(operandStack.size()) + hidden;
  for (std::size_t i = 0; i < stackValuesShown && !operandStack.empty(); ++i)
    text << (i ? " " : "") << pop(operandStack);
  if (depth > std::int64_t(stackValuesShown)) text << " ...";
  stackText = text.str();
  operandStack = std::move(passStack);
  return true;
}

// The last checkpoint for which before holds, as it does for every one
// before it.
template <typename Before>
std::size_t checkpointBefore(Before before) {
  auto after =
      std::partition_point(checkpoints.begin(), checkpoints.end(), before);
  return std::size_t(after - checkpoints.begin()) - 1;
}

double distanceToSegment(double x, double y, const float* s) {
  double dx = s[2] - s[0];
  double dy = s[3] - s[1];
  double length = (dx * dx) + (dy * dy);
  double t = length > 0 ? (((x - s[0]) * dx) + ((y - s[1]) * dy)) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (s[0] + t * dx), y - (s[1] + t * dy));
}

// True for an index below count; false for a NaN, which the page may send.
bool isIndex(double index, double count) { return index >= 0 && index < count; }

bool answers() { return reportOn && passReported && !fileChangedSinceShown(); }

}  // namespace

void startReport() {
  passReported = false;
  checkpoints.clear();
  savedValues.clear();
  segments.clear();
  reported.clear();
  lineTokens.clear();
  mirror.clear();
  tokenCount = segmentCount = lineStart = textStart = mirrorBase = 0;
  lastDepth = 0;
  line = 1;
  lastCr = -2;
}

void endReport() {
  totals[0] = 1;
  totals[1] = double(tokenCount);
  totals[2] = double(segmentCount);
  totals[3] = double(reported.size()) / 4;
  shownFileStatus(totals + 4);
  totals[7] = pageWidth;
  totals[8] = pageHeight;
  passReported = true;
}

void noteTextStart(std::int64_t offset) { textStart = offset; }

bool noteLineEnd(std::int64_t offset, bool cr) {
  // The LF of a CR LF ends the same line as its CR.
  if (cr || offset != lastCr + 1) ++line;
  lastCr = cr ? offset : -2;
  lineStart = textStart = offset + 1;
  if (!replaying) return true;
  stopped = stopped || goalReached();
  return !stopped;
}

bool noteToken(std::int64_t start, const std::string& item) {
  std::size_t length = item.size();
  tokenOffset = textStart + start;
  tokenLength = std::int64_t(length);
  if (replaying) {
    if (stopped || goalReached() ||
        std::pair(line, columnOf(tokenOffset)) >=
            std::pair(goalLine, goalColumn)) {
      stopped = true;
      return false;
    }
    if (tokenCount == goalToken) {
      facts[0] = double(line);
      facts[1] = double(columnOf(tokenOffset));
      facts[2] = double(length);
      facts[3] = double(segmentCount);
      facts[5] = notReported;
      facts[6] = isOperator(item) ? 1 : 0;
    }
  } else {
    followStack();
    if (tokenCount % tokensPerCheckpoint == 0) takeCheckpoint();
  }
  ++tokenCount;
  return true;
}

bool noteSegment(double x0, double y0, double x1, double y1) {
  ++segmentCount;
  if (replaying) return false;
  segments.insert(segments.end(), {float(x0), float(y0), float(x1), float(y1)});
  return true;
}

void noteReported(ReportedKind kind) {
  if (replaying) {
    if (tokenCount - 1 == goalToken) facts[5] = kind;
    return;
  }
  reported.insert(reported.end(), {double(line), double(columnOf(tokenOffset)),
                                   double(tokenLength), double(kind)});
}

void notePrinted() {
  if (!replaying) lineTokens.push_back(tokenCount - 1);
}

extern "C" {

void reportTokens(bool on) {
  reportOn = on;
  passReported = false;
  // Off, the report's memory goes back; on, it is kept from pass to pass.
  if (!on) {
    checkpoints = {};
    savedValues = {};
    segments = {};
    reported = {};
    lineTokens = {};
    mirror = {};
  }
}

const double* reportTotals() {
  if (!passReported) std::fill(std::begin(totals), std::end(totals), 0);
  return totals;
}

const float* reportSegments() { return segments.data(); }

const double* reportedTokens() { return reported.data(); }

double tokenAtCaret(double caretLine, double caretColumn) {
  if (!answers() || checkpoints.empty()) return -1;
  auto caret = std::pair(std::int64_t(caretLine), std::int64_t(caretColumn));
  auto before = [&](const Checkpoint& at) {
    return std::pair(at.line, at.offset - at.lineStart + 1) < caret;
  };
  if (!before(checkpoints.front())) return -1;
  if (!replayFrom(checkpointBefore(before), none, none, caret)) return -1;
  return double(tokenCount - 1);
}

const double* tokenFacts(double token) {
  if (!answers() || !isIndex(token, totals[1])) return nullptr;
  auto t = std::int64_t(token);
  if (!replayFrom(std::size_t(t / tokensPerCheckpoint), t, none, {none, none}))
    return nullptr;
  facts[4] = double(segmentCount) - facts[3];
  return facts;
}

const char* tokenStack() { return stackText.c_str(); }

double tokenOfSegment(double segment) {
  if (!answers() || !isIndex(segment, totals[2])) return -1;
  auto s = std::int64_t(segment);
  auto before = [&](const Checkpoint& at) { return at.segments <= s; };
  if (!replayFrom(checkpointBefore(before), none, s, {none, none})) return -1;
  return double(tokenCount - 1);
}

double tokenOfConsoleLine(double consoleLine) {
  if (!answers() || !isIndex(consoleLine, double(lineTokens.size()))) return -1;
  return double(lineTokens[std::size_t(consoleLine)]);
}

double segmentAtPoint(double x, double y, double distance) {
  if (!answers()) return -1;
  for (std::size_t i = segments.size() / 4; i-- > 0;)
    if (distanceToSegment(x, y, &segments[4 * i]) <= distance) return double(i);
  return -1;
}
}
