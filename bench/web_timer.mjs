// Times the web viewer in a browser engine (chromium, firefox or webkit),
// each drawing with Mesa's llvmpipe. For each run, either the page is
// chosen in the file picker, its name typed, and the clock runs from Enter
// until the first frame is on the screen; or, with --one-file, the one-file
// page is opened from disk with a link that shows PAGE, and the clock runs
// from the start of its loading until that frame. With --keys, PAGE is
// shown once, and KEYS keys are typed at its end, 100 ms apart, each timed
// from its event to the paint after it. With --during-pass, KEYS keys are
// typed into the name field while PAGE's first pass is under way, 50 ms
// apart, each timed to its paint, and then another name
// (examples/sample.ps) is entered, timed from Enter to its first frame on
// the screen, which is printed last. With --why, PAGE is shown once, then
// KEYS caret moves (the Down key in the editor), KEYS clicks on the
// picture (on the middle of one of the page's first segments) and KEYS
// steps (the Right key on the step control) are each timed from their
// event to the paint that shows the token they lead to (its data-token
// set): three lines, "caret", "click" and "step", each with its times.
// With --pass, each run times PAGE's first frame as without an option, and
// then takes the resident memory of the engine's renderers, first with the
// page's record for its explanations off (#unexplained), then on: a line
// of four numbers a run, ms and MB off, then ms and MB on.
// The clock is the page's own, so that each engine's driver adds nothing.
// Prints the milliseconds of each run or key, a line each.
// Usage: node web_timer.mjs ENGINE SITE_FOLDER RUNS PAGE
//        node web_timer.mjs ENGINE --one-file HTML_FILE RUNS PAGE
//        node web_timer.mjs ENGINE --keys SITE_FOLDER KEYS PAGE
//        node web_timer.mjs ENGINE --during-pass SITE_FOLDER KEYS PAGE
//        node web_timer.mjs ENGINE --why SITE_FOLDER KEYS PAGE
//        node web_timer.mjs ENGINE --pass SITE_FOLDER RUNS PAGE
// CHROMIUM, FIREFOX, WEBKIT_DRIVER and MINIBROWSER name the programs.
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { pathToFileURL } from "node:url";
import { By, Key } from "selenium-webdriver";
import {
  choose, chooseInWebKit, launchChromium, launchFirefox, launchWebKit,
} from "../tests/web/engines.mjs";
import { rendererMB } from "./renderers.mjs";
import { serve } from "../web/serve.mjs";

const [engine, how, ...rest] = process.argv.slice(2);
const oneFile = how === "--one-file";
const duringPass = how === "--during-pass";
const why = how === "--why";
const passes = how === "--pass";
const keys = how === "--keys" || duringPass || why;
const [file, folder, runs, path] = oneFile ? [rest[0], null, ...rest.slice(1)]
  : keys || passes ? [null, ...rest] : [null, how, ...rest];
const env = process.env;
const browser = engine === "chromium" ? await launchChromium(env.CHROMIUM)
  : engine === "firefox" ? await launchFirefox(env.FIREFOX)
  : await launchWebKit(env.WEBKIT_DRIVER, env.MINIBROWSER);
const site = oneFile ? null : await serve(folder);
const name = basename(path);
const address = oneFile ? `${pathToFileURL(file).href}#name=${name}&page=` +
  readFileSync(path).toString("base64url") : site.url;

// Sets window.shown to a promise of the page's clock once its first frame
// is on the screen: the page counts a frame as it draws it, and the frame
// after the next has begun once the compositor has shown it. It is set
// before Enter, or before the one-file page's script runs, where the
// engine's driver can: a frame drawn before it is timed from then.
const watchFrames = `void (window.shown = new Promise((done) => {
  const shown = () =>
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())));
  if (Number(document.body?.dataset.frames || 0) > (window.framesBefore || 0)) shown();
  else new MutationObserver((changes, observer) => { observer.disconnect(); shown(); })
    .observe(document, { subtree: true, attributeFilter: ["data-frames"] });
}));`;
const startOnEnter = `document.getElementById("filename").addEventListener("keydown",
  (event) => { if (event.key === "Enter") window.started = event.timeStamp; });
${watchFrames}`;

