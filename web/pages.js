// The pages the program can open, by name, and their storage: the samples,
// the files picked or dropped, the pages linked and edited. Those picked
// and edited are kept in the browser's storage, one record a page, so that
// a reload finds them again, and two tabs each write only the pages they
// changed.
import { samples } from "psviewer:build";
import { say } from "./console.js";
import {
  clashes, freeName, indexName, nameIndex, pageOf, visible, whyRefused,
} from "./names.js";

// The pages, read and changed through the functions below only.
const pages = new Map();
// The names taken, indexed: the samples count from the start.
const taken = nameIndex(Object.keys(samples));
// The pages added or edited since the page opened: the user's latest, which
// what a restore or another tab brings does not replace.
const touched = new Set();

export function pageBytes(name) { return pages.get(name); }
export function hasPage(name) { return pages.has(name); }
export function allPages() { return [...pages]; }
// The page a name leads to, as the program's file system resolves it.
export function pageNamed(name) { return pageOf(name, pages); }
// A name for a page that comes in beside another of its name: "name (2).ps".
export function freePageName(name) { return freeName(name, taken); }
// A page edited here: the user's latest.
export function setPage(name, bytes) {
  pages.set(name, bytes);
  touched.add(name);
}

// What the rest of the page does when a page comes in or changes, and
// whether an edit of a page is waiting to be applied.
export const hooks = { changed() {}, editing() { return false; }, beforeLeaving() {} };

// Says why a name is refused, and whether it is.
export function refused(name) {
  const why = whyRefused(name, taken);
  if (why) say(`The file ${visible(String(name))} is not added: ${why}.\n`);
  return why !== null;
}

// Adds a page, or replaces the one of its name; false where its name is
// refused.
export function addPage(name, bytes, byUser = true) {
  if (refused(name)) return false;
  pages.set(name, bytes);
  indexName(taken, name);
  if (byUser) touched.add(name);
  hooks.changed(name, bytes);
  return true;
}

export function base64(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(text);
}
// A record's page, or null where the record holds none.
export function pageOfRecord(text) {
  try {
    return typeof text === "string" ? Uint8Array.from(atob(text), (c) => c.charCodeAt(0)) : null;
  } catch {
    return null;
  }
}

// The pages are kept in IndexedDB, one record a page, where the engine
// gives it to the page, and in localStorage (a few MB) where it does not.
// What comes back is checked: a record that is not a page is dropped with
// a line. Storage may be missing altogether (a browser's privacy
// settings): nothing is kept then, and each page not kept is said.
const recordPrefix = "psviewer-page:";
const editPrefix = "psviewer-edit:";  // an edit left, over the database's record
const oldRecord = "psviewer-pages";   // all pages in one, as 1.2 kept them
const waiting = new Set();            // changed here, not yet written
const unwritten = new Set();          // changed here, not yet in storage
const written = new Map();            // each page's bytes as storage last took them
let keeping = null;

// The database, or null where there is none; an engine that neither opens
// nor refuses it within 3 s has none. One made at this visit, the first,
// holds no records: the first restore need not wait until it is open,
// which takes up to 100 ms more. A database found without its store (a
// page of the same site may leave one so) is made again, a version on.
// One that another page changes or deletes while this one is open is let
// go, so as not to hold that page up, and opened again: what it held is
// no longer what edits left here change, so those are left whole.
let madeNow = null;
const databaseIsNew = new Promise((resolve) => { madeNow = resolve; });
let opened;  // the database once known: undefined until then
let database = openDatabase();
function openDatabase(version) {
  const opening = new Promise((resolve) => {
    setTimeout(() => resolve(null), 3000);
    try {
      const request = version ? indexedDB.open("psviewer", version) : indexedDB.open("psviewer");
      let made = false;
      request.onupgradeneeded = () => {
        if (request.result.objectStoreNames.contains("pages")) return;
        request.result.createObjectStore("pages");
        made = true;
      };
      request.onsuccess = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains("pages")) {
          db.close();
          resolve(version ? null : openDatabase(db.version + 1));
          return;
        }
        db.onversionchange = () => {
          db.close();
          written.clear();
          database = openDatabase();
        };
        if (made) madeNow();
        resolve(db);
      };
      request.onerror = (event) => {
        event.preventDefault();
        resolve(null);
      };
    } catch {
      resolve(null);
    }
  });
  opening.then((db) => { opened = db; });
  return opening;
}
// Each tab tells the others the pages it wrote, which they read again.
const tabs = "BroadcastChannel" in window ? new BroadcastChannel("psviewer-pages") : null;

