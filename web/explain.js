// Why the picture is what it is: the token at the caret (or under the
// pointer) and the segments it drew, lit over the picture; the operand
// stack just after it; a step through the last pass, token by token, with
// what the pass had not yet drawn faded; a click on the picture leading to
// the token that drew there. Every answer is the program's, about its last
// pass (program.js's ask): the page reads no token itself. The lights are
// drawn on a layer of their own over the picture, and only while the
// editor, the picture or the step has the focus or the pointer: otherwise
// the screen shows the program's picture as it drew it.
import { ask } from "./program.js";

const picture = document.getElementById("picture");
const layer = document.getElementById("highlight");
const stackView = document.getElementById("stack");
const step = document.getElementById("step");
const zones = [document.getElementById("editor"), picture, step];
const lit = "#d4006a";

let editor = null;
let pass = null;         // the last pass's report: tokens, segments, page size
let shown = null;        // the facts of the token shown
let moving = false;      // the caret is being put on a token, not moved by the user

// Answers asked for ahead: once a token is shown, the places the next
// arrow key may lead to are asked about, so that the key's own task finds
// its answer and the token shows in the key's frame. An answer that
// arrives meanwhile waits behind the browser's frame after the key (in
// Chromium, some 16 ms). Only the last token's are kept: a deep stack's
// answer may be megabytes.
let ahead = new Map();  // a question (as JSON) to the promise of its answer
const caretQuestion = (place) => ({ question: "caret", ...place });
const tokenQuestion = (token) => ({ question: "token", token });
const answerTo = (question) => ahead.get(JSON.stringify(question)) ?? ask(question);
function askAhead(questions) {
  ahead = new Map(questions.map((question) => [JSON.stringify(question), answerTo(question)]));
}

// Asks about a token, and shows the answer where no later question has
// overtaken it. how: caret, to put the caret on the token; fromStep, where
// the step control asked; next, the questions to ask ahead once it is
// shown (asked after the paint, which they would otherwise hold up where
// the program runs on the page's thread).
let questions = 0;
async function show(question, how = {}) {
  if (!pass) return;
  const id = ++questions;
  const facts = await answerTo(question);
  if (id !== questions) return;
  shown = facts.token >= 0 ? facts : null;
  stackView.textContent = shown ? shown.stack : "";
  if (shown) {
    if (!how.fromStep) step.value = shown.token;
    if (how.caret) {
      moving = true;
      editor?.putCaret(shown.line, shown.column, shown.length);
      moving = false;
    }
  }
  // The token is said once its lights are drawn too: what drives the page
  // sees all that the token shows.
  draw();
  if (shown) document.body.dataset.token = `${shown.line}:${shown.column}`;
  else delete document.body.dataset.token;
  if (how.next) {
    const asked = pass;
    requestAnimationFrame(() => setTimeout(() => {
      if (pass === asked && id === questions) askAhead(how.next(shown));
    }));
  }
}

const active = () => zones.some((zone) => zone.matches(":focus-within, :hover"));

// The page's points on the layer, whose size is the picture's.
function toLayer(x, y) {
  return [x * layer.width / pass.page[0], layer.height - y * layer.height / pass.page[1]];
}
function strokeSegments(context, points, count) {
  context.beginPath();
  for (let s = 0; s < count; ++s) {
    context.moveTo(...toLayer(points[4 * s], points[4 * s + 1]));
    context.lineTo(...toLayer(points[4 * s + 2], points[4 * s + 3]));
  }
  context.stroke();
}

// What the pass had drawn up to a step: the picture under a light veil,
// but for the pixels that segments before the step's first drew. The
// program says which segment first drew each pixel, once a pass
// (coverage.js); the pixels are then ordered by that segment, so that a
// step changes only the pixels first drawn between it and the step before:
// a few for a token, at most the picture's for a step of any length. Until
// the program has answered, a step shows its token without the veil.
const veiled = new Uint32Array(new Uint8ClampedArray([255, 255, 255, 204]).buffer)[0];
let veil = null;     // { image, order, bounds, at }, once the program has answered
let veilAsked = false;
function veilOf(map, segments) {
  // order: the pixels by the segment that drew them first; bounds[n]: where
  // those of segment n (from 1; 0 for none) begin in it.
  const bounds = new Int32Array(segments + 2);
  for (const n of map) ++bounds[n + 1];
  for (let n = 1; n < bounds.length; ++n) bounds[n] += bounds[n - 1];
  const order = new Int32Array(map.length);
  const next = bounds.slice();
  for (let pixel = 0; pixel < map.length; ++pixel) order[next[map[pixel]]++] = pixel;
  const image = new ImageData(layer.width, layer.height);
  new Uint32Array(image.data.buffer).fill(veiled);
  return { image, order, bounds, at: 0 };
}
// The veil with the pixels of segments before first clear.
function veilUpTo(first) {
  const { image, order, bounds, at } = veil;
  const pixels = new Uint32Array(image.data.buffer);
  const [from, to, value] = first > at ? [at, first, 0] : [first, at, veiled];
  for (let i = bounds[from + 1]; i < bounds[to + 1]; ++i) pixels[order[i]] = value;
  veil.at = first;
  return image;
}
function askForVeil() {
  if (veil || veilAsked) return;
  veilAsked = true;
  const asked = pass;
  ask({ question: "coverage" }).then(({ map }) => {
    if (pass !== asked || !map) return;
    veil = veilOf(map, pass.segments);
    draw();
  });
}
let blank = true;  // nothing is drawn on the layer
function draw() {
  const context = layer.getContext("2d");
  const shows = pass && shown && active();
  const stepping = shows && document.activeElement === step;
  if (stepping) askForVeil();
  const veiling = stepping && veil;
  const lighting = shows && shown.count > 0;
  // A blank layer is left untouched, and so is not painted again.
  if (blank && !veiling && !lighting) return;
  context.clearRect(0, 0, layer.width, layer.height);
  blank = !veiling && !lighting;
  if (veiling) context.putImageData(veilUpTo(shown.first), 0, 0);
  if (!lighting) return;
  context.strokeStyle = lit;
  context.lineWidth = 2.5;
  strokeSegments(context, shown.segments, shown.count);
}
for (const zone of zones) {
  for (const type of ["focusin", "focusout", "pointerenter", "pointerleave"]) {
    zone.addEventListener(type, () => setTimeout(draw));
  }
}