// Each key's time, from its event to the paint after it: the frame after
// the key has been painted once a task queued in it runs. During a pass,
// only the keys typed before its frame count.
const timeKeys = `window.keyTimes = [];
document.addEventListener("keydown", (event) => {
  if (${duringPass} && (event.key === "Enter" || document.body.dataset.frames)) return;
  requestAnimationFrame(() =>
    setTimeout(() => window.keyTimes.push(performance.now() - event.timeStamp)));
}, true);`;
// Each event's time to the paint after the token it leads to is shown:
// the first token set after the event. One set with no event before it is
// not timed: WebKit's driver moves the pointer across the editor to click
// the picture, and the token under the pointer is shown on its way.
const timeTokens = `window.tokenTimes = [];
window.eventAt = null;
for (const type of ["keydown", "pointerdown"]) {
  document.addEventListener(type, (event) => { window.eventAt = event.timeStamp; }, true);
}
new MutationObserver(() => {
  const at = window.eventAt;
  window.eventAt = null;
  if (at !== null) {
    requestAnimationFrame(() => setTimeout(() => window.tokenTimes.push(performance.now() - at)));
  }
}).observe(document.body, { attributeFilter: ["data-token"] });`;
// The middles of the page's first segments, from the origin to X Y.
const middles = () => readFileSync(path, "latin1").split("\n").slice(0, Number(runs))
  .map((line) => line.split(" ").slice(0, 2).map((n) => Number(n) / 2));
// drive: evaluate(script) (to its last value), until(expression), key(name, control),
// focus(selector) and click(x, y) in the engine's driver.
async function timeWhy(drive) {
  const counted = (n) => drive.until(`window.tokenTimes.length >= ${n}`);
  const times = {};
  // Focused, not clicked: a long page's editor has its middle out of view,
  // where Firefox's click would land.
  await drive.until("!!document.getElementById('source')");
  await drive.focus("#source");
  await drive.key("Home", true);
  await pause(500);
  await drive.evaluate(timeTokens);
  for (let move = 1; move <= Number(runs); ++move) {
    await drive.key("ArrowDown");
    await counted(move);
    await pause();
  }
  times.caret = await drive.evaluate("window.tokenTimes.splice(0)");
  const box = await drive.evaluate("(({ x, y, width, height }) => ({ x, y, width, height }))(" +
    "document.getElementById('canvas').getBoundingClientRect())");
  for (const [move, [x, y]] of middles().entries()) {
    await drive.click(box.x + x / 612 * box.width, box.y + (1 - y / 792) * box.height);
    await counted(move + 1);
    await pause();
  }
  times.click = await drive.evaluate("window.tokenTimes.splice(0)");
  // The step control, focused, shows its token: not one of the steps timed.
  await drive.focus("#step");
  await pause(500);
  await drive.evaluate("window.tokenTimes.splice(0)");
  for (let move = 1; move <= Number(runs); ++move) {
    await drive.key("ArrowRight");
    await counted(move);
    await pause();
  }
  times.step = await drive.evaluate("window.tokenTimes.splice(0)");
  return times;
}

// Another name entered, timed from Enter to its first frame on the screen.
const other = "examples/sample.ps";
const enterOther = `window.framesBefore = Number(document.body.dataset.frames || 0);
${startOnEnter}
const field = document.getElementById("filename");
field.value = "";
field.focus();`;
const pause = (ms = 100) => new Promise((resolve) => setTimeout(resolve, ms));
// A person takes a second or more to pick a file and type its name; the
// driver takes a few ms, and would press Enter while the page still loads.
const typing = 1000;

