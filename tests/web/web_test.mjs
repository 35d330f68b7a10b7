// The web viewer in Debian's headless Chromium, Firefox and WebKitGTK, each
// drawing with Mesa's llvmpipe, driven as a user drives it: pages chosen in the file picker, a name typed
// and Enter pressed, the page's text edited. On every page of tests/cases
// and examples its console must be the Linux program's, pass for pass, and
// its canvas the Linux window, pixel for pixel.
// Environment: PSVIEWER_WEB_SITE (build-web/site), PSVIEWER_ONE_FILE (the
// one-file page beside it), PSVIEWER_SCREENSHOT (the
// screenshot tool over the Linux program), PSVIEWER_CASES_DIR,
// PSVIEWER_EXAMPLES_DIR, PSVIEWER_WINDOW_JSON (the window's title and size,
// as CMake sets them), CHROMIUM, FIREFOX, and WEBKIT_DRIVER and MINIBROWSER
// (WebKitGTK's): the browsers' programs. Every page is shown in each of the
// three, and a browser missing fails the test.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync }
  from "node:fs";
import { request } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { PNG } from "pngjs";
import { By, Key } from "selenium-webdriver";
import { choose, chooseInWebKit, launchChromium, launchFirefox, launchWebKit } from "./engines.mjs";
import { serve } from "../../web/serve.mjs";

const env = process.env;
const work = mkdtempSync(join(tmpdir(), "psviewer-web-"));
const pagesOf = (folder) =>
  readdirSync(folder).filter((name) => name.endsWith(".ps")).sort()
    .map((name) => join(folder, name));
const cases = pagesOf(env.PSVIEWER_CASES_DIR);
const examples = pagesOf(env.PSVIEWER_EXAMPLES_DIR);

const { title: viewerTitle, width: windowWidth, height: windowHeight } =
  JSON.parse(readFileSync(env.PSVIEWER_WINDOW_JSON, "utf8"));

const launch = (extra) => launchChromium(env.CHROMIUM, extra);

// puppeteer-core drives Firefox over WebDriver BiDi from the ESR after 115
// on (140 and 153 tried); an older one lacks commands it sends.
function firefoxMajor() {
  assert.ok(env.FIREFOX, "no Firefox here (FIREFOX)");
  return Number(execFileSync(env.FIREFOX, ["--version"]).toString().match(/(\d+)\./)?.[1] || 0);
}

let site;
let browser;
const engines = {};
before(async () => {
  assert.ok(env.CHROMIUM, "no Chromium here (CHROMIUM)");
  assert.ok(firefoxMajor() >= 128, "Firefox is older than 128");
  assert.ok(env.WEBKIT_DRIVER && env.MINIBROWSER,
    "no WebKit here (WEBKIT_DRIVER and MINIBROWSER)");
  site = await serve(env.PSVIEWER_WEB_SITE);
  browser = engines.Chromium = await launch();
  engines.Firefox = await launchFirefox(env.FIREFOX);
  engines.WebKit = await launchWebKit(env.WEBKIT_DRIVER, env.MINIBROWSER);
});
after(async () => {
  for (const engine of Object.values(engines)) await engine.close();
  site?.server.close();
});

// A fresh page of the site, in a context of its own (its storage empty);
// any error thrown in it fails the test.
async function open(which = browser, address = site.url, script = null) {
  const context = await which.createBrowserContext();
  const page = await context.newPage();
  if (script) await page.evaluateOnNewDocument(script);
  page.close = () => context.close();
  if (which === browser) await page.setViewport({ width: 1300, height: 900 });
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(address);
  return page;
}

const frames = (page) =>
  page.$eval("body", (body) => Number(body.dataset.frames || 0));

// Types the name and presses Enter, then waits for the program's first
// frame to be on the screen, and the editor, which loads after it.
async function enter(page, name, timeout = 30000) {
  const before = await frames(page);
  await page.click("#filename", { clickCount: 3 });
  await page.type("#filename", name);
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => Number(document.body.dataset.frames || 0) > n &&
    document.getElementById("source"), { timeout }, before);
  await shown(page);
}

// Resolves once what was drawn has been put on the screen.
const shown = (page) => page.evaluate(() =>
  new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));

const consoleText = (page) => page.$eval("#console", (pre) => pre.textContent);

async function canvasPixels(page) {
  const canvas = await page.$("#canvas");
  return PNG.sync.read(Buffer.from(await canvas.screenshot()));
}

// The Linux program's window and console for a page, from the screenshot
// tool, which runs it in an Xvfb of its own; once a page, for every engine,
// and without holding up the rows that run meanwhile.
const shownOnLinux = new Map();
function linux(path) {
  if (!shownOnLinux.has(path)) {
    const png = join(work, basename(path) + ".png");
    const shown = promisify(execFile)(env.PSVIEWER_SCREENSHOT, [path, png],
      { encoding: "latin1", maxBuffer: 1 << 26 });
    shown.child.stdin.end();
    shownOnLinux.set(path, shown.then(({ stdout }) =>
      ({ console: stdout, image: PNG.sync.read(readFileSync(png)) })));
  }
  return shownOnLinux.get(path);
}

// The shortest text whose repetitions make up text: one redraw's output.
function onePass(text) {
  for (let length = 1; length <= text.length; ++length) {
    if (text.length % length === 0 &&
        text.slice(0, length).repeat(text.length / length) === text) {
      return text.slice(0, length);
    }
  }
  return text;
}

// Both consoles are the prompt, then one or more whole passes of the page,
// the same pass; the browser's echoes the name typed after its prompt, as
// a terminal does. The browser's console is UTF-8 text; the desktop's
// bytes are compared as they would be decoded there.
function assertSameConsole(web, desktop, typed) {
  assert.ok(desktop.startsWith("Filename: "), desktop);
  const prompt = `Filename: ${typed}\n`;
  assert.ok(web.startsWith(prompt), web);
  const pass = new TextDecoder().decode(
    Buffer.from(onePass(desktop.slice(10)), "latin1"));
  assert.equal(onePass(web.slice(prompt.length)), pass);
}