// What an operator does here, and its stack effect, for the pointer
// resting on it; the program says which words are operators.
const meanings = {
  add: "x y add – sum: replaces the two top values by their sum, and prints " +
    "the stack before and after",
  moveto: "x y moveto –: draws a line from the page's origin to (x, y)",
  arc: "arc –: draws a circle of radius 75 around (300, 400), and leaves the stack as it is",
};
const ignored = "is accepted, and does nothing here";
export async function describe(place) {
  if (!pass || !editor) return null;
  const facts = await answerTo(caretQuestion(place));
  if (facts.token < 0 || facts.line !== place.line || place.column > facts.column + facts.length) {
    return null;
  }
  if (facts.reported === 1) return "Not an operator the viewer knows: it is reported and skipped";
  if (!facts.operator) return null;
  const name = editor.textAt(facts.line, facts.column, facts.length);
  const meaning = meanings[name] ?? `${name} ${ignored}`;
  return facts.reported === 2 ? `${meaning}. Here it lacked operands, and did nothing.` : meaning;
}

// The editor's caret and pointer lead to their token.
export function explainIn(theEditor) {
  editor = theEditor;
  if (pass) editor.mark(pass.reported);
  const view = document.getElementById("editor");
  let pending = false;
  view.addEventListener("pointermove", (event) => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      const place = editor.placeAt(event.clientX, event.clientY);
      // The token under the pointer is the one a caret after its
      // character is in. The caret's or the pointer's, whichever moved
      // last, is shown.
      if (place) show(caretQuestion({ line: place.line, column: place.column + 1 }));
    });
  });
  view.addEventListener("pointerleave", () => caretMoved(editor.caret()));
}
export function caretMoved(place) {
  if (moving) return;
  show(caretQuestion(place), { next: () => editor.nextCarets().map(caretQuestion) });
}

// A pass's report: its marks go to the editor, and the token at the caret
// is asked about again.
export function passReported(report) {
  pass = report;
  ahead = new Map();
  veil = null;
  veilAsked = false;
  step.max = Math.max(report.tokens - 1, 0);
  step.disabled = report.tokens === 0;
  editor?.mark(report.reported);
  if (editor) caretMoved(editor.caret());
}
// No program runs: nothing to explain.
export function forget() {
  pass = shown = veil = null;
  ahead = new Map();
  veilAsked = false;
  stackView.textContent = "";
  step.disabled = true;
  delete document.body.dataset.token;
  editor?.mark(new Float64Array(0));
  draw();
}

// A line of the console (its number among all the console's lines) leads
// to the token of the last pass that printed it.
export function consoleLineChosen(line) {
  if (pass) show({ question: "printed", line: line - pass.firstLine }, { caret: true });
}

// A click (or a tap) on the picture leads to the token that drew the
// topmost segment within a few pixels of it.
picture.addEventListener("click", (event) => {
  if (!pass) return;
  const box = layer.getBoundingClientRect();
  const x = (event.clientX - box.left) / box.width * pass.page[0];
  const y = (1 - (event.clientY - box.top) / box.height) * pass.page[1];
  show({ question: "point", x, y, distance: 4 / box.width * pass.page[0] }, { caret: true });
});
// The step control walks the pass: the arrow keys a token at a time, Home
// and End to its ends.
step.addEventListener("input", () => show(tokenQuestion(Number(step.value)), {
  caret: true, fromStep: true,
  next: (facts) => (facts ? [facts.token - 1, facts.token + 1].map(tokenQuestion) : []),
}));
