// The program's host: makes one program from its script and WebAssembly,
// gives it a canvas, its pages and its standard input, and carries what it
// writes and draws to the page as messages. It runs in a worker of the
// program's own, or, where the browser draws no WebGL in a worker, on the
// page's thread; the page speaks to it through a port the same way in both.
//
// From the page: make { script, wasm, kept, explained, canvas } (explained:
// whether passes record their report; the canvas where it is handed over),
// start { line, pages }, store { name, bytes }, redraw, ask { id, question,
// ... } (about the last pass's tokens: see answer).
// To the page: ready { webGL }, failed { message }, out { bytes, cut }, echo
// (the program has read the line), pass (a pass begins), report { tokens,
// segments, page, reported } (after each pass), frame { passTime }, answer { id,
// ... }, exit, refused { name, message }.
import { coverage } from "./coverage.js";
import { oneWord } from "./names.js";

// The window asks for a double-buffered context with no alpha, depth,
// stencil or multisampling.
const windowContext = { alpha: false, depth: false, stencil: false, antialias: false };

// The program needs nothing of a browser's window and document but places
// to add its key and mouse listeners to, which it does not use: it is
// given these, so that it holds nothing of the page and can run where there
// is no window at all.
const noEvents = { addEventListener() {}, removeEventListener() {} };
const programWindow = { ...noEvents, URL };
const programDocument = { ...noEvents, documentElement: {} };

// Emscripten's /proc/self/fd cannot be looked at, and its entries are not
// links, so that /proc/self/fd would be opened as an empty page and
// /proc/self/fd/0 not found. As on Linux, it becomes a folder, and its
// entries links to the streams' devices, which the program refuses to
// read. A file system that has these already is left as it is.
function mendStreamFolder(FS) {
  const folder = FS.lookupPath("/proc/self/fd").node;
  const { lookup, getattr } = folder.node_ops;
  if (getattr) return;
  const epoch = new Date(0);
  folder.node_ops = {
    getattr: () => ({ dev: 1, ino: folder.id, mode: folder.mode, nlink: 1, uid: 0,
      gid: 0, rdev: 0, size: 0, atime: epoch, mtime: epoch, ctime: epoch,
      blksize: 4096, blocks: 0 }),
    lookup: (parent, name) => {
      const entry = lookup(parent, name);
      entry.mode ??= 0o120777;  // a symbolic link
      return entry;
    },
  };
}

