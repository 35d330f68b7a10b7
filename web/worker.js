// A program's worker: the program runs here, off the page's thread, so
// that however long a pass takes, the page answers at once.
import { host } from "./host.js";

host(self);