// A page shown in another site's frame (a link with &embed) keeps nothing
// and brings back nothing: the pages kept are the viewer's own site's.
export const embedded = new URLSearchParams(location.hash.slice(1)).has("embed");

// Typing keeps the page once it pauses, not at every key.
export function keep(name) {
  if (embedded) return;
  waiting.add(name);
  unwritten.add(name);
  clearTimeout(keeping);
  keeping = setTimeout(writeWaiting, 300);
}
// Each page that storage refuses is said, with what keeps it instead.
function refusedWrite(name) {
  say(`The page ${visible(name)} is not kept for the next visit: the ` +
    "browser's storage refused it. Save this page keeps it in a file.\n");
}
// A page written, as storage took it: what was left of it for a write
// under way is done with, where the page has not changed since.
function wrote(name, bytes) {
  if (bytes) written.set(name, bytes);
  else written.delete(name);
  if (pages.get(name) !== bytes) return;
  unwritten.delete(name);
  try {
    localStorage.removeItem(editPrefix + name);
  } catch {
    // Nothing is kept there.
  }
}
// The pages waiting, written. A page that comes in under a new name, its
// record having clashed, is written under that name before its record is
// deleted: in one transaction in the database, and in localStorage only
// once the new one is written.
const movedTo = new Map();  // the name a record moves to, by its old name
async function writeWaiting() {
  clearTimeout(keeping);
  const names = [...waiting];
  waiting.clear();
  const db = await database;
  if (!db) {
    names.forEach(writeLocal);
    return;
  }
  const sent = names.map((name) => [name, pages.get(name)]);
  let transaction;
  try {
    transaction = db.transaction("pages", "readwrite");
  } catch {
    // The database was closed meanwhile, to be opened again: the write
    // waits for it. Otherwise it is refused.
    if (db !== await database) {
      names.forEach((name) => waiting.add(name));
      return writeWaiting();
    }
    names.forEach(refusedWrite);
    return;
  }
  const records = transaction.objectStore("pages");
  const put = [];
  for (const [name, bytes] of sent) {
    try {
      if (bytes) records.put(bytes, name);
      else records.delete(name);
      put.push([name, bytes]);
    } catch {
      refusedWrite(name);
    }
  }
  // A page written now needs no copy in localStorage, which a tab left
  // meanwhile may have made.
  await new Promise((resolve) => {
    transaction.oncomplete = () => {
      for (const [name, bytes] of put) {
        forgetLocal(name);
        wrote(name, bytes);
      }
      tabs?.postMessage(put.map(([name]) => name));
      resolve();
    };
    transaction.onabort = () => {
      put.forEach(([name]) => refusedWrite(name));
      resolve();
    };
  });
}
function writeLocal(name) {
  const bytes = pages.get(name);
  const moved = movedTo.get(name);
  try {
    if (bytes) localStorage.setItem(recordPrefix + name, base64(bytes));
    else if (!moved || !unwritten.has(moved)) localStorage.removeItem(recordPrefix + name);
    wrote(name, bytes);
  } catch {
    refusedWrite(name);
  }
}
function forgetLocal(name) {
  try {
    localStorage.removeItem(recordPrefix + name);
  } catch {
    // Nothing is kept here.
  }
}
async function forget(name) {
  forgetLocal(name);
  const db = await database;
  try {
    db?.transaction("pages", "readwrite").objectStore("pages").delete(name);
  } catch {
    // Nothing is kept there.
  }
}
// The records kept in the database, as [name, value] pairs: all of them,
// or those of the names given. A database made at this visit holds none
// at the first restore.
async function databaseRecords(names = null) {
  if (!names && await Promise.race([databaseIsNew.then(() => true),
    database.then(() => false)])) return [];
  const db = await database;
  if (!db) return [];
  return new Promise((resolve) => {
    try {
      const reading = db.transaction("pages");
      const records = reading.objectStore("pages");
      const keys = names ? null : records.getAllKeys();
      const values = names ? names.map((name) => records.get(name)) : [records.getAll()];
      // WebKit makes a request's result anew each time it is read.
      reading.oncomplete = () => {
        const all = names ? null : values[0].result;
        resolve(names ? names.map((name, i) => [name, values[i].result])
          : keys.result.map((key, i) => [key, all[i]]));
      };
      reading.onabort = () => resolve([]);
    } catch {
      resolve([]);
    }
  });
}