// Every channel of every pixel; the canvas is opaque, so alpha is too.
function assertSamePixels(web, desktop) {
  assert.equal(web.width, desktop.width);
  assert.equal(web.height, desktop.height);
  let differ = 0;
  for (let i = 0; i < web.data.length; i += 4) {
    if (web.data.subarray(i, i + 4).some((value, c) => value !== desktop.data[i + c])) ++differ;
  }
  assert.equal(differ, 0, `${differ} pixels differ from the Linux window`);
}

// No error was thrown in the page, where the engine's driver reports them.
function noPageErrors(t, engine, seen) {
  if (seen.errors) assert.deepEqual(seen.errors, []);
  else t.diagnostic(`page errors not checked: ${engine}'s driver reports none`);
}

// Shows a page in an engine as a user would: the file picked (where it is
// no sample), its name typed and Enter pressed; then reads back what the
// page shows once the first frame is on the screen.
async function show(engine, name, path, address = site.url) {
  if (engine === "WebKit") return showInWebKit(name, path, address);
  const page = await open(engines[engine], address);
  if (path) await choose(page, [path]);
  await enter(page, name);
  const seen = { console: await consoleText(page), image: await canvasPixels(page),
    editor: await page.$eval("#source", (area) => [area.disabled, area.value]),
    title: await page.title(), errors: page.errors };
  await page.close();
  return seen;
}

// The same in WebKit, over classic WebDriver, one window for every page,
// its storage cleared. It has no page errors to listen to, and its
// screenshot of an element misses the canvas's top rows (the top 98 come
// back black), so the canvas is cut out of a screenshot of the view.
async function enterInWebKit(name, path, address) {
  const driver = engines.WebKit;
  const run = (script, ...args) => driver.executeScript(script, ...args);
  await driver.get(address);
  await run("localStorage.clear(); indexedDB.deleteDatabase('psviewer')");
  await driver.navigate().refresh();
  if (path) await chooseInWebKit(driver, path, 30000);
  await driver.findElement(By.id("filename")).sendKeys(name, Key.ENTER);
  await driver.wait(() => run("return Number(document.body.dataset.frames || 0) > 0 &&" +
    "!!document.getElementById('source')"), 30000);
  return run;
}
async function showInWebKit(name, path, address) {
  const driver = engines.WebKit;
  const run = await enterInWebKit(name, path, address);
  // The canvas in view, and two frames for the view to show it.
  await run("document.getElementById('canvas').scrollIntoView()");
  await driver.executeAsyncScript("requestAnimationFrame(() => " +
    "requestAnimationFrame(() => setTimeout(arguments[0])))");
  const [x, y, width, height] = await run("const canvas = document.getElementById('canvas');" +
    "const box = canvas.getBoundingClientRect();" +
    "return [box.x, box.y, box.width, box.height].map((n) => Math.round(n * devicePixelRatio))");
  const view = PNG.sync.read(Buffer.from(await driver.takeScreenshot(), "base64"));
  const image = new PNG({ width, height });
  PNG.bitblt(view, image, x, y, width, height, 0, 0);
  return { console: await run("return document.getElementById('console').textContent"),
    image, editor: await run("const area = document.getElementById('source');" +
      "return [area.disabled, area.value]"), title: await driver.getTitle(), errors: null };
}

// The engines take their rows side by side, each its own in turn: most of a
// row is waiting on a browser.
describe("each page in each engine", { concurrency: true }, () => {
  for (const engine of ["Chromium", "Firefox", "WebKit"]) {
    describe(engine, { concurrency: 1 }, () => {
      for (const path of [...examples, ...cases]) {
        const name = path.startsWith(env.PSVIEWER_EXAMPLES_DIR)
          ? "examples/" + basename(path) : basename(path);
        test(`${engine}: ${name} shows what the Linux program shows`, async (t) => {
          const desktop = await linux(path);
          const seen = await show(engine, name, name.startsWith("examples/") ? null : path);
          assertSameConsole(seen.console, desktop.console, name);
          assertSamePixels(seen.image, desktop.image);
          // The editor holds the page's text, or, where it is not UTF-8, nothing.
          const bytes = readFileSync(path);
          const text = new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes);
          assert.deepEqual(seen.editor,
            Buffer.from(text).equals(bytes) ? [false, text.replace(/\r\n?/g, "\n")] : [true, ""]);
          noPageErrors(t, engine, seen);
          assert.equal(seen.title, viewerTitle);
        });
      }
    });
  }
});

