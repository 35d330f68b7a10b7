// Links: the page shown (up to 16 KB), its name and its bytes in the
// address's fragment, which no server sees; opening such a link shows that
// page.
import { say } from "./console.js";
import { visible } from "./names.js";
import { addPage, base64, freePageName, hasPage, pageBytes, pageOfRecord } from "./pages.js";

const shareable = 16 << 10;
const link = document.getElementById("link");
const embedding = document.getElementById("embedding");

// Shows the link to the page of name in the link's field, and the line
// that puts the page in another web page (a course's, say): the same link
// with &embed, in a frame of 640 x 480.
export function showLink(name) {
  const bytes = pageBytes(name);
  link.hidden = false;
  if (bytes.length > shareable) {
    link.value = `This page is too large for a link (over ${shareable} bytes).`;
    embedding.hidden = true;
    return;
  }
  link.value = `${location.href.split("#")[0]}#name=${encodeURIComponent(name)}` +
    `&page=${base64(bytes).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "")}`;
  const frame = document.createElement("iframe");
  Object.assign(frame, { src: `${link.value}&embed`, width: 640, height: 480,
    title: `${name} in the PostScript viewer` });
  embedding.value = frame.outerHTML;
  embedding.hidden = false;
  link.select();
}
export function hideLink() { link.hidden = embedding.hidden = true; }

// Opens the link in the address, once, and calls show with its page's
// name. A link never replaces a page silently: a different page under a
// taken name comes in under a new one, "name (2).ps", and the console says
// so.
let linkOpened = "";
export function openLink(show) {
  if (location.hash === linkOpened) return;
  linkOpened = location.hash;
  const fields = new URLSearchParams(location.hash.slice(1));
  const text = fields.get("page");
  if (text === null) return;
  const bytes = pageOfRecord(text.replace(/-/g, "+").replace(/_/g, "/"));
  if (!bytes) {
    say("The link holds no page that can be read.\n");
    return;
  }
  let name = fields.get("name") || "shared.ps";
  if (hasPage(name) && !sameBytes(pageBytes(name), bytes)) {
    const named = name;
    name = freePageName(name);
    say(`The link's page ${visible(named)} comes in as ${visible(name)}: ` +
      "another page has its name.\n");
  }
  if (addPage(name, bytes)) show(name);
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}
