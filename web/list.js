// The pages, one click each, in the order of their names: the click puts
// the name in the field and enters it. A page new to the list takes its
// place there, and the list holds buttons for its first names only, more
// as it is scrolled (the box shows a few rows), so that many pages cost
// their number, not its square, and a page of them little to lay out.
// The names are all in the body's data-pages, for scripts that drive the
// page, once the pages that come together have come.
import { show } from "./entering.js";
import { visible } from "./names.js";

const list = document.getElementById("page-list");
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
export function listPage(name) {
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
