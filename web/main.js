// The page: a name typed or a page's button clicked shows that page in a
// new program; files come in by the picker or dropped; the page shown is
// edited, saved, and linked to.
import { lookInterval, samples } from "psviewer:build";
import { say } from "./console.js";
import { caretMoved, describe, explainIn, forget, passReported } from "./explain.js";
import { hideLink, openLink, showLink } from "./links.js";
import { oneWord, pageOf, visible } from "./names.js";
import { addPage, embedded, hooks, keep, pages, refused, restore, touched } from "./pages.js";
import {
  end, passRunning, passTime, prepareWhenIdle, programModule, redraw, running, start, store,
  whenShown,
} from "./program.js";

const field = document.getElementById("filename");
const list = document.getElementById("page-list");
const save = document.getElementById("save");
const share = document.getElementById("share");
let shown = null;  // the name of the page the program shows
// The pages kept in step with a file on disk, by name.
const handles = new Map();

// The editor's code loads once the first frame is shown and the browser is
// idle, so that it holds up no frame; what it is to show meanwhile waits
// for it.
let editor = null;
let editorLoading = null;
let editorShows = null;
function loadEditor() {
  if (editorLoading) return;
  editorLoading = new Promise((resolve) => whenShown(resolve, 500))
    .then(() => import("./editor.js"))
    .then(({ createEditor }) => {
      editor = createEditor(document.getElementById("editor"), { onEdit, onCaret: caretMoved,
        describe });
      explainIn(editor);
      if (editorShows) editor.show(editorShows);
    });
}
function showText(bytes) {
  editorShows = bytes;
  editor?.show(bytes);
}

// A page that comes in or changes is listed, given to the program, and,
// where it is the page shown, shown and drawn again.
hooks.changed = (name, bytes) => {
  listPages(name);
  store(name, bytes);
  if (name === shown) {
    showText(bytes);
    drawAgain();
  }
};
// The page shown is drawn again with what it holds now: at the next pass,
// or, where a long pass over what it held before is under way, by a
// program made anew, as entering its name again does, rather than after
// that pass.
function drawAgain() {
  if (shown !== null && !field.disabled && passRunning() > 250) show(shown);
  else redraw();
}
hooks.editing = (name) => edit?.page === name;
hooks.beforeLeaving = () => applyEdit();

// The pages, one click each, in the order of their names: the click puts
// the name in the field and enters it. A page new to the list takes its
// place there, and the list holds buttons for its first names only, more
// as it is scrolled (the box shows a few rows), so that many pages cost
// their number, not its square, and a page of them little to lay out.
// The names are all in the body's data-pages, for scripts that drive the
// page, once the pages that come together have come.
const listed = [];  // the names listed, in order
const items = new Map();  // the items of the first names listed, by name
const listStep = 200;
let listLimit = listStep;
let namesDue = false;
function itemOf(name) {
  const button = document.createElement("button");
  button.textContent = visible(name);
  button.addEventListener("click", () => show(name));
  const item = document.createElement("li");
  item.append(button);
  items.set(name, item);
  return item;
}
function listPages(name) {
  let low = 0;
  for (let high = listed.length; low < high;) {
    const middle = (low + high) >> 1;
    if (listed[middle] < name) low = middle + 1;
    else high = middle;
  }
  if (listed[low] === name) return;
  listed.splice(low, 0, name);
  if (low < listLimit) {
    list.insertBefore(itemOf(name), items.get(listed[low + 1]) ?? null);
    const past = listed[listLimit];
    if (past !== undefined && items.has(past)) {
      items.get(past).remove();
      items.delete(past);
    }
  }
  if (namesDue) return;
  namesDue = true;
  setTimeout(() => {
    namesDue = false;
    document.body.dataset.pages = listed.join("\n");
  });
}
list.addEventListener("scroll", () => {
  if (list.scrollTop + 2 * list.clientHeight < list.scrollHeight) return;
  for (const name of listed.slice(listLimit, listLimit + listStep)) list.append(itemOf(name));
  listLimit += listStep;
});

