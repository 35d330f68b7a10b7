// The console: what the program writes, byte by byte, shown once a frame
// as UTF-8. As a terminal keeps a bounded scrollback, the console keeps its
// last lines only, and says how many went before them: hours of redraws
// that print keep the page's memory flat.
const view = document.getElementById("console");
const scrollback = { lines: 10000, chars: 256 << 10 };
let pending = new Uint8Array(1 << 16);  // bytes not yet shown
let pendingLength = 0;
let pendingCut = -1;  // the lines cut from its start, or -1 where none were
const decoder = new TextDecoder();
let kept = "";       // the console's text, its last lines
let keptLines = 0;   // the line ends in it
let dropped = 0;     // the lines dropped before it
let written = 0;     // the line ends written, from the first
let shownFrom = 0;   // the number of the first line shown, its heading counted
let heading = 0;     // the lines shown before the first line kept
let chosen = -1;     // the line chosen among those shown, or -1

// The bytes the console keeps at most, for what writes to it.
export const keptBytes = scrollback.chars;

// Bytes the program wrote, a chunk at a time; cut lines went before them
// unseen, and so does all that waits before them.
export function write(bytes, cut = 0) {
  if (bytes.length === 0 && cut === 0) return;
  written += cut + countLines(bytes, 10);
  if (pendingLength === 0 && pendingCut < 0) showSoon();
  if (cut > 0) {
    pendingCut = Math.max(pendingCut, 0) + countLines(pending.subarray(0, pendingLength), 10) +
      cut;
    pendingLength = 0;
  }
  if (pendingLength + bytes.length > pending.length) {
    const grown = new Uint8Array(2 * (pendingLength + bytes.length));
    grown.set(pending.subarray(0, pendingLength));
    pending = grown;
  }
  pending.set(bytes, pendingLength);
  pendingLength += bytes.length;
  // A program may print faster than frames are shown (or than a hidden
  // tab shows any): what cannot stay goes before it is shown, so that the
  // bytes waiting stay bounded too.
  if (pendingLength > 2 * scrollback.chars) {
    // A line longer than all that is kept loses its start.
    const end = pending.subarray(0, pendingLength).indexOf(10, pendingLength - scrollback.chars);
    const from = end < 0 ? pendingLength - scrollback.chars : end + 1;
    pendingCut = Math.max(pendingCut, 0) + countLines(pending.subarray(0, from), 10);
    pending.copyWithin(0, from, pendingLength);
    pendingLength -= from;
  }
}

// The line ends written so far: the number of the line being written.
export const linesWritten = () => written;

export function say(text) {
  write(new TextEncoder().encode(text));
}

// The line ends in a text, or in bytes (where newline is 10).
function countLines(text, newline = "\n") {
  let count = 0;
  for (let at = text.indexOf(newline); at >= 0; at = text.indexOf(newline, at + 1)) ++count;
  return count;
}

// Showing the text costs the page's thread in proportion to its length
// (the layout of a long text above all): while a program writes without
// pause, the console is shown again no sooner than four times what the
// last showing cost, so that keys and clicks are still answered.
let shownAt = 0;
let showingCost = 0;
function showSoon() {
  const wait = shownAt + 4 * showingCost - performance.now();
  if (wait > 0) setTimeout(() => requestAnimationFrame(flush), wait);
  else requestAnimationFrame(flush);
}

// Shows at once what waits to be shown: what a program wrote before a frame
// is on the page when the frame is counted.
export function showNow() {
  if (pendingLength > 0 || pendingCut >= 0) flush();
}

function flush() {
  if (pendingLength === 0 && pendingCut < 0) return;
  const start = performance.now();
  let bytes = pending.subarray(0, pendingLength);
  // Output that cannot stay is counted, not decoded: a pass that prints
  // megabytes leaves less garbage behind. What fits in the bound from the
  // last whole lines stays, and nothing before them.
  const from = bytes.length > scrollback.chars
    ? bytes.indexOf(10, bytes.length - scrollback.chars) + 1 : 0;
  if (from > 0 || pendingCut >= 0) {
    dropped += keptLines + Math.max(pendingCut, 0) + countLines(bytes.subarray(0, from), 10);
    pendingCut = -1;
    kept = "";
    keptLines = 0;
    decoder.decode();  // a character begun in what is dropped goes with it
    bytes = bytes.subarray(from);
  }
  const text = decoder.decode(bytes, { stream: true });
  pendingLength = 0;
  // A pass that printed much leaves no large buffer behind.
  if (pending.length > 1 << 20) pending = new Uint8Array(1 << 16);
  kept += text;
  keptLines += countLines(text);
  if (keptLines > scrollback.lines || kept.length > scrollback.chars) {
    // Whole lines go from the start, until both bounds hold.
    let cut = 0;
    while (keptLines > scrollback.lines || kept.length - cut > scrollback.chars) {
      const end = kept.indexOf("\n", cut);
      if (end < 0) { cut = kept.length - scrollback.chars; break; }
      cut = end + 1;
      --keptLines;
      ++dropped;
    }
    kept = kept.slice(cut);
  }
  view.textContent = (dropped ? `[${dropped} earlier lines dropped: ` +
    `the console keeps the last ${scrollback.lines} lines]\n` : "") + kept;
  heading = dropped ? 1 : 0;
  shownFrom = dropped - heading;
  chosen = -1;
  view.scrollTop = view.scrollHeight;
  shownAt = performance.now();
  showingCost = shownAt - start;
}

// A line of the console chosen, by a click on it or, the console focused,
// by the up and down keys: it is selected, and then called with its number
// among the lines written.
export function whenLineChosen(then) {
  const choose = (line) => {
    const text = view.textContent;
    let start = 0;
    for (let at = 0; at < line; ++at) start = text.indexOf("\n", start) + 1;
    const end = text.indexOf("\n", start);
    getSelection().setBaseAndExtent(view.firstChild, start, view.firstChild,
      end < 0 ? text.length : end);
    chosen = line;
    if (line >= heading) then(shownFrom + line);
  };
  view.addEventListener("click", () => {
    const { isCollapsed, anchorNode, anchorOffset } = getSelection();
    if (!isCollapsed || anchorNode !== view.firstChild) return;  // text selected to copy
    choose(countLines(view.textContent.slice(0, anchorOffset)));
  });
  view.addEventListener("keydown", (event) => {
    const move = { ArrowUp: -1, ArrowDown: 1 }[event.key];
    const lines = countLines(view.textContent);
    if (!move || !lines) return;
    event.preventDefault();
    choose(Math.min(Math.max((chosen < 0 ? lines : chosen) + move, 0), lines - 1));
  });
}
