// The names a page may have: one rule for every way a page comes in
// (picked, dropped, linked, kept), and how a name is shown and entered.

// The characters that show nothing or turn the text around: controls,
// format characters such as U+202E, line and paragraph separators.
const unseen = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu;
const notOneWord = /[\s\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;
const escaped = /[\s%\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu;

// The prompt takes the first word, as on the desktop, but a picked file's
// name comes from the user's system: "my page.ps", "page (1).ps". Such a
// name is also reached as one word, its blanks (and any %) written as %XX.
// So is a name with characters that show nothing or turn the text around,
// so that the word in the name field reads as the name does.
export function oneWord(name) {
  if (!notOneWord.test(name)) return name;
  return name.replace(escaped,
    (c) => "%" + c.codePointAt(0).toString(16).padStart(2, "0"));
}

// A name as the page shows it: the characters that show nothing or turn
// the text around are written as [U+202E], so that a name cannot pass for
// another.
export function visible(name) {
  return name.replace(unseen,
    (c) => `[U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}]`);
}

// The folders the program's file system has of its own: no page lies in
// one.
const ownFolders = new Set(["bin", "dev", "home", "proc", "tmp"]);

// The names taken, indexed so that a name is weighed against them in the
// time its own length takes, however many they are: each name, the word it
// is entered by, and the folders the names lie in.
export function nameIndex(names = []) {
  const index = { names: new Set(), words: new Map(), folders: new Set() };
  for (const name of names) indexName(index, name);
  return index;
}
export function indexName(index, name) {
  if (index.names.has(name)) return;
  index.names.add(name);
  index.words.set(oneWord(name), name);
  for (let at = name.indexOf("/"); at >= 0; at = name.indexOf("/", at + 1)) {
    index.folders.add(name.slice(0, at));
  }
}

// Why a name cannot be a page's beside the names taken (an index of them),
// or null where it can: the name must be a file that the program's file
// system can hold beside them, and be entered by a word no other page is
// entered by.
export function whyRefused(name, taken) {
  if (typeof name !== "string" || name === "" || name.includes("\0")) {
    return "it is no file's name";
  }
  const parts = name.split("/");
  if (parts.some((part) => part === "" || part === "." || part === "..")) {
    return "it names a folder, not a file";
  }
  if (ownFolders.has(parts[0])) return `the viewer keeps a folder ${parts[0]} of its own`;
  for (let at = name.indexOf("/"); at >= 0; at = name.indexOf("/", at + 1)) {
    const through = name.slice(0, at);
    if (taken.names.has(through)) return `the page ${visible(through)} is no folder`;
  }
  if (taken.folders.has(name)) return "it is a folder of pages";
  const same = taken.words.get(oneWord(name));
  if (same !== undefined && same !== name) {
    return `the page ${visible(same)} is entered by the same word, ${visible(oneWord(name))}`;
  }
  return null;
}
// Whether a name is refused only for the names taken: by itself, it could
// be a page's.
export function clashes(name, taken) {
  return whyRefused(name, nameIndex()) === null && whyRefused(name, taken) !== null;
}

// A name for a page whose own is refused beside the names taken: "name
// (2).ps", or the first of (3), (4)... that is free; where one of its
// folders is a page, "d (2)/f.ps" and so on. Past 1000, a name no page has.
export function freeName(name, taken) {
  const dot = name.lastIndexOf(".");
  const cut = dot > name.lastIndexOf("/") + 1 ? dot : name.length;
  const folder = name.indexOf("/");
  for (let n = 2; ; ++n) {
    const free = [`${name.slice(0, cut)} (${n})${name.slice(cut)}`];
    if (folder > 0) free.push(`${name.slice(0, folder)} (${n})${name.slice(folder)}`);
    const found = free.find((each) => !taken.names.has(each) &&
      (whyRefused(each, taken) === null || n > 1000));
    if (found) return found;
  }
}

// The page a name leads to among pages, as the program's file system
// resolves it from its folder, the root: "./a", "/a" and "b/../a" are "a",
// "a//b" is "a/b"; a page's name as one word is that page.
export function pageOf(name, pages) {
  const parts = [];
  for (const part of name.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== "" && part !== ".") parts.push(part);
  }
  const path = parts.join("/");
  if (pages.has(path)) return path;
  return [...pages.keys()].find((page) => oneWord(page) === path) ?? path;
}
