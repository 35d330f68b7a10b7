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
let allSegments = null;  // the pass's segments, asked for once a step fades
let moving = false;      // the caret is being put on a token, not moved by the user

// Asks about a token, and shows the answer where no later question has
// overtaken it. how: caret, to put the caret on the token; fromStep, where
// the step control asked.
let questions = 0;
async function show(question, how = {}) {
  if (!pass) return;
  const id = ++questions;
  const facts = await ask(question);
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
  await draw();
  if (id !== questions) return;
  if (shown) document.body.dataset.token = `${shown.line}:${shown.column}`;
  else delete document.body.dataset.token;
}

const active = () => zones.some((zone) => zone.matches(":focus-within, :hover"));

// The page's points on the layer, whose size is the picture's.
function toLayer(x, y) {
  return [x * layer.width / pass.page[0], layer.height - y * layer.height / pass.page[1]];
}
function strokeSegments(context, points, from, to) {
  context.beginPath();
  for (let s = from; s < to; ++s) {
    context.moveTo(...toLayer(points[4 * s], points[4 * s + 1]));
    context.lineTo(...toLayer(points[4 * s + 2], points[4 * s + 3]));
  }
  context.stroke();
}

// What the pass had drawn up to a step, over the picture faded, is kept on
// canvases of their own: a step forward strokes only the segments it adds,
// and a step back starts again from the latest of at most eight copies
// taken on the way, not from the first segment. They are drawn by the
// processor (a GPU's canvas would leave a million segments to the GPU
// process, which then holds up every paint of the page), a slice at a
// time, so that keys are answered while a long way is drawn; a later step
// takes over what is drawn when it comes.
let progress = null;  // { canvas, to: the segments stroked on it, copies: [{ canvas, to }] }
function newCanvas(from) {
  const canvas = document.createElement("canvas");
  canvas.width = layer.width;
  canvas.height = layer.height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (from) context.drawImage(from, 0, 0);
  return canvas;
}
async function drawnUpTo(segments, to, drawing) {
  if (!progress || progress.to > to) {
    const copy = progress?.copies.findLast((taken) => taken.to <= to);
    progress = { canvas: newCanvas(copy?.canvas), to: copy?.to ?? 0,
      copies: progress?.copies.filter((taken) => taken.to <= to) ?? [] };
    if (!copy) {
      const context = progress.canvas.getContext("2d");
      context.fillStyle = "rgba(255, 255, 255, 0.8)";
      context.fillRect(0, 0, layer.width, layer.height);
    }
  }
  const slice = 16384;
  const every = Math.max(Math.ceil(segments.length / 4 / 8 / slice), 1) * slice;
  while (progress.to < to) {
    const next = Math.min(to, (Math.floor(progress.to / slice) + 1) * slice);
    const context = progress.canvas.getContext("2d");
    context.strokeStyle = "#000";
    context.lineWidth = 1;
    strokeSegments(context, segments, progress.to, next);
    progress.to = next;
    if (next % every === 0) progress.copies.push({ canvas: newCanvas(progress.canvas), to: next });
    if (next < to) {
      await new Promise((resolve) => setTimeout(resolve));
      // A later step, or another pass, takes over.
      if (drawing !== shown || !progress || progress.to > to) return null;
    }
  }
  return progress.canvas;
}
async function draw() {
  const context = layer.getContext("2d");
  context.clearRect(0, 0, layer.width, layer.height);
  if (!pass || !shown || !active()) return;
  const drawing = shown;
  if (document.activeElement === step) {
    // What the pass had drawn up to the token: the rest faded.
    allSegments ??= ask({ question: "segments" });
    const { segments } = await allSegments;
    if (drawing !== shown || !segments) return;
    const drawn = await drawnUpTo(segments, drawing.first, drawing);
    if (!drawn) return;
    context.clearRect(0, 0, layer.width, layer.height);
    context.drawImage(drawn, 0, 0);
  }
  context.strokeStyle = lit;
  context.lineWidth = 2.5;
  strokeSegments(context, drawing.segments, 0, drawing.count);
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
  const facts = await ask({ question: "caret", ...place });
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
      if (place) show({ question: "caret", line: place.line, column: place.column + 1 });
    });
  });
  view.addEventListener("pointerleave", () => caretMoved(editor.caret()));
}
export function caretMoved(place) {
  if (moving) return;
  show({ question: "caret", ...place });
}

// A pass's report: its marks go to the editor, and the token at the caret
// is asked about again.
export function passReported(report) {
  pass = report;
  allSegments = progress = null;
  step.max = Math.max(report.tokens - 1, 0);
  step.disabled = report.tokens === 0;
  editor?.mark(report.reported);
  if (editor) caretMoved(editor.caret());
}
// No program runs: nothing to explain.
export function forget() {
  pass = shown = allSegments = progress = null;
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
step.addEventListener("input", () =>
  show({ question: "token", token: Number(step.value) }, { caret: true, fromStep: true }));
