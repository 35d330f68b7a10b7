// Chromium lets a page keep a handle on a file on disk: such a page is read
// again whenever that file changes, so that an edit saved in another editor
// shows, as on the desktop. Like the desktop's viewer, the page looks at
// the files a few times a second, and when it is shown again.
import { lookInterval } from "psviewer:build";
import { say } from "./console.js";
import { applyEdit, dropEdit, editing } from "./editing.js";
import { visible } from "./names.js";
import { addPage, refused } from "./pages.js";

// The pages kept in step with a file on disk, by name.
const handles = new Map();
export function unfollow(name) { handles.delete(name); }  // picked or edited here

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
    if (editing(name)) {
      if (typedAt >= file.lastModified) {
        say(`The file ${visible(name)} was saved on disk before the edit typed here: ` +
          "the edit is kept, and the page no longer follows the file.\n");
        applyEdit();
        continue;
      }
      say(`The file ${visible(name)} was saved on disk after the edit typed here: ` +
        "the file is kept, and the edit dropped.\n");
      dropEdit();
    }
    addPage(name, bytes);
  }
  rereading = false;
}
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