// A page chosen by its name: the name goes in the field, as one word, and
// is entered.
function show(name) {
  field.value = oneWord(name);
  enter(field.value);
}

// A line typed and entered: the program shown ends, and a new one reads
// the line. Like the desktop's prompt, it takes the first word as the
// name, and waits while there is none.
async function enter(line) {
  const name = line.trim().split(/\s+/)[0] || "";
  if (!name || field.disabled) return;
  applyEdit();
  end();
  shown = null;
  field.disabled = true;
  editor?.disable();
  await restored;  // the page named may be a kept one
  forget();
  const started = await start(line, pages, {
    onFrame: loadEditor,
    onReport: passReported,
    // The program has ended by itself: another name may be typed.
    onExit() {
      forget();
      shown = null;
      editor?.disable();
    },
  });
  field.disabled = false;
  const page = pageOf(name, pages);
  if (started && pages.has(page)) {
    shown = page;
    showText(pages.get(page));
  }
  save.disabled = share.disabled = shown === null;
  hideLink();
  // The name field had the focus, and lost it while it waited: it has it
  // again, unless the user has gone elsewhere meanwhile.
  if (!document.activeElement || document.activeElement === document.body) field.focus();
}
field.addEventListener("keydown", (event) => {
  if (event.key === "Enter") enter(field.value);
});
// The field shows a name as the list does: a character typed or pasted
// that shows nothing or turns the text around becomes its one-word form,
// %202e, by which the page of that name is entered too.
field.addEventListener("input", () => {
  const shownAs = field.value.replace(/(?!\s)[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu, oneWord);
  if (shownAs !== field.value) field.value = shownAs;
});

// Each edit rewrites the file shown, and the next redraw reads it, at once
// where the last pass took less than a frame. A longer pass would hold up
// the keys typed while it runs, so an edit waits until typing has paused:
// for half a second, or as long as the last pass took (up to a second).
// Keys are not held up by passes over half-typed words, and the pass that
// runs reads the latest text. A page left meanwhile keeps the edit.
let edit = null;  // the edit waiting: its page, program and text
function onEdit(doc) {
  if (!running() || shown === null) return;
  clearTimeout(edit?.timer);
  edit = { page: shown, module: running(), doc };
  edit.timer = setTimeout(applyEdit,
    passTime < 16 ? passTime : Math.min(Math.max(passTime, 500), 1000));
}
function applyEdit() {
  if (!edit) return;
  const { page, module, doc } = edit;
  clearTimeout(edit.timer);
  edit = null;
  const bytes = new TextEncoder().encode(doc.toString());
  pages.set(page, bytes);
  touched.add(page);
  handles.delete(page);
  keep(page);
  if (module !== running()) return;
  store(page, bytes);
  drawAgain();
}

// Files come in by the picker, or dropped anywhere on the page. Each comes
// in or is refused with a line, whatever the others do, and in the order
// they came: a file picked is read from disk, and one dropped after it
// while it is read waits for it.
let adding = Promise.resolve();
function addFiles(files) {
  adding = adding.catch(() => {}).then(() => addInOrder(files));
}
// The files are all read at once, which takes one wait on the disk rather
// than one a file, and come in in order.
async function addInOrder(files) {
  const reads = files.map((file) => file.arrayBuffer());
  reads.forEach((read) => read.catch(() => {}));  // said in turn below
  for (const [i, file] of files.entries()) {
    let bytes;
    try {
      bytes = new Uint8Array(await reads[i]);
    } catch (e) {
      say(`The file ${visible(file.name)} cannot be read: ${e.message || e}.\n`);
      continue;
    }
    if (!addPage(file.name, bytes)) continue;
    handles.delete(file.name);
    keep(file.name);
  }
  redraw();
}
// The picker is emptied once read, so that the same file picked again,
// changed on disk meanwhile, is read again. Files picked before this
// script ran come in too.
const picker = document.getElementById("pages");
function addPicked() {
  const files = [...picker.files];
  picker.value = "";
  if (files.length) addFiles(files);
}
picker.addEventListener("change", addPicked);
document.addEventListener("dragover", (event) => event.preventDefault());
// A folder dropped among files is refused with a line; its files may be
// dropped themselves.
document.addEventListener("drop", (event) => {
  event.preventDefault();
  const files = [];
  for (const item of event.dataTransfer.items) {
    if (item.kind !== "file") continue;
    if (item.webkitGetAsEntry?.()?.isDirectory) {
      say(`The folder ${visible(item.getAsFile()?.name ?? "")} is not added: ` +
        "drop the pages in it instead.\n");
      continue;
    }
    const file = item.getAsFile();
    if (file) files.push(file);
  }
  addFiles(files);
});

// The page shown, as it is now, saved to a file of the user's.
save.addEventListener("click", () => {
  applyEdit();
  const anchor = document.createElement("a");
  anchor.href = URL.createObjectURL(new Blob([pages.get(shown)]));
  anchor.download = shown.split("/").pop();
  anchor.click();
  setTimeout(() => URL.revokeObjectURL(anchor.href));
});
share.addEventListener("click", () => {
  applyEdit();
  showLink(shown);
});

// Chromium lets a page keep a handle on a file on disk: such a page is read
// again whenever that file changes, so that an edit saved in another editor
// shows, as on the desktop. Like the desktop's viewer, the page looks at
// the files a few times a second, and when it is shown again.
const live = document.getElementById("pages-live");
if ("showOpenFilePicker" in window) {
  live.hidden = false;
  live.addEventListener("click", async () => {
    for (const handle of await window.showOpenFilePicker({ multiple: true })) {
      if (!refused(handle.name)) handles.set(handle.name, handle);
    }
    await reread();
  });
  setInterval(reread, lookInterval);
}
// The time and size each file had when it was last read; a file missing for
// a moment, as while some editors save, is read when it is back. A file
// saved while an edit typed here waits is weighed against it: the later of
// the two is kept, and the console says which. The edit kept, the page is
// no longer kept in step with the file.
const readAs = new Map();
let rereading = false;
let typedAt = 0;  // the time of the last key in the editor
for (const type of ["keydown", "input", "paste", "drop", "cut"]) {
  document.getElementById("editor").addEventListener(type, () => { typedAt = Date.now(); }, true);
}
async function reread() {
  if (rereading) return;
  rereading = true;
  for (const [name, handle] of handles) {
    const file = await handle.getFile().catch(() => null);
    const status = file && `${file.lastModified} ${file.size}`;
    if (!file || readAs.get(handle) === status) continue;
    // A file changed while it is read is read again at the next look.
    const bytes = await file.arrayBuffer().then((b) => new Uint8Array(b), () => null);
    if (!bytes || handles.get(name) !== handle) continue;  // edited here meanwhile
    readAs.set(handle, status);
    if (hooks.editing(name)) {
      if (typedAt >= file.lastModified) {
        say(`The file ${visible(name)} was saved on disk before the edit typed here: ` +
          "the edit is kept, and the page no longer follows the file.\n");
        applyEdit();
        continue;
      }
      say(`The file ${visible(name)} was saved on disk after the edit typed here: ` +
        "the file is kept, and the edit dropped.\n");
      clearTimeout(edit.timer);
      edit = null;
    }
    addPage(name, bytes);
  }
  rereading = false;
}
// The sample pages the page carries, then the pages kept from the last
// visit, edited samples among them, and the page of the link opened.
for (const [name, bytes] of Object.entries(samples)) addPage(name, bytes, false);
addPicked();
if (embedded) document.body.dataset.embed = "";
const restored = restore();
restored.then(() => openLink(show));
// A link opened in a tab that shows the viewer already is followed too.
window.addEventListener("hashchange", () => restored.then(() => openLink(show)));
// What every program needs is made ready while the page is read, so that
// Enter starts the program at once: the WebAssembly compiled, then a
// program with its WebGL context.
programModule().catch(() => {});  // said when a name is entered
prepareWhenIdle();
