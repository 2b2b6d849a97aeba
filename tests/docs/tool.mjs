// What the document tests share: the fixture images and a run of the built
// tool in a folder of its own.
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, writeFileSync, symlinkSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// The sample image of the source tree, the one the README's examples use.
export const SamplePath = join("samples", "sample-50MHz.bin");
const SourceRoot = join(import.meta.dirname, "..", "..");

// The block a 50 MHz crystal gives, as the dialogue writes it.
export const Block50MHz =
  "00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00";

// A 64-byte image: 28 bytes of firmware (0, 1, 2, ...) and the block at its end.
export function image(blockHex) {
  const head = Buffer.from(Array.from({ length: 28 }, (_, i) => i));
  return Buffer.concat([head, Buffer.from(blockHex, "hex")]);
}

// Bytes kept as Intel HEX from address Low, as the equivalence table keeps an
// image marked "hex": 16-byte records, an extended linear address record
// wherever the upper 16 bits change, an end-of-file record, CR LF.
export function intelHex(bytes, low) {
  const record = (type, address, data) => {
    const all = [data.length, (address >> 8) & 0xff, address & 0xff, type, ...data];
    const sum = all.reduce((total, each) => total + each, 0);
    all.push((256 - (sum % 256)) % 256);
    return ":" + all.map(each => each.toString(16).toUpperCase().padStart(2, "0")).join("") + "\r\n";
  };
  let text = "";
  let upper = -1;
  for (let at = 0; at < bytes.length; ) {
    const address = low + at;
    const count = Math.min(16, bytes.length - at, 0x10000 - (address % 0x10000));
    if (Math.floor(address / 0x10000) !== upper) {
      upper = Math.floor(address / 0x10000);
      text += record(4, 0, [upper >> 8, upper & 0xff]);
    }
    text += record(0, address % 0x10000, [...bytes.subarray(at, at + count)]);
    at += count;
  }
  return Buffer.from(text + record(1, 0, []), "latin1");
}

// A fresh folder laid out as the source tree is for a newcomer who has
// followed the README: the sample image at its place, its copy GENZFR.BIN
// (the 50 MHz image the examples patch), and a bin/ folder that puts the
// tool under test first on PATH as plain "quarzset".
// Every folder made is removed when the process ends.
const Made = [];
process.on("exit", () => {
  for (const folder of Made) rmSync(folder, { recursive: true, force: true });
});

export function fixtureFolder(binary) {
  const folder = mkdtempSync(join(tmpdir(), "quarzset-docs-"));
  Made.push(folder);
  mkdirSync(join(folder, "samples"));
  copyFileSync(join(SourceRoot, SamplePath), join(folder, SamplePath));
  copyFileSync(join(SourceRoot, SamplePath), join(folder, "GENZFR.BIN"));
  mkdirSync(join(folder, "bin"));
  symlinkSync(binary, join(folder, "bin", "quarzset"));
  return folder;
}

// The environment the documents' examples run in: the test's own, but in
// the "C" locale, so that the tool speaks the English the documents show
// whatever the locale of the shell the tests were started from.
export function exampleEnvironment(environment = {}) {
  const env = { ...process.env, ...environment, LANG: "C" };
  for (const name of ["LC_ALL", "LC_MESSAGES", "LANGUAGE"]) delete env[name];
  return env;
}

// Runs a shell command line in the folder; standard error joins standard
// output in the order written. Returns { output, status }.
export function runShell(folder, command, environment = {}) {
  const result = spawnSync("sh", ["-c", `exec 2>&1\n${command}`], {
    cwd: folder,
    env: { ...exampleEnvironment(environment), PATH: `${join(folder, "bin")}:${process.env.PATH}` },
    encoding: "latin1",
  });
  return { output: result.stdout, status: result.status };
}
