#!/usr/bin/env node
"use strict";
// Each exported page's floor, for bench/road-bench.js: the same document with
// its script replaced by an empty one (and no module preloads), written as
// <out>/bench-floor/<route>/index.html beside <out>/bench-floor/empty.js. The
// empty script only notes, in session storage, when its document's first frame
// has been painted (two animation frames, as the bench waits on every page),
// since the bench's driver comes to a document only after it has loaded.
// The bench build (QLN_BENCH_FLOORS) adds <out> to the asset table, so a floor
// is served as its page is.
//
//   node bench/floor-documents.js <built pages> <out>

const fs = require("node:fs");
const path = require("node:path");

const EMPTY = "/bench-floor/empty.js";
const FLOOR_SCRIPT =
  'requestAnimationFrame(() => requestAnimationFrame(() => sessionStorage.setItem("quillon-bench-floor-painted", String(performance.now()))));\n';

function floorOf(html) {
  const scripts = [...html.matchAll(/<script\b[^>]*\bsrc="[^"]+"[^>]*><\/script>/g)];
  if (scripts.length === 0) throw new Error("a page without a script");
  let out = html.replace(/<link rel="modulepreload"[^>]*>/g, "");
  out = out.replace(scripts[0][0], scripts[0][0].replace(/\bsrc="[^"]+"/, `src="${EMPTY}"`));
  for (const extra of scripts.slice(1)) out = out.replace(extra[0], "");
  return out;
}

function pagesUnder(dir, rel = "") {
  return fs.readdirSync(path.join(dir, rel), { withFileTypes: true }).flatMap((entry) => {
    const name = path.join(rel, entry.name);
    if (entry.isDirectory()) return pagesUnder(dir, name);
    return entry.name === "index.html" && rel !== "" ? [name] : [];
  });
}

function writeFloors(pages, out) {
  const root = path.join(out, "bench-floor");
  fs.rmSync(root, { recursive: true, force: true });
  for (const page of pagesUnder(pages)) {
    const target = path.join(root, page);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, floorOf(fs.readFileSync(path.join(pages, page), "utf8")));
  }
  fs.writeFileSync(path.join(out, EMPTY), FLOOR_SCRIPT);
}

module.exports = { floorOf, EMPTY };

if (require.main === module) {
  const [pages, out] = process.argv.slice(2);
  if (!pages || !out) {
    process.stderr.write("usage: floor-documents.js <built pages> <out>\n");
    process.exit(2);
  }
  writeFloors(pages, out);
}
