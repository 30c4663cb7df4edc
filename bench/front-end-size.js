#!/usr/bin/env node
"use strict";
// The compiled-in front end's size, as the asset table holds it (every file of
// web/launcher and web/till/dist as one brotli stream at the best quality), and
// the scripts each exported page loads: its own and its module preloads.
//
//   node bench/front-end-size.js [built pages, default web/till/dist]

const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");

const ROOT = path.resolve(__dirname, "..");
const GOAL_TABLE = 1_000_000;
const GOAL_SCRIPT = 200_000;

const filesUnder = (dir) =>
  fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => (e.isDirectory() ? filesUnder(path.join(dir, e.name)) : [path.join(dir, e.name)]));

function main() {
  const pages = path.resolve(process.argv[2] ?? path.join(ROOT, "web/till/dist"));
  let compressed = 0;
  let decoded = 0;
  for (const file of [...filesUnder(path.join(ROOT, "web/launcher")), ...filesUnder(pages)]) {
    const body = fs.readFileSync(file);
    decoded += body.length;
    compressed += zlib.brotliCompressSync(body, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  let largest = { size: 0 };
  const perPage = [];
  for (const doc of filesUnder(pages).filter((f) => f.endsWith("/index.html"))) {
    const html = fs.readFileSync(doc, "utf8");
    const scripts = [...html.matchAll(/<(?:script[^>]*\bsrc|link rel="modulepreload"[^>]*\bhref)="([^"]+)"/g)].map((m) => m[1]);
    let total = 0;
    for (const script of scripts) {
      const size = fs.statSync(path.join(pages, script)).size;
      total += size;
      if (size > largest.size) largest = { size, script, page: path.relative(pages, path.dirname(doc)) };
    }
    perPage.push(`/${path.relative(pages, path.dirname(doc))} ${Math.round(total / 1000)} KB in ${scripts.length}`);
  }
  const kb = (n) => `${(n / 1000).toFixed(1)} KB`;
  process.stdout.write(
    `front end in the asset table: ${kb(compressed)} compressed (goal <= ${kb(GOAL_TABLE)}), ${kb(decoded)} decoded\n` +
      `largest script a till page loads: ${kb(largest.size)} uncompressed, ${largest.script} (goal <= ${kb(GOAL_SCRIPT)})\n` +
      `scripts each page loads: ${perPage.sort().join(", ")}\n`,
  );
}

main();