// An edit left when the tab is left is what changed since storage last
// took the page: the bytes between what both begin and end with, and
// where. So a page of any size leaves a few bytes for a few keys, which
// localStorage holds at once, while a write to the database may not be
// done before the tab is gone. A page storage never took is left whole.
// Each edit names the page it changes and the one it makes by their
// lengths and hashes, so that it changes that page only.
function hashOf(bytes) {
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193);
  return hash >>> 0;
}
function editOf(from, bytes) {
  if (!from) return { bytes: base64(bytes), hash: hashOf(bytes) };
  const most = Math.min(from.length, bytes.length);
  let start = 0;
  while (start < most && from[start] === bytes[start]) ++start;
  let end = 0;
  while (end < most - start && from[from.length - 1 - end] === bytes[bytes.length - 1 - end]) ++end;
  return { size: from.length, from: hashOf(from), start, end: from.length - end,
    bytes: base64(bytes.subarray(start, bytes.length - end)), hash: hashOf(bytes) };
}
// The page an edit makes of the page from (or null where there is none),
// or null where it changes another page or holds none.
function pageOfEdit(edit, from) {
  const bytes = pageOfRecord(edit?.bytes);
  if (!bytes || edit.size === undefined) return bytes;
  const { size, start, end } = edit;
  if (!from || from.length !== size || hashOf(from) !== edit.from || !Number.isInteger(start) ||
      !Number.isInteger(end) || start < 0 || start > end || end > size) return null;
  const page = new Uint8Array(start + bytes.length + size - end);
  page.set(from.subarray(0, start));
  page.set(bytes, start);
  page.set(from.subarray(end), start + bytes.length);
  return page;
}
function parsed(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// A restore brings back every kept page but those picked or edited since
// the page opened: the database's records; then 1.2's, for pages the
// database does not have; then those in localStorage, which are newer,
// and the edits left over them (a tab left before its last write was done
// leaves them there), which all move into the database. A record that
// clashes with another (two tabs can each keep one, "d" and "d/f.ps")
// comes in under a new name, and the console says so. A name entered while
// it runs waits for it: the page named may be a kept one.
let restoring = null;
export function restore() { return (restoring = restoreKept()); }
export function whenRestored() { return restoring; }
async function restoreKept() {
  if (embedded) return;
  const records = new Map();
  const newer = new Set();
  for (const [name, value] of await databaseRecords()) {
    records.set(name, value instanceof Uint8Array ? value : null);
    if (value instanceof Uint8Array) written.set(name, value);
  }
  const old = new Map();
  try {
    for (const [name, bytes] of oldPages()) {
      if (!records.has(name)) old.set(name, bytes);
    }
    const edits = [];
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key?.startsWith(recordPrefix)) {
        records.set(key.slice(recordPrefix.length), pageOfRecord(localStorage.getItem(key)));
        newer.add(key.slice(recordPrefix.length));
      } else if (key?.startsWith(editPrefix)) {
        edits.push([key.slice(editPrefix.length), parsed(localStorage.getItem(key))]);
      }
    }
    for (const [name, edit] of edits) {
      const from = records.get(name) ?? old.get(name) ?? null;
      const page = pageOfEdit(edit, from);
      if (page) {
        records.set(name, page);
        newer.add(name);
      } else if (!pageOfRecord(edit?.bytes)) {
        say(`The kept edit of ${visible(name)} holds no page; it is dropped.\n`);
      } else if (!from || hashOf(from) !== edit.hash) {
        say(`The edit of ${visible(name)} left by a tab is dropped: ` +
          "the page it changes has changed since.\n");
      }
      if (!page) localStorage.removeItem(editPrefix + name);
    }
  } catch {
    // No localStorage: the database's records alone.
  }
  for (const [name, bytes] of old) if (!records.has(name)) records.set(name, bytes);
  const moved = [];
  for (const [name, bytes] of records) {
    if (typeof name !== "string" || touched.has(name)) continue;
    if (!bytes) {
      say(`The kept record of ${visible(String(name))} holds no page; it is dropped.\n`);
      forget(name);
      continue;
    }
    let as = name;
    if (clashes(name, taken)) {
      as = freeName(name, taken);
      say(`The kept page ${visible(name)} comes in as ${visible(as)}: ` +
        `${whyRefused(name, taken)}.\n`);
    }
    if (!addPage(as, bytes, false)) {
      forget(name);
      continue;
    }
    if (as !== name) {
      movedTo.set(name, as);
      keep(as);
      keep(name);
    } else if (newer.has(name)) {
      keep(name);
    } else if (old.has(name)) {
      moved.push(name);
    }
  }
  if (old.size) moveOldRecord(moved);
}
// 1.2 kept all pages in one record: its pages, as [name, bytes] pairs.
function oldPages() {
  const old = localStorage.getItem(oldRecord);
  if (old === null) return [];
  const entries = parsed(old);
  if (typeof entries !== "object" || entries === null || Array.isArray(entries)) {
    say("The pages kept by an older version hold no pages; they are dropped.\n");
    localStorage.removeItem(oldRecord);
    return [];
  }
  return Object.entries(entries).map(([name, text]) => [name, pageOfRecord(text)]);
}
// Each of its pages becomes a record of its own, and the old record goes
// once they are all written. Where storage refuses them, the console says
// so, and the old record stays for the next visit.
async function moveOldRecord(names) {
  const db = await database;
  const done = () => localStorage.removeItem(oldRecord);
  const refusedOld = () => say("The pages kept by an older version are not moved to the " +
    "browser's storage: it refused them. They stay where they were, for the next visit.\n");
  if (!db) {
    try {
      for (const name of names) localStorage.setItem(recordPrefix + name, base64(pages.get(name)));
      done();
    } catch {
      refusedOld();
    }
    return;
  }
  try {
    const writing = db.transaction("pages", "readwrite");
    for (const name of names) writing.objectStore("pages").put(pages.get(name), name);
    writing.oncomplete = () => {
      names.forEach((name) => written.set(name, pages.get(name)));
      done();
    };
    writing.onabort = refusedOld;
  } catch {
    refusedOld();
  }
}

