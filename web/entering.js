// A name entered shows that page in a new program, as running the viewer
// again does on the desktop; the page shown is drawn again as it changes,
// and saved and linked to as it is.
import { forget, passReported } from "./explain.js";
import { applyEdit, loadEditor, showPage, shownPage } from "./editing.js";
import { hideLink, showLink } from "./links.js";
import { oneWord } from "./names.js";
import { allPages, hasPage, pageBytes, pageNamed, whenRestored } from "./pages.js";
import { end, passRunning, redraw, start, store } from "./program.js";

const field = document.getElementById("filename");
const save = document.getElementById("save");
const share = document.getElementById("share");

// A page chosen by its name: the name goes in the field, as one word, and
// is entered.
export function show(name) {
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
  field.disabled = true;
  showPage(null);
  await whenRestored();  // the page named may be a kept one
  forget();
  const started = await start(line, allPages(), {
    onFrame: loadEditor,
    onReport: passReported,
    // The program has ended by itself: another name may be typed.
    onExit() {
      forget();
      showPage(null);
    },
  });
  field.disabled = false;
  const page = pageNamed(name);
  if (started && hasPage(page)) showPage(page, pageBytes(page));
  save.disabled = share.disabled = shownPage() === null;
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

// A page that comes in or changes is given to the program, and, where it
// is the page shown, shown and drawn again.
export function pageChanged(name, bytes) {
  store(name, bytes);
  if (name !== shownPage()) return;
  showPage(name, bytes);
  drawAgain();
}
// The page shown is drawn again with what it holds now: at the next pass,
// or, where a long pass over what it held before is under way, by a
// program made anew, as entering its name again does, rather than after
// that pass.
export function drawAgain() {
  const shown = shownPage();
  if (shown !== null && !field.disabled && passRunning() > 250) show(shown);
  else redraw();
}

// The page shown, as it is now, saved to a file of the user's.
save.addEventListener("click", () => {
  applyEdit();
  const anchor = document.createElement("a");
  anchor.href = URL.createObjectURL(new Blob([pageBytes(shownPage())]));
  anchor.download = shownPage().split("/").pop();
  anchor.click();
  setTimeout(() => URL.revokeObjectURL(anchor.href));
});
share.addEventListener("click", () => {
  applyEdit();
  showLink(shownPage());
});
