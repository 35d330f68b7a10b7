// The editor of the page shown, and the edits typed in it. Its code loads
// once the first frame is shown and the browser is idle, so that it holds
// up no frame; what it is to show meanwhile waits for it.
import { caretMoved, describe, explainIn } from "./explain.js";
import { keep, setPage } from "./pages.js";
import { passRunning, passTime, running, store, whenShown } from "./program.js";

let editor = null;
let editorLoading = null;
let editorShows = null;
let shown = null;  // the name of the page shown
let edit = null;  // the edit waiting: its page, program and text
let after = null;  // what an edit applied does elsewhere: { unfollow, drawAgain }
export function wireEditing(others) { after = others; }

export function loadEditor() {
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
// The page shown is the editor's; with none (null), it takes no keys.
export function shownPage() { return shown; }
export function showPage(name, bytes) {
  shown = name;
  if (name === null) return editor?.disable();
  editorShows = bytes;
  editor?.show(bytes);
}

// Each edit rewrites the file shown, and the next redraw reads it, at once
// where the last pass took less than a frame. A longer pass would hold up
// the keys typed while it runs, so an edit waits until typing has paused:
// for half a second, or as long as the last pass took (up to a second).
// A pass still under way counts as long as it has run so far. Keys are not
// held up by passes over half-typed words, and the pass that runs reads
// the latest text. A page left meanwhile keeps the edit.
function onEdit(doc) {
  if (!running() || shown === null) return;
  clearTimeout(edit?.timer);
  edit = { page: shown, module: running(), doc };
  const took = Math.max(passTime, passRunning());
  edit.timer = setTimeout(applyEdit, took < 16 ? took : Math.min(Math.max(took, 500), 1000));
}
export function applyEdit() {
  if (!edit) return;
  const { page, module, doc } = edit;
  dropEdit();
  const bytes = new TextEncoder().encode(doc.toString());
  setPage(page, bytes);
  after.unfollow(page);
  keep(page);
  if (module !== running()) return;
  store(page, bytes);
  after.drawAgain();
}
// Whether an edit of the page of name waits; the one waiting, dropped.
export function editing(name) { return edit?.page === name; }
export function dropEdit() { clearTimeout(edit?.timer); edit = null; }
