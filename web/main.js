// The page's script: it wires the page's modules, each of one concern, to
// one another, here in plain sight, so that none reaches up to the modules
// that use it, and brings the pages in.
import { samples } from "psviewer:build";
import { whenLineChosen } from "./console.js";
import { unfollow } from "./disk.js";
import { applyEdit, editing, wireEditing } from "./editing.js";
import { drawAgain, pageChanged, show } from "./entering.js";
import { consoleLineChosen } from "./explain.js";
import { addPicked } from "./intake.js";
import { openLink } from "./links.js";
import { listPage } from "./list.js";
import { addPage, embedded, hooks, restore, whenRestored } from "./pages.js";
import { prepareWhenIdle, programModule } from "./program.js";

// A page that comes in or changes is listed, given to the program, and,
// where it is the page shown, shown and drawn again. An edit applied makes
// its page follow its file no more, and draws the page shown again.
hooks.changed = (name, bytes) => { listPage(name); pageChanged(name, bytes); };
hooks.editing = editing;
hooks.beforeLeaving = applyEdit;
wireEditing({ unfollow, drawAgain });
// A line of the console leads to the word that printed it.
whenLineChosen(consoleLineChosen);

// The sample pages the page carries, then the pages kept from the last
// visit, edited samples among them, and the page of the link opened.
for (const [name, bytes] of Object.entries(samples)) addPage(name, bytes, false);
addPicked();
if (embedded) document.body.dataset.embed = "";
restore().then(() => openLink(show));
// A link opened in a tab that shows the viewer already is followed too.
window.addEventListener("hashchange", () => whenRestored().then(() => openLink(show)));
// What every program needs is made ready while the page is read, so that
// Enter starts the program at once: the WebAssembly compiled, then a
// program with its WebGL context.
programModule().catch(() => {});  // said when a name is entered
prepareWhenIdle();