// One run in an engine that puppeteer-core drives, and in WebKit.
async function runPuppeteer(at = address) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (engine === "chromium") await page.setViewport({ width: 1300, height: 900 });
  if (oneFile) await page.evaluateOnNewDocument(watchFrames);
  await page.goto(at);
  let started = 0;
  if (!oneFile) {
    await choose(page, [path]);
    await page.type("#filename", name);
    await page.evaluate(startOnEnter);
    await pause(typing);
    if (duringPass) await page.evaluate(timeKeys);
    await page.keyboard.press("Enter");
  }
  if (duringPass) {
    await page.waitForFunction(() => !document.getElementById("filename").disabled);
    for (let key = 0; key < Number(runs); ++key) {
      await page.keyboard.press("x");
      await pause(50);
    }
    await page.evaluate(enterOther);
    await page.keyboard.type(other);
    await page.keyboard.press("Enter");
    const times = [...await page.evaluate("window.keyTimes"),
      await page.evaluate("window.shown.then((shown) => shown - window.started)")];
    await context.close();
    return times;
  }
  const shown = await page.evaluate("window.shown");
  if (!oneFile) started = await page.evaluate("window.started");
  let times = [shown - started];
  if (passes) {
    await pause(500);
    times.push(rendererMB(engine));
  } else if (why) {
    times = await timeWhy({
      evaluate: (expression) => page.evaluate(expression),
      until: (expression) => page.waitForFunction(expression, { timeout: 600000 }),
      async key(name, control) {
        if (control) await page.keyboard.down("Control");
        await page.keyboard.press(name);
        if (control) await page.keyboard.up("Control");
      },
      focus: (selector) => page.focus(selector),
      click: (x, y) => page.mouse.click(x, y),
    });
  } else if (keys) {
    await (await page.waitForSelector("#source")).click();
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.up("Control");
    await page.evaluate(timeKeys);
    for (let key = 0; key < Number(runs); ++key) {
      await page.keyboard.press("x");
      await pause();
    }
    await page.waitForFunction((n) => window.keyTimes.length === n, {}, Number(runs));
    times = await page.evaluate("window.keyTimes");
  }
  await context.close();
  return times;
}
async function runWebKit(at = address) {
  const run = (script, ...args) => browser.executeScript(script, ...args);
  await browser.get("about:blank");
  await browser.get(at);
  let started = 0;
  if (!oneFile) {
    await run("localStorage.clear(); indexedDB.deleteDatabase('psviewer')");
    await chooseInWebKit(browser, path, 60000);
    await browser.findElement(By.id("filename")).sendKeys(name);
    await run(startOnEnter);
    await pause(typing);
    if (duringPass) await run(timeKeys);
    await browser.findElement(By.id("filename")).sendKeys(Key.ENTER);
  }
  if (duringPass) {
    for (let key = 0; key < Number(runs); ++key) {
      await browser.actions().sendKeys("x").perform();
      await pause(50);
    }
    await run(enterOther);
    await browser.findElement(By.id("filename")).sendKeys(other, Key.ENTER);
    await browser.manage().setTimeouts({ script: 600000 });
    const keyTimes = await run("return window.keyTimes");
    return [...keyTimes, await browser.executeAsyncScript(
      "window.shown.then((shown) => arguments[0](shown - window.started))")];
  }
  await browser.manage().setTimeouts({ script: 600000 });
  if (oneFile) await run(watchFrames);
  const shown = await browser.executeAsyncScript(
    "window.shown.then(arguments[arguments.length - 1])");
  if (!oneFile) started = await run("return window.started");
  if (passes) {
    await pause(500);
    return [shown - started, rendererMB(engine)];
  }
  if (!keys) return [shown - started];
  if (why) {
    const keyNames = { Home: Key.HOME, ArrowDown: Key.ARROW_DOWN, ArrowRight: Key.ARROW_RIGHT };
    // WebDriver's keys reach the page once it has been clicked.
    await browser.wait(() => run("return !!document.getElementById('source')"), 60000);
    await browser.findElement(By.id("source")).click();
    return timeWhy({
      evaluate: (script) => run(`return (0, eval)(${JSON.stringify(script)})`),
      until: (expression) => browser.wait(() => run(`return ${expression}`), 600000),
      key: (name, control) => (control
        ? browser.actions().keyDown(Key.CONTROL).sendKeys(keyNames[name]).keyUp(Key.CONTROL)
        : browser.actions().sendKeys(keyNames[name])).perform(),
      focus: (selector) => run(`document.querySelector("${selector}").focus()`),
      click: (x, y) => browser.actions().move({ x: Math.round(x), y: Math.round(y) }).click()
        .perform(),
    });
  }
  await browser.wait(() => run("return !!document.getElementById('source')"), 60000);
  await browser.findElement(By.id("source")).click();
  await browser.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  await run(timeKeys);
  for (let key = 0; key < Number(runs); ++key) {
    await browser.actions().sendKeys("x").perform();
    await pause();
  }
  await browser.wait(() => run("return window.keyTimes.length === arguments[0]", Number(runs)),
    60000);
  return run("return window.keyTimes");
}

const runIn = engine === "webkit" ? runWebKit : runPuppeteer;
for (let run = 0; run < (keys ? 1 : Number(runs)); ++run) {
  const times = passes ? [...await runIn(`${address}#unexplained`), ...await runIn()]
    : await runIn();
  if (passes) {
    console.log(times.map((n) => n.toFixed(1)).join(" "));
  } else if (why) {
    for (const [what, each] of Object.entries(times)) {
      console.log(`${what} ${each.map((time) => time.toFixed(1)).join(" ")}`);
    }
  } else {
    for (const time of times) console.log(time.toFixed(1));
  }
}
await browser.close();
site?.server.close();
