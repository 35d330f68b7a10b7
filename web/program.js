// The running program: one a name entered, with the name as its standard
// input and a canvas of its own, as running the viewer again does on the
// desktop. Each program runs in a Web Worker of its own, drawing into its
// canvas handed over to it, so that the page never waits on a pass: keys,
// clicks and another name are answered while it draws. Ending a program
// ends its worker, which takes its memory and GL context with it. Where
// the browser draws no WebGL in a worker, programs run on the page's
// thread, spoken to in the same messages (host.js).
import programScript from "psviewer:program";
import workerScript from "psviewer:worker";
import { wasm } from "psviewer:build";
import { keptBytes, linesWritten, say, showNow, write } from "./console.js";
import { host } from "./host.js";
import { visible } from "./names.js";

let canvas = document.getElementById("canvas");
const status = document.getElementById("status");
let program = null;  // the running program, or null
let framesDrawn = 0;
// The time the last pass took, for edits to wait as long.
export let passTime = 0;

// The program's WebAssembly, fetched (or, in the one-file page, carried)
// and compiled once a visit, then instantiated anew for every program.
let compiled = null;
export function programModule() {
  compiled ??= (wasm ? Promise.resolve(wasm) : fetch("psviewer.wasm").then((response) => {
    if (!response.ok) throw new Error(`psviewer.wasm: ${response.status}`);
    return response.arrayBuffer();
  })).then((bytes) => WebAssembly.compile(bytes));
  compiled.catch(() => { compiled = null; });  // the next name tries again
  return compiled;
}

// Whether passes record what the page explains them with: not where the
// address's fragment has "unexplained", the benchmark's measure of what the
// record costs.
const explained = !new URLSearchParams(location.hash.slice(1)).has("unexplained");

// Whether programs run in workers: until one finds no WebGL there, where
// the browser can hand a canvas over at all.
let inWorkers = "transferControlToOffscreen" in HTMLCanvasElement.prototype;
let workerAddress = null;

// A program's own end of the port, in a worker or on the page's thread.
function programPort(ready) {
  if (inWorkers) {
    try {
      workerAddress ??= URL.createObjectURL(new Blob([workerScript],
        { type: "text/javascript" }));
      const worker = new Worker(workerAddress);
      const offscreen = ready.canvas.transferControlToOffscreen();
      worker.onerror = (event) => {
        event.preventDefault();
        ready.failed(event.message || "its worker failed");
      };
      return { port: worker, make: { canvas: offscreen }, transfer: [offscreen],
        close: () => worker.terminate() };
    } catch {
      inWorkers = false;  // a page opened from disk may start no worker
      ready.canvas = ready.canvas.cloneNode(false);
    }
  }
  const [port, hostPort] = ports();
  host(hostPort, ready.canvas);
  return { port, make: {}, transfer: [],
    close() {
      port.postMessage({ type: "end" });
      port.close();
    } };
}
// The two ends of a channel on the page's thread, spoken through as a
// MessagePort is: a message is handed over once the script that sent it is
// done. WebKit, which runs programs here, took 4 to 25 ms to carry a
// question through a MessageChannel and its answer back; these are
// carried within a millisecond where the thread is free.
function ports() {
  const ends = [{ closed: false }, { closed: false }];
  for (const [end, other] of [ends, [...ends].reverse()]) {
    end.postMessage = (data) => {
      if (!end.closed) queueMicrotask(() => !other.closed && other.onmessage?.({ data }));
    };
    end.close = () => { end.closed = true; };
  }
  return ends;
}

// A program made ready before its name is entered: its script run, its
// WebAssembly instantiated, its runtime and GL context made; only its main
// waits. Each start takes the one made ready, and the next is made once the
// browser is idle, so that Enter costs the program's main and its first
// pass alone. made resolves to whether it can draw.
let spare = null;
function prepare(template = canvas) {
  const ready = { canvas: template.cloneNode(false), given: { onMessage() {} } };
  let settle = null;
  ready.made = new Promise((resolve, reject) => {
    settle = { resolve, reject };
  });
  ready.failed = (message) => settle.reject(new Error(message));
  Object.assign(ready, programPort(ready));
  ready.port.onmessage = ({ data }) => {
    if (data.type === "ready") settle.resolve(data.webGL);
    else if (data.type === "failed") ready.failed(data.message);
    else ready.given.onMessage(data);
  };
  programModule().then((wasmModule) => ready.port.postMessage(
    { type: "make", script: programScript, wasm: wasmModule, kept: keptBytes, explained,
      ...ready.make },
    ready.transfer),
  ready.failed);
  ready.made.catch(() => {
    ready.close();
    if (spare === ready) spare = null;
  });  // said at the start
  return ready;
}

// The one made ready, or, where it finds no WebGL in its worker, one made
// on the page's thread: false where neither can draw.
async function madeReady(ready) {
  const inWorker = inWorkers;
  try {
    if (await ready.made) return ready;
  } catch (e) {
    // A worker that cannot start, as from a page opened from disk in some
    // browsers, is no reason not to draw.
    if (!inWorker) throw e;
  }
  ready.close();
  if (!inWorker) return null;
  inWorkers = false;
  document.getElementById("on-page").hidden = false;
  return madeReady(prepare());
}

