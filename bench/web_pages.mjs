// Times how long the web viewer takes to list its kept pages, in a browser
// engine (chromium, firefox or webkit): COUNT pages are put in its
// database from another document of the site, then the viewer is loaded,
// and the clock, the page's own, runs from the start of its loading until
// its list holds them all. Prints the milliseconds of each run, a line each.
// Usage: node web_pages.mjs ENGINE SITE_FOLDER RUNS COUNT
// CHROMIUM, FIREFOX, WEBKIT_DRIVER and MINIBROWSER name the programs.
import { launchChromium, launchFirefox, launchWebKit } from "../tests/web/engines.mjs";
import { serve } from "../web/serve.mjs";

const [engine, folder, runs, count] = process.argv.slice(2);
const env = process.env;
const browser = engine === "chromium" ? await launchChromium(env.CHROMIUM)
  : engine === "firefox" ? await launchFirefox(env.FIREFOX)
  : await launchWebKit(env.WEBKIT_DRIVER, env.MINIBROWSER);
const site = await serve(folder);

// Puts count pages in the viewer's database, as a visit that kept them
// would have left them.
const fill = `const done = arguments[arguments.length - 1];
  const request = indexedDB.open("psviewer");
  request.onupgradeneeded = () => request.result.createObjectStore("pages");
  request.onsuccess = () => {
    const writing = request.result.transaction("pages", "readwrite");
    const page = new TextEncoder().encode("1 2 add\\n");
    for (let i = 0; i < ${Number(count)}; ++i) writing.objectStore("pages").put(page, "p" + i + ".ps");
    writing.oncomplete = () => done(request.result.close());
  };`;
// Sets window.listed to a promise of the page's clock once its list holds
// count pages; set before the viewer's script runs, where the engine's
// driver can: a list made before it is timed from then.
const watchList = `void (window.listed = new Promise((done) => {
  const all = () => (document.body?.dataset.pages || "").split("\\n").length >= ${Number(count)};
  if (all()) done(performance.now());
  else new MutationObserver((changes, observer) => {
    if (!all()) return;
    observer.disconnect();
    done(performance.now());
  }).observe(document, { subtree: true, attributeFilter: ["data-pages"] });
}));`;

async function runPuppeteer() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(`${site.url}no-such-document`);
  await page.evaluate(`new Promise((resolve) => { (function () { ${fill} })(resolve); })`);
  await page.evaluateOnNewDocument(watchList);
  await page.goto(site.url);
  const time = await page.evaluate("window.listed");
  await context.close();
  return time;
}
async function runWebKit() {
  const run = (script) => browser.executeScript(script);
  await browser.get(`${site.url}no-such-document`);
  await run("localStorage.clear(); indexedDB.deleteDatabase('psviewer')");
  await browser.manage().setTimeouts({ script: 600000 });
  await browser.executeAsyncScript(fill);
  await browser.get(site.url);
  await run(watchList);
  return browser.executeAsyncScript("window.listed.then(arguments[arguments.length - 1])");
}

for (let i = 0; i < Number(runs); ++i) {
  const time = engine === "webkit" ? await runWebKit() : await runPuppeteer();
  console.log(time.toFixed(1));
}
await browser.close();
site.server.close();
