// The editor of the page shown: CodeMirror, which lays out only the lines
// in view, so that a key costs as little in a page of a million lines as
// in one of ten. It has line numbers and undo, and marks each word the
// program reported, where the program says it stands. Places are the
// program's: a line from 1 and a column in bytes of its UTF-8 text, from 1.
// Its code loads after the first frame.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { Compartment, EditorState, RangeSetBuilder, StateEffect } from "@codemirror/state";
import {
  Decoration, EditorView, ViewPlugin, drawSelection, highlightActiveLine, hoverTooltip, keymap,
  lineNumbers, placeholder,
} from "@codemirror/view";

// It holds text, so a page that is not UTF-8 is not put in it: its bytes
// would come back changed. A byte order mark stays the text's, and so the
// page's.
const utf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

// The marks of the words reported, by how the program reported them.
const markOf = [null,
  Decoration.mark({ class: "cm-unsupported",
    attributes: { title: "The viewer does not support this word: it is reported and skipped" } }),
  Decoration.mark({ class: "cm-unsupported",
    attributes: { title: "This operator lacked operands: it is reported and does nothing" } })];
const marksChanged = StateEffect.define();

// The offset in a line's text of a byte column, and the byte column of an
// offset: they differ where the line is not ASCII.
const encoder = new TextEncoder();
function offsetOf(text, column) {
  if (!/[^\0-\x7f]/.test(text)) return Math.min(column - 1, text.length);
  let bytes = 0;
  for (let at = 0; at < text.length; ++at) {
    if (bytes >= column - 1) return at;
    const code = text.codePointAt(at);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (code >= 0x10000) ++at;
  }
  return text.length;
}
const columnOf = (text, offset) => encoder.encode(text.slice(0, offset)).length + 1;

// The marks in view: reported holds line, column, length and kind of each
// word, in the page's order.
function marksOf(view, reported) {
  const builder = new RangeSetBuilder();
  const count = reported.length / 4;
  for (const { from, to } of view.visibleRanges) {
    const first = view.state.doc.lineAt(from).number;
    const last = view.state.doc.lineAt(to).number;
    // The first word reported on or after the first line in view.
    let low = 0;
    for (let high = count; low < high;) {
      const middle = (low + high) >> 1;
      if (reported[4 * middle] < first) low = middle + 1;
      else high = middle;
    }
    for (let word = low; word < count && reported[4 * word] <= last; ++word) {
      const [number, column, length, kind] = reported.subarray(4 * word, 4 * word + 4);
      if (number > view.state.doc.lines) break;
      const line = view.state.doc.line(number);
      const start = offsetOf(line.text, column);
      const end = offsetOf(line.text, column + length);
      if (markOf[kind] && end > start) builder.add(line.from + start, line.from + end, markOf[kind]);
    }
  }
  return builder.finish();
}

// Edits are handed to onEdit with the text they leave, and each move of
// the caret to onCaret with its place, { line, column }. describe(place)
// resolves to what the token at a caret placed there means, or null: the
// pointer resting on a word shows it.
function placeOf(state, at) {
  const line = state.doc.lineAt(at);
  return { line: line.number, column: columnOf(line.text, at - line.from) };
}
const caretOf = (state) => placeOf(state, state.selection.main.head);

export function createEditor(parent, { onEdit, onCaret, describe }) {
  let reported = new Float64Array(0);
  const editing = new Compartment();
  const marks = ViewPlugin.fromClass(class {
    constructor(view) { this.decorations = marksOf(view, reported); }
    update(update) {
      if (update.docChanged || update.viewportChanged ||
          update.transactions.some((t) => t.effects.some((e) => e.is(marksChanged)))) {
        this.decorations = marksOf(update.view, reported);
      }
    }
  }, { decorations: (plugin) => plugin.decorations });
  const extensions = (text, why) => [
    lineNumbers(), history(), drawSelection(), highlightActiveLine(),
    hoverTooltip(async (view, at) => {
      const { line, column } = placeOf(view.state, at);
      // The word under the pointer is the one a caret after its character
      // is in.
      const text = await describe({ line, column: column + 1 });
      return text && { pos: at, above: true, create() {
        const dom = document.createElement("div");
        dom.className = "cm-meaning";
        dom.textContent = text;
        return { dom };
      } };
    }),
    keymap.of([...defaultKeymap, ...historyKeymap]), marks,
    editing.of([EditorView.editable.of(text !== null), EditorState.readOnly.of(text === null),
      placeholder(why)]),
    EditorView.contentAttributes.of({ id: "source", "aria-label": "The page's text",
      spellcheck: "false" }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onEdit(update.state.doc);
      if (update.docChanged || update.selectionSet) onCaret(caretOf(update.state));
    }),
  ];
  const view = new EditorView({ parent, state: EditorState.create({ extensions: extensions(
    null, "The text of the page shown is edited here.") }) });
  // Scripts that drive the page read the editor as they read a text area.
  Object.defineProperties(view.contentDOM, {
    value: { get: () => view.state.doc.toString() },
    disabled: { get: () => view.state.readOnly },
  });
  return {
    // Shows a page's bytes, as text where they are UTF-8.
    show(bytes) {
      let text = null;
      try {
        text = utf8.decode(bytes);
      } catch {
        // Said in the editor.
      }
      view.setState(EditorState.create({ doc: text ?? "", extensions: extensions(text,
        "This page is not UTF-8 text: it is shown, but not edited here, " +
        "so that its bytes stay as they are.") }));
    },
    // No page is shown: what the editor holds is not edited.
    disable() {
      view.dispatch({ effects: editing.reconfigure([EditorView.editable.of(false),
        EditorState.readOnly.of(true)]) });
    },
    // The words a pass reported, to mark.
    mark(words) {
      reported = words;
      view.dispatch({ effects: marksChanged.of(null) });
    },
    // Puts the caret at the end of the token at line and column, length
    // bytes long, and scrolls it into view.
    putCaret(line, column, length) {
      if (line > view.state.doc.lines) return;
      const { from, text } = view.state.doc.line(line);
      const at = from + offsetOf(text, column + length);
      view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    },
    caret: () => caretOf(view.state),
    // The places the arrow keys would put the caret at: a line up and
    // down, a character back and on.
    nextCarets() {
      const range = view.state.selection.main;
      return [view.moveVertically(range, false), view.moveVertically(range, true),
        view.moveByChar(range, false), view.moveByChar(range, true)]
        .map((moved) => placeOf(view.state, moved.head));
    },
    // The text of length bytes at line and column.
    textAt(line, column, length) {
      const { text } = view.state.doc.line(line);
      return text.slice(offsetOf(text, column), offsetOf(text, column + length));
    },
    // The place at a point of the screen, or null.
    placeAt(x, y) {
      const at = view.posAtCoords({ x, y });
      return at === null ? null : placeOf(view.state, at);
    },
  };
}