// Another tab's save shows here too, but for a page changed here and not
// yet written, whose latest is this tab's. What it wrote to the database
// is what an edit left here changes.
function fromAnotherTab(name, bytes, inDatabase = false) {
  if (!bytes || waiting.has(name) || hooks.editing(name)) return;
  if (addPage(name, bytes, false) && inDatabase) written.set(name, bytes);
}
if (tabs) {
  tabs.onmessage = async ({ data }) => {
    const names = Array.isArray(data) ? data.filter((name) => typeof name === "string") : [];
    if (names.length === 0) return;
    for (const [name, value] of await databaseRecords(names)) {
      if (value instanceof Uint8Array) fromAnotherTab(name, value, true);
    }
  };
}
// A tab left leaves its pages, or its edits over them, in localStorage.
window.addEventListener("storage", (event) => {
  if (event.newValue === null) return;
  if (event.key?.startsWith(recordPrefix)) {
    fromAnotherTab(event.key.slice(recordPrefix.length), pageOfRecord(event.newValue));
  } else if (event.key?.startsWith(editPrefix)) {
    const name = event.key.slice(editPrefix.length);
    fromAnotherTab(name, pageOfEdit(parsed(event.newValue), pages.get(name)));
  }
});
// A page left or hidden writes what is waiting, the edit typed last too.
// A write to the database may not be done before the page is gone, so
// what storage has not taken yet (what is waiting, and what is being
// written) is left in localStorage too, at once, as edits over what it
// has. Without the database, localStorage is the storage, written at once.
function writeAll() {
  hooks.beforeLeaving();
  if (opened === null) {
    writeWaiting();
    return;
  }
  for (const name of unwritten) {
    const bytes = pages.get(name);
    try {
      if (bytes) localStorage.setItem(editPrefix + name, JSON.stringify(editOf(written.get(name), bytes)));
    } catch {
      // The page is being left: there is no one to tell.
    }
  }
  if (waiting.size) writeWaiting();
}
window.addEventListener("pagehide", writeAll);
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") writeAll();
});