// Serves one program over port; canvas is the page's own where the host
// runs on the page's thread.
export function host(port, pageCanvas = null) {
  let module = null;
  let picture = null;  // the program's canvas
  // What the program writes is sent a chunk at a time, at most once a
  // frame while it writes, at the end of each pass, and before anything
  // else is sent. A program may write far more in a frame than the page's
  // console keeps (keep, its bytes): only that much waits to be sent, with
  // the count of the lines that went before it (cut), so that neither the
  // page nor this thread is flooded.
  let keep = 4 << 20;
  let out = new Uint8Array(1 << 16);
  let outLength = 0;
  let cut = 0;
  let sent = 0;
  const send = (message, transfer) => {
    if (outLength > keep) drop(outLength - keep);
    if (outLength || cut) {
      const bytes = out.slice(0, outLength);
      port.postMessage({ type: "out", bytes, cut }, [bytes.buffer]);
      outLength = cut = 0;
      sent = performance.now();
    }
    if (message) port.postMessage(message, transfer);
  };
  const write = (byte) => {
    if (byte === null) return;
    if (outLength === out.length) {
      if (performance.now() - sent >= 16) {
        send();
      } else if (outLength < 2 * keep) {
        const grown = new Uint8Array(2 * out.length);
        grown.set(out);
        out = grown;
      } else {
        drop(outLength - keep);
      }
    }
    out[outLength++] = byte;
  };
  // Drops the lines that begin in the first bytes waiting.
  function drop(bytes) {
    // A line longer than all that is kept loses its start.
    const end = out.subarray(0, outLength).indexOf(10, bytes);
    const from = end < 0 ? bytes : end + 1;
    for (let at = out.indexOf(10); at >= 0 && at < from; at = out.indexOf(10, at + 1)) ++cut;
    out.copyWithin(0, from, outLength);
    outLength -= from;
  }
  // Standard input: the line typed, then its end. The page echoes the line
  // once the program reads it, as a terminal shows what is typed.
  let input = null;
  let echoed = false;
  const stdin = () => {
    if (!input) return null;
    if (!echoed) send({ type: "echo" });
    echoed = true;
    return input.length ? input.shift() : null;
  };

  function store(name, bytes) {
    const folderOf = (path) => path.slice(0, Math.max(path.lastIndexOf("/"), 0));
    try {
      if (folderOf(name)) module.FS.mkdirTree(folderOf(name));
      module.FS.writeFile(name, bytes);
      const word = oneWord(name);
      if (word !== name && !module.FS.analyzePath(word).exists) {
        if (folderOf(word)) module.FS.mkdirTree(folderOf(word));
        module.FS.symlink("/" + name, word);
      }
    } catch (e) {
      send({ type: "refused", name, message: String(e.message || e) });
    }
  }

  // What the program says of the last pass's tokens (report.h): each pass
  // is followed by its totals and the tokens it reported; the rest the page
  // asks for.
  const numbers = (pointer, count) =>
    pointer ? module.HEAPF64.slice(pointer / 8, pointer / 8 + count) : new Float64Array(0);
  function report() {
    const totals = numbers(module._reportTotals(), 9);
    const [reported, tokens, segments, words] = totals;
    if (!reported) return;
    send({ type: "report", tokens, segments, page: [totals[7], totals[8]],
      reported: numbers(module._reportedTokens(), 4 * words) });
  }
  // The points of count segments of the last pass from first on, four
  // floats each.
  function segmentPoints(first, count) {
    const points = module._reportSegments() / 4;
    return module.HEAPF32.slice(points + 4 * first, points + 4 * (first + count));
  }
  // A token's facts: its place, the segments it drew, how it was reported,
  // the stack after it, and the points of its segments.
  function factsOf(token) {
    if (token < 0) return { token: -1 };
    const [line, column, length, first, count, reported, operator] =
      numbers(module._tokenFacts(token), 7);
    return { token, line, column, length, first, count, reported, operator: operator === 1,
      stack: module.UTF8ToString(module._tokenStack()), segments: segmentPoints(first, count) };
  }
  // Which segment first drew each pixel of the last pass's picture
  // (coverage.js), worked out a slice of a few milliseconds at a time, so
  // that the questions asked meanwhile are answered; null where another
  // pass begins first.
  let passes = 0;
  async function covered() {
    const pass = passes;
    const totals = numbers(module._reportTotals(), 9);
    const { map, add } = coverage(picture.width, picture.height, totals.slice(7));
    for (let from = 0; from < totals[2];) {
      for (const until = performance.now() + 8; from < totals[2] && performance.now() < until;) {
        const to = Math.min(from + 256, totals[2]);
        add(module.HEAPF32.subarray(module._reportSegments() / 4), from, to);
        from = to;
      }
      await new Promise((resolve) => setTimeout(resolve));
      if (pass !== passes) return null;
    }
    return map;
  }
  function answer({ id, question, line, column, token, x, y, distance }) {
    if (question === "coverage" && module) {
      covered().then((map) => send({ type: "answer", id, map }, map ? [map.buffer] : []));
      return;
    }
    let found = null;
    if (!module) found = { token: -1 };
    else if (question === "caret") found = factsOf(module._tokenAtCaret(line, column));
    else if (question === "token") found = factsOf(token);
    else if (question === "printed") found = factsOf(module._tokenOfConsoleLine(line));
    else if (question === "point") {
      const segment = module._segmentAtPoint(x, y, distance);
      found = factsOf(segment < 0 ? -1 : module._tokenOfSegment(segment));
    }
    send({ type: "answer", id, ...found });
  }

  async function make({ script, wasm, kept, explained, canvas = pageCanvas }) {
    picture = canvas;
    keep = kept;
    const gl = canvas.getContext("webgl", windowContext);
    if (!gl) {
      send({ type: "ready", webGL: false });
      return;
    }
    let passStart = 0;
    const pixel = new Uint8Array(4);
    // A pass waits for the GL after every few thousand segments, so that
    // little of its drawing is ever queued (drawing.cpp). Chromium's WebGL
    // finish() returns before its GPU process has drawn; a one-pixel read
    // back waits, as glFinish does on the desktop.
    gl.finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    try {
      const create = new Function("window", "document", `${script}\nreturn createPsviewer;`)(
        programWindow, programDocument);
      module = await create({
        canvas,
        preinitializedWebGLContext: gl,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        },
        stdin,
        stdout: write,
        stderr: write,
        preMainLoop() {
          passStart = performance.now();
          ++passes;
          send({ type: "pass" });
        },
        postMainLoop() {
          // A frame counts once its pixels are drawn: the GL may draw after
          // the calls return (in another process, on other threads), and
          // reading a pixel back waits for it.
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
          const passTime = performance.now() - passStart;
          report();
          // It is shown once this task ends and hands it to the page's view.
          setTimeout(() => send({ type: "frame", passTime }));
        },
        onExit() {
          send({ type: "exit" });
          gl.getExtension("WEBGL_lose_context")?.loseContext();
        },
        preRun: [(m) => mendStreamFolder(m.FS)],
      });
      // The GL state over the context is set up now, with what the window
      // asks for; the window then finds it made for its canvas.
      module.createContext(canvas, true, true, windowContext);
      module._reportTokens(explained);
    } catch (e) {
      send({ type: "failed", message: String(e.message || e) });
      return;
    }
    send({ type: "ready", webGL: true });
  }

  port.onmessage = ({ data }) => {
    switch (data.type) {
      case "make": make(data); break;
      case "start":
        input = Array.from(new TextEncoder().encode(data.line + "\n"));
        for (const [name, bytes] of data.pages) store(name, bytes);
        module.callMain([]);
        send();
        break;
      case "store": store(data.name, data.bytes); break;
      case "redraw": module?._glutPostRedisplay(); break;
      case "ask": answer(data); break;
      // On the page's thread a program is ended, as closing its window
      // does, by the page; a worker ends with it.
      case "end":
        try {
          module?._emscripten_force_exit(0);
        } catch {
          // The program's end unwinds its stack with an exception of its own.
        }
        port.close();
        break;
    }
  };
}