test("names that are no page are reported as on the desktop, then a page shows", async () => {
  const page = await open();
  let expected = "";
  for (const [name, message] of [["no-such-page.ps", "Can't find file"],
    ["tmp", "Can't read file"], ["/dev/null", "Can't read file"],
    ["/proc/self/fd", "Can't read file"], ["/proc/self/fd/0", "Can't read file"]]) {
    await page.click("#filename", { clickCount: 3 });
    await page.type("#filename", name);
    await page.keyboard.press("Enter");
    expected += `Filename: ${name}\n${message}: ${name}\n`;
    await page.waitForFunction((text) => document.getElementById("console").textContent ===
      text && !document.getElementById("filename").disabled, {}, expected);
  }
  await enter(page, "examples/sample.ps");
  assert.ok((await consoleText(page)).startsWith(expected +
    "Filename: examples/sample.ps\nStack before add: "));
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A word and what it drew, both ways: the caret on a token shows the stack
// after it and lights its segments (a page point on them, or none lit);
// a click on the picture puts the caret on the token that drew there; the
// pointer resting on an operator shows what it does. On the site and on
// the one-file page opened from disk.
const whyPage = "1 2 add\n100 200 moveto\narc\nfoo\nfoo stroke\n";
const carets = [[1, 8, "1:5", "3", null], [2, 4, "2:1", "100 3", null],
  [2, 15, "2:9", "3", [50, 100]], [3, 4, "3:1", "3", [375, 400]], [4, 4, "4:1", "3", null]];
const points = [[50, 100, "2:9"], [300, 475, "3:1"], [600, 50, null]];
const hovers = [["moveto", "x y moveto \u2013"], ["stroke", "accepted, and does nothing here"]];
// A console line, counted from the last, clicked; or keys pressed in the
// console or the step control. Then the token, and for a step, whether a
// page point of a line (the steep moveto's, or the flat top of the arc) is
// faded on the picture (not drawn yet) or drawn.
const chosen = [["#console", "ArrowUp", "5:1"], ["#console", "ArrowUp", "4:1"],
  ["#console", 4, "1:5"], ["#console", 1, "5:1"], ["#step", "Home", "1:1"],
  ["#step", "ArrowRight ArrowRight ArrowRight", "2:1", [50, 100, true]],
  ["#step", "ArrowRight ArrowRight ArrowRight", "3:1", [50, 100, false]],
  ["#step", "ArrowLeft ArrowLeft ArrowLeft", "2:1", [300, 475, true]],
  ["#step", "ArrowRight ArrowRight ArrowRight ArrowRight", "4:1", [300, 475, false]]];
// The middle of a console line's last character, counted from the last.
const consoleLineAt = (line) => {
  const view = document.getElementById("console");
  let end = view.textContent.length - 1;
  for (let n = 1; n < line; ++n) end = view.textContent.lastIndexOf("\n", end - 1);
  const range = document.createRange();
  range.setStart(view.firstChild, end - 1);
  range.setEnd(view.firstChild, end);
  const box = range.getBoundingClientRect();
  return [box.x + box.width / 2, box.y + box.height / 2];
};
// Whether the line at a page point is faded on the layer, or drawn.
const fadedAt = ([x, y, faded]) => {
  const layer = document.getElementById("highlight");
  const near = layer.getContext("2d").getImageData(Math.round(x * layer.width / 612) - 1,
    Math.round(layer.height * (1 - y / 792)) - 1, 3, 3).data;
  const darkest = Math.min(...near.filter((_, i) => i % 4 === 0));
  return faded ? darkest > 200 : darkest < 128;
};
const litAt = (point) => {
  const layer = document.getElementById("highlight");
  const pixels = layer.getContext("2d").getImageData(0, 0, layer.width, layer.height).data;
  if (!point) return pixels.some((value) => value > 0);
  const x = Math.round(point[0] * layer.width / 612);
  const y = Math.round(layer.height - point[1] * layer.height / 792);
  return pixels[4 * (y * layer.width + x) + 3] > 0;
};
// The middle of a word's second character in the editor, in the view.
const wordAt = (word) => {
  const walker = document.createTreeWalker(document.getElementById("source"),
    NodeFilter.SHOW_TEXT);
  for (let text; (text = walker.nextNode());) {
    const at = text.data.indexOf(word);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(text, at + 1);
    range.setEnd(text, at + 2);
    const box = range.getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2];
  }
  return null;
};
const tooltipHas = (text) => document.querySelector(".cm-meaning")?.textContent.includes(text);
// The token 20 microtasks after a key in the editor, before any other task.
const tokenAfterKey = async (key) => {
  document.getElementById("source").dispatchEvent(new KeyboardEvent("keydown", { key }));
  for (let tick = 0; tick < 20; ++tick) await null;
  return document.body.dataset.token;
};

// why.ps entered in an engine's page, and the steps taken in it: puppeteer's
// for Chromium and Firefox, WebDriver's for WebKit. run calls a function in
// the page and resolves to what it resolves to; caret puts the caret at a
// line and column with the keys; pointer moves the pointer to a point of
// the view, and clicks there if asked.
async function whyIn(engine, address, path) {
  if (engine === "WebKit") {
    const driver = engines.WebKit;
    await enterInWebKit("why.ps", path, address);
    await driver.findElement(By.id("source")).click();
    const pointer = (x, y) => driver.actions().move({ x: Math.round(x), y: Math.round(y) });
    return { errors: null, close: () => {},
      run: (f, arg) => driver.executeAsyncScript(
        `Promise.resolve((${f})(arguments[0])).then(arguments[1])`, arg),
      caret: (line, column) => driver.actions().keyDown(Key.CONTROL).sendKeys(Key.HOME)
        .keyUp(Key.CONTROL).sendKeys(Key.ARROW_DOWN.repeat(line - 1) +
          Key.ARROW_RIGHT.repeat(column - 1)).perform(),
      pointer: (x, y, click) => (click ? pointer(x, y).click() : pointer(x, y)).perform(),
      keys: async (where, keys) => {
        await driver.executeScript(`document.querySelector("${where}").focus()`);
        await driver.actions().sendKeys(...keys.map((key) =>
          Key[key.replace(/^Arrow/, "Arrow_").toUpperCase()])).perform();
      } };
  }
  const page = await open(engines[engine], address);
  await choose(page, [path]);
  await enter(page, "why.ps");
  await page.click("#source");
  return { errors: page.errors, close: () => page.close(),
    run: (f, arg) => page.evaluate(f, arg),
    async caret(line, column) {
      await page.keyboard.down("Control");
      await page.keyboard.press("Home");
      await page.keyboard.up("Control");
      for (let down = 1; down < line; ++down) await page.keyboard.press("ArrowDown");
      for (let right = 1; right < column; ++right) await page.keyboard.press("ArrowRight");
    },
    pointer: (x, y, click) => (click ? page.mouse.click(x, y) : page.mouse.move(x, y)),
    async keys(where, keys) {
      await page.focus(where);
      for (const key of keys) await page.keyboard.press(key);
    } };
}
// Resolves once check, run in the page, holds; fails after 10 s.
async function until(run, check, arg) {
  for (const end = Date.now() + 10000; !await run(check, arg);) {
    assert.ok(Date.now() < end, `never held: ${check} (${arg})`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
const onScreen = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));

// The engines take these side by side too, each its own in turn.
describe("why, in each engine", { concurrency: true }, () => {
  const why = join(work, "why.ps");
  writeFileSync(why, whyPage);
  for (const engine of ["Chromium", "Firefox", "WebKit"]) {
    describe(engine, { concurrency: 1 }, () => {
      for (const oneFile of [false, true]) {
        test(`${engine}: the caret leads to a token's stack and marks, a click to its token, the ` +
          `pointer to its meaning${oneFile ? ", on the one-file page opened from disk" : ""}`,
        async (t) => {
          const { run, caret, pointer, keys, ...page } = await whyIn(engine,
            oneFile ? pathToFileURL(env.PSVIEWER_ONE_FILE).href : site.url, why);
          for (const [line, column, token, stack, lit] of carets) {
            await caret(line, column);
            await until(run, (want) => document.body.dataset.token === want, token);
            await run(onScreen);
            assert.equal(await run(() => document.getElementById("stack").textContent), stack, token);
            assert.equal(await run(litAt, lit), Boolean(lit), `${token} lit`);
          }
          await new Promise((resolve) => setTimeout(resolve, 200));
          assert.equal(await run(tokenAfterKey, "ArrowDown"), "5:1");
          const box = await run(() => document.getElementById("canvas").getBoundingClientRect().toJSON());
          for (const [x, y, token] of points) {
            await pointer(box.x + x / 612 * box.width, box.y + (1 - y / 792) * box.height, true);
            // Answered a moment after the click, which WebKit's driver does not
            // wait for; each row's token differs from the one before it.
            await until(run, (want) => (document.body.dataset.token ?? null) === want, token);
          }
          for (const [where, how, token, faded] of chosen) {
            if (typeof how === "string") await keys(where, how.split(" "));
            else await pointer(...await run(consoleLineAt, how), true);
            await until(run, (want) => document.body.dataset.token === want, token);
            if (faded !== undefined) await until(run, fadedAt, faded);
          }
          for (const [word, meaning] of hovers) {
            await pointer(...await run(wordAt, word));
            await until(run, tooltipHas, meaning);
          }
          noPageErrors(t, engine, page);
          await page.close();
        });
      }
    });
  }
});

test("an edit in the editor shows at the next redraw", async () => {
  const edited = join(env.PSVIEWER_EXAMPLES_DIR, "arithmetic.ps");
  const desktop = await linux(edited);
  const pass = onePass(desktop.console.slice(10));
  const page = await open();
  await enter(page, "./examples//sample.ps");
  // The word the program said it does not support is marked where it stands.
  await page.waitForFunction(() => [...document.querySelectorAll("#source .cm-unsupported")]
    .map((mark) => mark.textContent).join() === "showpage");
  await page.click("#source");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.type(readFileSync(edited, "latin1"));
  await page.waitForFunction((text) =>
    document.getElementById("console").textContent.endsWith(text), {}, pass);
  await shown(page);
  assertSamePixels(await canvasPixels(page), desktop.image);
  // The edit is kept: a reload has it.
  const typed = readFileSync(edited, "latin1");
  await page.reload();
  await enter(page, "examples/sample.ps");
  assert.equal(await page.$eval("#source", (area) => area.value), typed);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a page kept in step with a file on disk shows each save, and only then", async () => {
  const page = await open();
  // The file on disk as Chromium's handle gives it; its text and time are the test's.
  await page.evaluate(() => {
    window.disk = { text: "100 600 moveto a\n", time: 1 };
    window.showOpenFilePicker = async () => [{ name: "kept.ps", getFile: async () =>
      new File([window.disk.text], "kept.ps", { lastModified: window.disk.time }) }];
  });
  await page.click("#pages-live");
  await enter(page, "kept.ps");
  const before = await frames(page);
  await page.evaluate(() => { window.disk = { text: "600 100 moveto b\n", time: 2 }; });
  await page.waitForFunction(() => document.getElementById("console").textContent
    .endsWith("Operator: b not supported\n"));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await frames(page), before + 1);
  // A save on disk while an edit typed here waits (its passes are long
  // enough): the later of the two, the edit, is kept.
  const long = "1 1 moveto\n".repeat(100000);
  await page.evaluate((text) => { window.disk = { text, time: 3 }; }, long);
  await page.waitForFunction((n) => document.getElementById("source").value.length === n,
    {}, long.length);
  await page.click("#source");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  await page.keyboard.type("typed");
  await page.evaluate(() => { window.disk = { text: "saved\n", time: Date.now() - 1000 }; });
  await consoleHas(page, "the edit is kept");
  assert.ok((await page.$eval("#source", (area) => area.value)).endsWith("typed"));
  await page.close();
});

test("typing into a page of long passes runs one pass, over the latest text", async () => {
  const heavy = join(work, "heavy.ps");
  writeFileSync(heavy, "1\n".repeat(2000) + "add\n".repeat(2000));  // 8 M characters a pass
  const page = await open();
  await choose(page, [heavy]);
  await enter(page, "heavy.ps");
  await page.click("#source");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  const before = await frames(page);
  await page.keyboard.type("frame", { delay: 100 });
  await page.waitForFunction(() => document.getElementById("console").textContent
    .includes("Operator: frame not supported"));
  assert.equal(await frames(page), before + 1);
  // The lines kept and those said to be dropped are the prompt's and two
  // passes': 1,999 adds traced in 4 lines, the last add in 3, and frame's.
  const [note, ...lines] = (await consoleText(page)).split("\n");
  assert.equal(Number(note.match(/^\[(\d+) earlier lines dropped/)[1]) + lines.length - 1,
    1 + 7999 + 8000);
  await page.close();
});

test("a page of a million lines is drawn", async () => {
  const big = join(work, "million.ps");
  let text = "";
  for (let i = 0; i < 1000000; ++i) text += `${i % 612} ${(i * 7) % 792} moveto stroke\n`;
  writeFileSync(big, text + "done\n");
  const page = await open();
  await choose(page, [big]);
  await enter(page, "million.ps", 300000);
  assert.equal(await consoleText(page),
    "Filename: million.ps\nOperator: done not supported\n");
  // No size switches editing off.
  assert.deepEqual(await page.$eval("#source", (area) => [area.disabled, area.value.length]),
    [false, text.length + 5]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("without WebGL the console says so, and nothing is thrown", async () => {
  const plain = await launch(["--disable-webgl", "--disable-3d-apis"]);
  try {
    // These switches leave WebGL on in workers: the page is kept from them.
    const page = await open(plain, site.url,
      () => delete HTMLCanvasElement.prototype.transferControlToOffscreen);
    await page.type("#filename", "examples/sample.ps");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() =>
      document.getElementById("console").textContent.includes("WebGL"));
    assert.equal(await consoleText(page),
      "This browser cannot draw the page: WebGL is off or missing.\n");
    assert.deepEqual(page.errors, []);
  } finally {
    await plain.close();
  }
});

test("another name, entered or clicked, ends the page shown and shows its own", async () => {
  const desktop = await linux(join(env.PSVIEWER_EXAMPLES_DIR, "shapes.ps"));
  const page = await open();
  await page.focus("#filename");
  await page.keyboard.press("Enter");  // no name yet: nothing starts
  assert.equal(await page.$eval("#filename", (field) => field.disabled), false);
  await enter(page, "examples/sample.ps");
  // An ended program leaves no listener on the window or the document to
  // hold its memory, and its worker, with its GL context, is ended.
  let ended = 0;
  page.on("workerdestroyed", () => ++ended);
  const session = await page.createCDPSession();
  const listeners = async () => (await Promise.all(["window", "document"].map(async (expression) =>
    (await session.send("DOMDebugger.getEventListeners", { objectId: (await session.send(
      "Runtime.evaluate", { expression })).result.objectId })).listeners.length))).join();
  const listening = await listeners();
  const before = await frames(page);
  await page.click("::-p-text(examples/shapes.ps)");
  await page.waitForFunction((n) => Number(document.body.dataset.frames) > n, {}, before);
  await shown(page);
  const [first, second] = (await consoleText(page)).split(/(?=Filename: examples\/shapes)/);
  assert.match(first, /^Filename: examples\/sample.ps\nStack before add: /);
  assertSameConsole(second, desktop.console, "examples/shapes.ps");
  assertSamePixels(await canvasPixels(page), desktop.image);
  assert.equal(await listeners(), listening);
  assert.equal(ended, 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a page that prints without end holds nothing up: another name shows at once", async () => {
  const square = join(work, "square.ps");
  writeFileSync(square, "1 2 add\n".repeat(200000));  // each add prints the whole stack
  const page = await open();
  await choose(page, [square]);
  await page.type("#filename", "square.ps");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.body.dataset.slow !== undefined);
  const before = await frames(page);
  await page.evaluate(() => [...document.querySelectorAll("#page-list button")]
    .find((button) => button.textContent === "examples/sample.ps").click());
  await page.waitForFunction((n) => Number(document.body.dataset.frames) > n, {}, before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("files picked or dropped come in, but one named as the viewer's folders", async () => {
  mkdirSync(join(work, "clash"));
  writeFileSync(join(work, "clash", "tmp"), "1 2 add\n");
  const page = await open();
  await (await page.$("#pages")).uploadFile(join(work, "clash", "tmp"));
  await page.evaluate(() => {
    const data = new DataTransfer();
    for (const name of ["examples", "dropped.ps", "my page (1).ps"]) {
      data.items.add(new File(["1 2 add\n"], name));
    }
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
  });
  await page.waitForFunction(() => document.body.dataset.pages.includes("dropped.ps"));
  await enter(page, "dropped.ps");
  // A name with blanks is one click away, entered as one word.
  await page.click('::-p-text("my page (1).ps")');
  await page.waitForFunction(() =>
    document.getElementById("console").textContent.includes("(1).ps\nStack before add"));
  assert.match(await consoleText(page), new RegExp("^The file tmp is not added: .*\n" +
    "The file examples is not added: .*\nFilename: dropped.ps\nStack before add: .*" +
    "Filename: my%20page%20\\(1\\).ps\nStack before add: ", "s"));
  // Many files picked at once come in as their number, not its square, costs.
  mkdirSync(join(work, "many"));
  const many = Array.from({ length: 2000 }, (_, i) => join(work, "many", `m${i}.ps`));
  many.forEach((path) => writeFileSync(path, "1 2 add\n"));
  await (await page.$("#pages")).uploadFile(...many);
  await page.waitForFunction(() => document.body.dataset.pages.includes("m1999.ps") &&
    document.body.dataset.pages.split("\n").length > 2000, { timeout: 30000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the console keeps its last 10000 lines, and says how many went before", async () => {
  const chatty = join(work, "chatty.ps");
  writeFileSync(chatty, "0\n" + "1 add\n".repeat(3000));  // 12000 lines a pass
  const page = await open();
  await choose(page, [chatty]);
  await enter(page, "chatty.ps");
  const lines = (await consoleText(page)).split("\n");
  assert.equal(lines.length, 10002);  // the note, 10000 lines, and the end
  assert.match(lines[0], /^\[\d+ earlier lines dropped/);
  assert.deepEqual(lines.slice(-5),
    ["Stack before add: ", "[1 2999 ]", "Stack after add: ", "[3000 ]", ""]);
  await page.close();
});

// Sends one request to the site's server, and resolves to its status.
const ask = (method, path) => new Promise((resolve, reject) => {
  const { hostname, port } = new URL(site.url);
  request({ hostname, port, method, path, timeout: 5000 }, (response) => {
    response.resume();
    resolve(response.statusCode);
  }).on("timeout", function () { this.destroy(new Error("no answer")); })
    .on("error", reject).end();
});

test("the server answers what it cannot serve, and goes on serving", async () => {
  const requests = [["GET", "/%", 400], ["GET", "/%E0%A4%A", 400],
    ["GET", "/a%00b", 400], ["GET", "/../../etc/passwd", 404],
    ["GET", "/..%2f..%2fetc%2fpasswd", 404], ["GET", "/examples", 404],
    ["POST", "/", 405], ["DELETE", "/", 405], ["OPTIONS", "/", 405],
    ["HEAD", "/", 200], ["GET", "/examples/sample.ps", 200],
    ...Array(6).fill(["GET", "/pipe.ps", 404]), ["GET", "/examples/sample.ps", 200]];
  execFileSync("mkfifo", [join(env.PSVIEWER_WEB_SITE, "pipe.ps")]);
  try {
    for (const [method, path, status] of requests) {
      assert.equal(await ask(method, path), status, `${method} ${path}`);
    }
  } finally {
    rmSync(join(env.PSVIEWER_WEB_SITE, "pipe.ps"));
  }
});

// Every way a page comes in, as a user or another page brings it.
const waysIn = {
  drop: (page, name, text) => page.evaluate((name, text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
  }, name, text),
  link: (page, name, text) => page.goto(`${site.url}#name=${encodeURIComponent(name)}` +
    `&page=${Buffer.from(text).toString("base64url")}`),
  storage: (page, name, text) =>
    keptBefore(page, `psviewer-page:${name}`, Buffer.from(text).toString("base64")),
};
// Opens the viewer with a value in its storage (localStorage's key, or,
// for "db:NAME", the database's record, as JSON), put there from another
// document of the site, so that no viewer's restore is under way meanwhile.
async function keptBefore(page, key, value) {
  await page.goto(`${site.url}no-such-document`);
  await page.evaluate((key, value) => key.startsWith("db:") ? new Promise((done) => {
    const request = indexedDB.open("psviewer", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("pages");
    request.onsuccess = () => {
      const writing = request.result.transaction("pages", "readwrite");
      writing.objectStore("pages").put(JSON.parse(value), key.slice(3));
      writing.oncomplete = () => done(request.result.close());
    };
  }) : localStorage.setItem(key, value), key, value);
  await page.goto(site.url);
}
const consoleHas = (page, text) => page.waitForFunction((text) =>
  document.getElementById("console").textContent.includes(text), {}, text);

test("a name the viewer's files cannot hold is refused, however it comes in", async () => {
  for (const name of ["proc/self", "home/web_user", "examples/star.ps/x", "examples", ".", "../x"]) {
    for (const [way, bring] of Object.entries(waysIn)) {
      const page = await open();
      await bring(page, name, "1 2 add\n");
      // A kept page that clashes with another is kept, under a new name.
      await consoleHas(page, way === "storage" && name.startsWith("examples")
        ? `The kept page ${name} comes in as ` : `The file ${name} is not added: `);
      await enter(page, "examples/sample.ps");
      assert.deepEqual(page.errors, [], `${way} ${name}`);
      await page.close();
    }
  }
});

test("kept values that hold no page are dropped with a line", async () => {
  for (const [key, value] of [...["null", '"abc"', "[1,2]", "{", '{"a.ps":5}', '{"a.ps":"@@@"}',
    '{"dev":"JSFQUwo="}'].map((value) => ["psviewer-pages", value]),
  ["psviewer-page:a.ps", "@@@"], ["db:a.ps", '"JSFQUwo="'], ["db:a.ps", "[37]"]]) {
    const page = await open();
    await keptBefore(page, key, value);
    await enter(page, "examples/sample.ps");
    assert.match(await consoleText(page), /dropped|not added/, `${key} ${value}`);
    assert.deepEqual(page.errors, [], value);
    await page.close();
  }
});

test("pages kept: nothing replaced, nothing lost, in two tabs and across reloads", async () => {
  const names = ["__proto__", "a b", "a%20b", "\u202Esp.exe", "examples/sample.ps"];
  const page = await open();
  const other = await page.browserContext().newPage();
  other.errors = [];
  other.on("pageerror", (error) => other.errors.push(error.message));
  await other.goto(site.url);
  for (const name of names) await waysIn.drop(page, name, `${name} x\n`);
  await consoleHas(page, "The file a%20b is not added: ");
  const labels = await page.$$eval("#page-list button", (all) => all.map((b) => b.textContent));
  assert.ok(labels.includes("[U+202E]sp.exe") && labels.includes("a b"), labels.join("|"));
  // A link to a page under a taken name comes in under a new one.
  await waysIn.link(page, "examples/sample.ps", "showpage\n");
  await consoleHas(page, "comes in as examples/sample (2).ps");
  await page.waitForFunction(() => document.activeElement.id === "filename" &&
    document.body.dataset.frames > 0);
  // The name field, and the console's echo of it, show the name as the
  // list does; the program's own words stay its bytes.
  await page.click("::-p-text([U+202E]sp.exe)");
  await consoleHas(page, "Filename: %202esp.exe\nOperator: \u202Esp.exe not supported");
  // The other tab sees the saves; its own edit, reloaded 50 ms after its
  // last key, stays beside them.
  await other.waitForFunction(() => document.body.dataset.pages.includes("__proto__"));
  await enter(other, "examples/star.ps");
  await other.click("#source");
  await other.keyboard.type("edited");
  await new Promise((resolve) => setTimeout(resolve, 50));
  await other.reload();
  await enter(other, "examples/star.ps");
  assert.match(await other.$eval("#source", (area) => area.value), /edited/);
  // The first tab, whose database was new, follows the other's saves too.
  await enter(page, "examples/star.ps");
  await other.click("#source");
  await other.keyboard.type("% B-EDIT");
  await page.waitForFunction(() => document.getElementById("source").value.includes("B-EDIT"));
  // A clash made across the tabs, "d/f.ps" edited in one, "d" picked in
  // the other: a reload keeps both.
  await waysIn.link(page, "d/f.ps", "1 2 add\n");
  await waysIn.drop(other, "d", "d\n");
  await consoleHas(page, "The file d is not added: ");
  await page.click("#source");
  await page.keyboard.type("% A-EDIT");
  await consoleHas(other, "The file d/f.ps is not added: ");
  await page.reload();
  await consoleHas(page, "The kept page d/f.ps comes in as d (2)/f.ps: the page d is no folder");
  await enter(page, "d%20(2)/f.ps");
  assert.match(await page.$eval("#source", (area) => area.value), /A-EDIT/);
  await enter(other, "a%20b");
  assert.equal(await other.$eval("#source", (area) => area.value), "a b x\n");
  await enter(other, "__proto__");  // kept and restored, as any name
  // Storage full: an edit that is not kept is said, every time.
  await other.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new DOMException("full", "QuotaExceededError"); };
  });
  await enter(other, "examples/shapes.ps");  // not kept yet
  for (const key of ["1", "2"]) {
    await other.click("#source");
    await other.keyboard.type(key);
    await other.waitForFunction((n) => (document.getElementById("console").textContent
      .match(/storage refused it/g) || []).length === n, {}, Number(key));
  }
  assert.deepEqual([...page.errors, ...other.errors], []);
  await page.close();
});

test("a file picked while the page loads is not replaced by a kept one", async () => {
  const picked = join(work, "picked.ps");
  writeFileSync(picked, "first\n");
  const page = await open();
  await waysIn.storage(page, "picked.ps", "kept\n");
  // The page's script, and the restore it makes, come once the file is
  // picked (and before the pick is kept).
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.setRequestInterception(true);
  page.on("request", (request) => (request.url().endsWith("/page.js") ? held : Promise.resolve())
    .then(() => request.continue()));
  const reloading = page.reload();
  await (await page.waitForSelector("#pages")).uploadFile(picked);
  release();
  await reloading;
  writeFileSync(picked, "picked\n");
  await choose(page, [picked]);  // picked again, changed: it is read again
  await enter(page, "picked.ps");
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(await page.$eval("#source", (area) => area.value), "picked\n");
  await page.close();
});



// Storage as a browser or another page of the site may leave it, and a
// tab left at once: each row readies the page, brings pages, and finds
// them after a reload.
const sized = (name, size) => {
  writeFileSync(join(work, name), "%".repeat(size - 1) + "\n");
  return join(work, name);
};
const inDatabase = (page, name) => page.waitForFunction((name) => new Promise((resolve) => {
  const request = indexedDB.open("psviewer");
  request.onsuccess = () => {
    const reading = request.result.transaction("pages").objectStore("pages").get(name);
    reading.onsuccess = () => resolve(reading.result !== undefined);
  };
}), {}, name);
const listedAll = (page, names) => page.waitForFunction((names) => names.every((name) =>
  (document.body.dataset.pages || "").split("\n").includes(name)), {}, names);
const keptAgain = {
  "a page of 2 MB, reloaded 100 ms after a key": async (page) => {
    await choose(page, [sized("two.ps", 2 << 20)]);
    await inDatabase(page, "two.ps");
    await enter(page, "two.ps");
    await page.click("#source");
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.up("Control");
    await page.keyboard.type("%key");
    await new Promise((resolve) => setTimeout(resolve, 100));
    await page.reload();
    await enter(page, "two.ps");
    assert.ok((await page.$eval("#source", (area) => area.value)).endsWith("%key"));
  },
  "a key whose write waits on another connection, the tab left meanwhile": async (page) => {
    await enter(page, "examples/sample.ps");
    await page.click("#source");
    await page.keyboard.type("%held");
    // The store is held from 200 ms after the key for 2 s: the write begun
    // at 300 ms waits for it, and the tab is left at 450 ms.
    await page.evaluate(() => new Promise((held) => setTimeout(() => {
      indexedDB.open("psviewer").onsuccess = (event) => {
        const holding = event.target.result.transaction("pages", "readwrite");
        const end = performance.now() + 2000;
        const again = () => {
          if (performance.now() < end) holding.objectStore("pages").get("").onsuccess = again;
        };
        again();
        held();
      };
    }, 200)));
    await new Promise((resolve) => setTimeout(resolve, 250));
    await page.reload();
    await enter(page, "examples/sample.ps");
    assert.match(await page.$eval("#source", (area) => area.value), /%held/);
  },
  "no IndexedDB: what storage cannot keep is said": async (page) => {
    await page.evaluateOnNewDocument(() =>
      Object.defineProperty(window, "indexedDB", { value: undefined }));
    await page.reload();
    await choose(page, [sized("one.ps", 1.5 * (1 << 20)), sized("five.ps", 5 << 20)]);
    await page.waitForFunction(() => document.getElementById("console").textContent
      .includes("The page five.ps is not kept"));
    await page.reload();
    await listedAll(page, ["one.ps"]);
  },
  "a database without its store": async (page) => {
    await page.goto(`${site.url}no-such-document`);
    await page.evaluate(() => new Promise((resolve) => {
      indexedDB.deleteDatabase("psviewer");
      indexedDB.open("psviewer", 1).onsuccess = (event) => resolve(event.target.result.close());
    }));
    await page.goto(site.url);
    await waysIn.drop(page, "dropped.ps", "1 2 add\n");
    await inDatabase(page, "dropped.ps");
    await page.reload();
    await listedAll(page, ["dropped.ps"]);
  },
  "1.2's record of 800 pages, near the quota": async (page) => {
    await page.goto(`${site.url}no-such-document`);
    await page.evaluate(() => {
      let low = 0;
      for (let high = 1 << 25; low < high;) {
        const middle = (low + high + 1) >> 1;
        try {
          localStorage.setItem("psviewer-pages", "x".repeat(middle));
          low = middle;
        } catch {
          high = middle - 1;
        }
      }
      // Its pages as long as leaves 1,500 characters free.
      const old = {};
      for (let i = 0; i < 800; ++i) old[`p${i}.ps`] = "";
      const free = low - 1500 - JSON.stringify(old).length;
      const each = 4 * Math.floor(free / 3200);
      const longer = Math.floor((free - 800 * each) / 4);
      for (let i = 0; i < 800; ++i) old[`p${i}.ps`] = btoa("%".repeat((each / 4 + (i < longer)) * 3));
      localStorage.setItem("psviewer-pages", JSON.stringify(old));
    });
    const names = Array.from({ length: 800 }, (_, i) => `p${i}.ps`);
    await page.goto(site.url);
    await listedAll(page, names);
    await page.reload();
    await listedAll(page, names);
  },
};
// The rows' steps are puppeteer's, which drives Chromium and Firefox.
const storageSkip = { WebKit: "the rows are driven by puppeteer, and WebKitGTK's " +
  "classic WebDriver runs no script before the page's own, as the row without IndexedDB needs" };
for (const engine of ["Chromium", "Firefox", "WebKit"]) {
  test(`${engine}: pages are kept whatever storage holds, and when the tab is left at once`,
    { skip: storageSkip[engine] }, async (t) => {
      for (const [row, steps] of Object.entries(keptAgain)) {
        const page = await open(engines[engine]);
        await steps(page).catch((error) => { throw new Error(`${row}: ${error.message}`); });
        noPageErrors(t, engine, page);
        await page.close();
      }
    });
}

test("the page shown is saved as it is, and a link to it shows it", async () => {
  const path = join(env.PSVIEWER_EXAMPLES_DIR, "shapes.ps");
  const desktop = await linux(path);
  const page = await open();
  await enter(page, "examples/shapes.ps");
  await page.evaluate(() => {
    HTMLAnchorElement.prototype.click = async function () {
      const bytes = new Uint8Array(await (await fetch(this.href)).arrayBuffer());
      document.body.dataset.saved = `${this.download}\n${bytes.join(",")}`;
    };
  });
  await page.click("#save");
  await page.waitForFunction(() => document.body.dataset.saved);
  assert.equal(await page.$eval("body", (body) => body.dataset.saved),
    `shapes.ps\n${[...readFileSync(path)].join(",")}`);
  await page.click("#share");
  const address = await page.$eval("#link", (field) => field.value);
  const shared = await open(browser, address);
  await shared.waitForFunction(() => Number(document.body.dataset.frames || 0) > 0);
  await shown(shared);
  assertSameConsole(await consoleText(shared), desktop.console, "examples/shapes.ps");
  assertSamePixels(await canvasPixels(shared), desktop.image);
  assert.deepEqual([...page.errors, ...shared.errors], []);
  await shared.close();
  await page.close();
});

for (const engine of ["Chromium", "Firefox", "WebKit"]) {
  test(`${engine}: the one-file page, opened from disk, shows a sample as the Linux window does`,
    async (t) => {
      const desktop = await linux(join(env.PSVIEWER_EXAMPLES_DIR, "shapes.ps"));
      const seen = await show(engine, "examples/shapes.ps", null,
        pathToFileURL(env.PSVIEWER_ONE_FILE).href);
      assertSameConsole(seen.console, desktop.console, "examples/shapes.ps");
      assertSamePixels(seen.image, desktop.image);
      noPageErrors(t, engine, seen);
    });
}

// The boxes of the elements of ids, each of which must be in a view of
// width x height.
async function inView(page, width, height, ids) {
  const boxes = await page.evaluate((ids) =>
    ids.map((id) => document.getElementById(id).getBoundingClientRect().toJSON()), ids);
  for (const box of boxes) {
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height,
      `${width} x ${height}: ${JSON.stringify(box)}`);
  }
  return boxes;
}

test("one screen: the picture, the console, the stack and the editor in view, never cropped",
  async () => {
    const page = await open();
    await enter(page, "examples/sample.ps");
    for (const [width, height] of [[1280, 720], [1280, 600], [1300, 900]]) {
      await page.setViewport({ width, height });
      const [canvas] = await inView(page, width, height, ["canvas", "console", "stack", "source"]);
      assert.deepEqual([canvas.width, canvas.height].map(Math.round),
        [Math.round(windowWidth * Math.min(windowHeight, height - 16) / windowHeight),
          Math.min(windowHeight, height - 16)]);
    }
    // Embedded in a course's page, through the line the link offers.
    await page.click("#share");
    const frame = await page.$eval("#embedding", (field) => field.value);
    const embedded = await open(browser, frame.match(/src="([^"]*)"/)[1].replace(/&amp;/g, "&"));
    await embedded.setViewport({ width: 640, height: 480 });
    await embedded.waitForFunction(() => document.getElementById("source"));
    await inView(embedded, 640, 480, ["canvas", "console", "source"]);
    assert.equal(await embedded.evaluate(() => document.documentElement.scrollHeight), 480);
    await embedded.close();
    await page.close();
  });

test("the page passes axe-core, and is used with the keyboard alone", async () => {
  const page = await open();
  await page.addScriptTag({ path: createRequire(import.meta.url).resolve("axe-core") });
  const violations = () => page.evaluate(async () =>
    (await window.axe.run()).violations.map((found) => `${found.id}: ${found.help}`));
  assert.deepEqual(await violations(), []);
  await page.keyboard.type("examples/sample.ps");  // the field has the focus
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => Number(document.body.dataset.frames || 0) > 0);
  const focused = () => page.evaluate(() => document.activeElement.textContent);
  for (let tabs = 0; tabs < 20 && await focused() !== "examples/shapes.ps"; ++tabs) {
    await page.keyboard.press("Tab");
  }
  assert.equal(await focused(), "examples/shapes.ps", "Tab never reached the button");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() =>
    document.getElementById("console").textContent.includes("Filename: examples/shapes.ps\n"));
  assert.deepEqual(await violations(), []);
  await page.close();
});
