// Files come in by the picker, or dropped anywhere on the page. Each comes
// in or is refused with a line, whatever the others do, and in the order
// they came: a file picked is read from disk, and one dropped after it
// while it is read waits for it.
import { say } from "./console.js";
import { unfollow } from "./disk.js";
import { visible } from "./names.js";
import { addPage, keep } from "./pages.js";
import { redraw } from "./program.js";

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
    unfollow(file.name);
    keep(file.name);
  }
  redraw();
}
// The picker is emptied once read, so that the same file picked again,
// changed on disk meanwhile, is read again. Files picked before this
// script ran come in too.
const picker = document.getElementById("pages");
export function addPicked() {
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
