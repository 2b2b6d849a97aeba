// Every kind of JSON object the tool prints, checked against the one schema
// of docs/quarzset.schema.json: inspect of a framed, an unframed, a short and
// a disagreeing image, and patch by crystal, by calibration and by block, with
// both arithmetics; and those of the images of the equivalence table, Intel
// HEX among them. Exit status 77 (skipped) when the validator is missing.
//   node tests/docs/json_schema.mjs BINARY SCHEMA
import { appendFileSync, readFileSync, truncateSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Block50MHz, image, intelHex, fixtureFolder, runShell } from "./tool.mjs";

const [binary, schemaPath] = process.argv.slice(2);
let Ajv2020;
try {
  Ajv2020 = (await import("ajv/dist/2020.js")).default;
} catch {
  console.log("SKIPPED: the schema validator ajv is not installed (run npm ci in the source folder)");
  process.exit(77);
}
const validate = new Ajv2020({ allErrors: true, strict: true, strictRequired: false }).compile(JSON.parse(readFileSync(schemaPath, "utf8")));

// The 1 Hz word of the 50 MHz block replaced by one no 50 MHz crystal gives.
const disagreeing = Block50MHz.slice(0, 60) + "00000099" + "FF00";
const cases = [
  // [name, setup of the folder, command, status]
  ["inspect framed", null, "quarzset inspect GENZFR.BIN --json", 0],
  ["inspect software arithmetic", null, "env 87=N quarzset inspect GENZFR.BIN --json", 0],
  ["inspect unframed", ["OLD.BIN", Buffer.alloc(64)], "quarzset inspect OLD.BIN --json", 1],
  ["inspect short", ["SHORT.BIN", Buffer.alloc(10)], "quarzset inspect SHORT.BIN --json", 1],
  ["inspect disagreeing words", ["ODD.BIN", image(disagreeing)], "quarzset inspect ODD.BIN --json", 0],
  ["patch crystal dry run", null, "quarzset patch GENZFR.BIN --crystal 125000000 --dry-run --json", 0],
  ["patch refused: no block", ["OLD.BIN", Buffer.alloc(64)], "quarzset patch OLD.BIN --crystal 125000000 --dry-run --json", 1],
  ["patch refused: too far", null, "quarzset patch GENZFR.BIN --at 1000000 --measured 10000025 --dry-run --json", 1],
  ["patch calibration", null, "quarzset patch GENZFR.BIN --at 1000000 --measured 1000002.5 --dry-run --json", 0],
  ["patch calibration of disagreeing words", ["ODD.BIN", image(disagreeing)],
   "quarzset patch ODD.BIN --at 1 --measured 1 --dry-run --force --json", 0],
  ["patch block unchanged", null, `quarzset patch GENZFR.BIN --block ${Block50MHz} --json`, 0],
  ["patch crystal written", null, "quarzset patch GENZFR.BIN --crystal 125000000 --json", 0],
];

let failures = 0;
for (const [name, setup, command, status] of cases) {
  const folder = fixtureFolder(binary);
  if (setup) writeFileSync(join(folder, setup[0]), setup[1]);
  // Standard output alone: the JSON object.
  const run = runShell(folder, `${command} 2>/dev/null`);
  let problem = null;
  if (run.status !== status) problem = `status ${run.status}, expected ${status}`;
  else {
    try {
      const object = JSON.parse(run.output);
      if (!validate(object)) problem = JSON.stringify(validate.errors, null, 2);
    } catch (error) {
      problem = `not one JSON object: ${error.message}\n${run.output}`;
    }
  }
  if (problem) {
    failures++;
    console.log(`FAIL ${name}: ${command}\n${problem}`);
  } else {
    console.log(`ok   ${name}`);
  }
}
// And every object of the equivalence table: each image inspected, and patched
// (a dry run) with each input; several images at once, one object a line.
const table = readFileSync(join(import.meta.dirname, "..", "equivalence", "table.txt"), "latin1").split("\n");
const images = [], inputs = [];
// The words of a line; one in double quotes may hold blanks or be empty.
const wordsOf = line => [...line.matchAll(/"([^"]*)"|(\S+)/g)].map(found => found[1] ?? found[2]);
for (const line of table) {
  const words = wordsOf(line.trim());
  if (words[0] === "image") images.push(words.slice(1));
  else if (["crystal", "calibration", "block"].includes(words[0])) inputs.push(words);
}
const quoted = value => `'${value}'`;
const optionsOf = input => {
  if (input[0] !== "calibration") return `--${input[0]} ${quoted(input[1])}`;
  const at = input.indexOf("resolution");
  const pairs = input.slice(1, at < 0 ? undefined : at);
  return pairs.map((value, place) => `${place % 2 === 0 ? "--at" : "--measured"} ${quoted(value)}`).join(" ")
    + (at < 0 ? "" : ` --resolution ${quoted(input[at + 1])}`);
};
// JSON numbers beyond a double's range (the largest extended value is about
// 1.19E+4932) are numbers all the same: read as 0, so that the validator sees
// a number and not Infinity.
const tokens = /"(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?/g;
const parseWide = text =>
  JSON.parse(text.replace(tokens, token => (token[0] !== '"' && !Number.isFinite(Number(token)) ? "0" : token)));
let objects = 0;
const tableFolder = fixtureFolder(binary);
const names = [];
for (const [name, size, block, form] of images) {
  // An image larger than an image can be is a sparse file: its block at its end.
  const tail = Buffer.alloc(Math.min(Number(size), 36), 0x5a);
  if (block !== "-") Buffer.from(block, "hex").copy(tail);
  const path = join(tableFolder, `${name}.bin`);
  names.push(`${name}.bin`);
  if (form === "hex") {
    writeFileSync(path, intelHex(Buffer.concat([Buffer.alloc(Number(size) - tail.length, 0x5a), tail]), 0x08000000));
    continue;
  }
  writeFileSync(path, Buffer.alloc(0));
  truncateSync(path, Number(size) - tail.length);
  appendFileSync(path, tail);
}
// Inputs refused before an image is read give no object whatever the image:
// tried on the first image alone.
const readInputs = inputs.filter(input =>
  runShell(tableFolder, `quarzset patch ${names[0]} ${optionsOf(input)} --dry-run --json 2>/dev/null`).output.trim() !== "");
const commands = [`quarzset inspect ${names.join(" ")} --json`];
for (const name of names) {
  commands.push(`quarzset inspect ${name} --json`);
  for (const input of readInputs) commands.push(`quarzset patch ${name} ${optionsOf(input)} --dry-run --json`);
}
for (const [at, command] of commands.entries()) {
  const run = runShell(tableFolder, `${command} 2>/dev/null`);
  // One object, or (the first command, several images) one object a line.
  const texts = at === 0 ? run.output.split("\n").filter(Boolean) : [run.output];
  for (const text of texts) {
    if (text.trim() === "") continue; // refused before the image was read: no object
    let problem = null;
    try {
      const object = parseWide(text);
      if (!validate(object)) problem = JSON.stringify(validate.errors, null, 2);
    } catch (error) {
      problem = `not one JSON object: ${error.message}\n${text}`;
    }
    objects++;
    if (problem) {
      failures++;
      console.log(`FAIL ${command}\n${problem}`);
    }
  }
}
console.log(`ok   ${objects} objects of the equivalence table`);
console.log(`${cases.length + objects - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
