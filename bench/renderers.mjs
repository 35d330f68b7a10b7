// What the benchmark reads of the browsers it starts.
import { readdirSync, readFileSync } from "node:fs";

// The resident memory of an engine's renderers (the processes that run the
// pages, their workers and WebAssembly among them), in MB: those that this
// process started, through the engine and its helpers.
const renderers = {
  chromium: / --type=renderer /,  // Chromium rewrites its command line as one string
  firefox: /-contentproc/,
  webkit: /WebKitWebProcess/,
};
export function rendererMB(engine) {
  const children = new Map();
  const commands = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const parent = readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ")[1];
      children.set(parent, [...(children.get(parent) || []), pid]);
      commands.set(pid, readFileSync(`/proc/${pid}/cmdline`, "latin1"));
    } catch {
      // The process has ended.
    }
  }
  let kb = 0;
  const pending = [String(process.pid)];
  while (pending.length) {
    const pid = pending.pop();
    pending.push(...(children.get(pid) || []));
    if (!renderers[engine].test(commands.get(pid) || "")) continue;
    try {
      kb += Number(readFileSync(`/proc/${pid}/status`, "latin1").match(/VmRSS:\s+(\d+)/)[1]);
    } catch {
      // The process has ended.
    }
  }
  return kb / 1024;
}