// Calls then once the browser is idle, or after timeout ms at most where
// one is given; a browser that cannot say when it is idle waits 100 ms.
export function whenIdle(then, timeout) {
  if (window.requestIdleCallback) requestIdleCallback(then, timeout && { timeout });
  else setTimeout(then, 100);
}
// None is made while a program starts, up to its first frame or its end:
// it would hold that frame up.
let starting = null;
function prepareSpare() {
  if (!starting) spare ??= prepare();
}
export function prepareWhenIdle() {
  whenIdle(prepareSpare);
}
// Calls then once the frame being drawn is on the screen, that is once the
// frame after the next begins, and the browser is idle: work that does not
// hold up that frame's showing.
export function whenShown(then, timeout) {
  requestAnimationFrame(() => requestAnimationFrame(() => whenIdle(then, timeout)));
}

export function running() { return program; }

// Asks the running program about its last pass's tokens (host.js):
// resolves to its answer, or to { token: -1 } where no program runs, or
// where another program runs by the time it answers.
let questions = 0;
const asked = new Map();
export function ask(question) {
  if (!program) return Promise.resolve({ token: -1 });
  const id = ++questions;
  program.port.postMessage({ type: "ask", id, ...question });
  return new Promise((resolve) => asked.set(id, resolve));
}
function answered(data) {
  asked.get(data.id)?.(data);
  asked.delete(data.id);
}

// Puts a page into the running program's file system, folders and all.
export function store(name, bytes) {
  program?.port.postMessage({ type: "store", name, bytes });
}

// A pass that takes longer than a second says so, and offers to stop it,
// which ends the program as closing its window does; then is called, so
// that what waits for the pass's frame need wait no longer.
const slow = 1000;
let slowTimer = null;
function passBegins(then) {
  clearTimeout(slowTimer);
  slowTimer = setTimeout(() => {
    status.hidden = false;
    document.body.dataset.slow = "";
    then();
  }, slow);
}
function passEnds() {
  clearTimeout(slowTimer);
  status.hidden = true;
  delete document.body.dataset.slow;
}
document.getElementById("stop").addEventListener("click", () => {
  if (!program) return;
  end();
  say("The page's drawing was stopped; enter its name to draw it again.\n");
});

// A redraw reads the file again, once the pass under way is done.
export function redraw() {
  program?.port.postMessage({ type: "redraw" });
}
// How long the pass under way has run, in ms; 0 where none runs.
export function passRunning() {
  return program?.passBegan ? performance.now() - program.passBegan : 0;
}

// Ends the program shown, as closing its window does: it draws and reads
// no more, and its worker, memory and GL context go.
export function end() {
  const ending = program;
  program = null;
  passEnds();
  for (const resolve of asked.values()) resolve({ token: -1 });
  asked.clear();
  ending?.close();
}

// Starts a program that reads line, with pages in its files; resolves to
// whether it started. onFrame is called after each frame drawn, onReport
// with what the program says of each pass's tokens, onExit when the
// program ends by itself.
export async function start(line, pages, callbacks) {
  end();
  const ready = spare ?? prepare();
  spare = null;
  starting = ready;
  let made = null;
  try {
    made = await madeReady(ready);
  } catch (e) {
    say(`The viewer's program cannot be loaded: ${e.message || e}.\n`);
    if (starting === ready) starting = null;
    return false;
  }
  if (starting === ready) starting = null;
  if (!made) {
    say("This browser cannot draw the page: WebGL is off or missing.\n");
    return false;
  }
  // The next program is made ready once this one's first frame is shown,
  // once its first pass has been long, or once it has ended without one.
  let next = true;
  const prepareNext = () => {
    if (!next) return;
    next = false;
    whenShown(prepareSpare);
  };
  // A new canvas for every program: its GL context is the program's own.
  canvas.replaceWith(made.canvas);
  canvas = made.canvas;
  made.passBegan = 0;
  made.given.onMessage = (data) => {
    if (program !== made) return;
    switch (data.type) {
      case "out": write(data.bytes, data.cut); break;
      case "echo": say(visible(line) + "\n"); break;
      case "refused":
        say(`The page ${visible(data.name)} cannot be given to the viewer: ` +
          `${data.message}.\n`);
        break;
      case "report": callbacks.onReport({ ...data, firstLine: made.firstLine }); break;
      case "answer": answered(data); break;
      case "pass":
        made.passBegan = performance.now();
        made.firstLine = linesWritten();
        passBegins(prepareNext);
        break;
      case "frame":
        made.passBegan = 0;
        passEnds();
        passTime = data.passTime;
        showNow();
        document.body.dataset.frames = ++framesDrawn;
        prepareNext();
        callbacks.onFrame();
        break;
      case "exit":
        // The program has ended by itself.
        end();
        prepareNext();
        callbacks.onExit();
        break;
    }
  };
  program = made;
  made.port.postMessage({ type: "start", line, pages: [...pages] });
  return true;
}
