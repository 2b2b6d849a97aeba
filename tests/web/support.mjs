// What the page's tests, its screenshot and its benchmark share: where the
// page, the native tool and Debian's chromium are, a headless browser that
// counts every request a page makes, fixture images made here, and the
// native tool's JSON with its numbers kept as the text it printed.
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

import { ReadCatalog, Say } from '../../src/web/catalog.mjs';

export const ProjectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// Each can be set in the environment; the defaults are the preset's page, the
// native build's tool and the chromium on the PATH.
export const PagePath = resolve(process.env.QUARZSET_PAGE ?? join(ProjectRoot, 'build-web', 'quarzset.html'));
export const BinaryPath = resolve(process.env.QUARZSET_BINARY ?? join(ProjectRoot, 'build', 'quarzset'));
export const PageUrl = pathToFileURL(PagePath).href;

export function ChromiumPath() {
  if (process.env.QUARZSET_CHROMIUM) return process.env.QUARZSET_CHROMIUM;
  for (const Folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const Name of ['chromium', 'chromium-browser']) {
      const Candidate = join(Folder, Name);
      if (existsSync(Candidate)) return Candidate;
    }
  }
  throw new Error('no chromium on the PATH (set QUARZSET_CHROMIUM)');
}

// Chromium's sandbox cannot start as root; only then is it turned off.
// Arguments: chromium's own command line switches.
export async function LaunchBrowser(Arguments = []) {
  const AsRoot = process.getuid?.() === 0;
  return chromium.launch({ executablePath: ChromiumPath(), headless: true, chromiumSandbox: !AsRoot, args: Arguments });
}

// A fresh page of its own context, with the requests it makes counted; the
// page itself loaded from Url and ready for a file. Options: the context's
// own (a locale, scripts off), a script run before the page's own (Init with
// its argument), and whether to wait for the page to be ready.
export async function OpenPage(Browser, {
  url = PageUrl, viewport = { width: 1100, height: 900 }, context = {}, init = null, initArgument, ready = true,
} = {}) {
  const Context = await Browser.newContext({ acceptDownloads: true, viewport, ...context });
  if (init !== null) await Context.addInitScript(init, initArgument);
  const Page = await Context.newPage();
  const Requests = [];
  const Problems = [];
  Context.on('request', Request => Requests.push(Request.url()));
  Page.on('pageerror', Problem => Problems.push(Problem.message));
  Page.on('console', Message => { if (Message.type() === 'error') Problems.push(Message.text()); });
  await Page.goto(url);
  if (ready) await Page.waitForSelector('html[data-ready]');
  return { context: Context, page: Page, requests: Requests, problems: Problems };
}

// ---- Fixture images -------------------------------------------------------------

export const Block125MHz = '00FF147AE148020C49BA00346DC600053E2D0000863800000D6C0000015800000022FF00';
export const Block50MHz = '00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00';

// Size bytes of a fixed pattern (no frame anywhere), ending in Block when given.
export function ImageBytes(Size, Block = null) {
  const Bytes = Buffer.alloc(Size);
  for (let Index = 0; Index < Size; ++Index) Bytes[Index] = (Index * 37 + 11) & 0xFF;
  if (Block !== null) Buffer.from(Block, 'hex').copy(Bytes, Size - 36);
  return Bytes;
}

// Bytes as an Intel HEX file: data records of Record bytes from address Base
// (an extended linear address record before each 64 KiB), an end-of-file
// record, each line ending in End. Record divides 65536 and Base is aligned
// to it, so no record crosses a 64 KiB boundary.
export function IntelHex(Bytes, { base = 0x08000000, record = 16, end = '\r\n' } = {}) {
  const Lines = [];
  const Line = (Type, Address, Data) => {
    const Fields = [Data.length, (Address >> 8) & 255, Address & 255, Type, ...Data];
    const Sum = (256 - (Fields.reduce((Total, Byte) => Total + Byte, 0) % 256)) % 256;
    Lines.push(`:${Buffer.from([...Fields, Sum]).toString('hex').toUpperCase()}${end}`);
  };
  let Upper = -1;
  for (let At = 0; At < Bytes.length; At += record) {
    const Address = base + At;
    if (Math.floor(Address / 65536) !== Upper) {
      Upper = Math.floor(Address / 65536);
      Line(4, 0, [Upper >> 8, Upper & 255]);
    }
    Line(0, Address & 0xFFFF, [...Bytes.subarray(At, At + record)]);
  }
  Line(1, 0, []);
  return Buffer.from(Lines.join(''), 'latin1');
}

// An image of Size bytes that takes no room on disk but its last 36 bytes
// (Block) and the bytes of Markers ({offset: byte}): the rest reads as zeros.
export function WriteSparseImage(Folder, Name, Size, Block, Markers = {}) {
  const Path = join(Folder, Name);
  const File = openSync(Path, 'w');
  try {
    for (const [Offset, Byte] of Object.entries(Markers)) writeSync(File, Buffer.from([Byte]), 0, 1, Number(Offset));
    writeSync(File, Buffer.from(Block, 'hex'), 0, 36, Size - 36);
  } finally {
    closeSync(File);
  }
  return Path;
}

// Every folder made is removed when the process ends.
const MadeFolders = [];
process.on('exit', () => {
  for (const Folder of MadeFolders) rmSync(Folder, { recursive: true, force: true });
});

export function TemporaryFolder() {
  const Folder = mkdtempSync(join(tmpdir(), 'quarzset-page-'));
  MadeFolders.push(Folder);
  return Folder;
}

export function WriteImage(Folder, Name, Bytes) {
  const Path = join(Folder, Name);
  writeFileSync(Path, Bytes);
  return Path;
}

// ---- The native tool -------------------------------------------------------------

// The JSON the tool printed, each number kept as its text (a JavaScript
// number would round the 21 digits away).
export function ParseKeepingNumbers(Text) {
  return JSON.parse(Text.replace(/("(?:[^"\\]|\\.)*")|(-?\d[\d.eE+-]*)/g, (Whole, Quoted) => Quoted ?? `"${Whole}"`));
}

// The tool run in English, or with the locale Environment gives
// ({LANG: 'pl_PL.UTF-8'}).
export function RunTool(...Arguments) {
  return RunToolIn({}, ...Arguments);
}
export function RunToolIn(Environment, ...Arguments) {
  const Run = spawnSync(BinaryPath, Arguments, { encoding: 'utf8', env: { PATH: process.env.PATH ?? '', ...Environment } });
  return { status: Run.status, stdout: Run.stdout, stderr: Run.stderr };
}

export function ToolJson(...Arguments) {
  const Run = RunTool(...Arguments, '--json');
  if (Run.status !== 0) throw new Error(`quarzset ${Arguments.join(' ')}: status ${Run.status}: ${Run.stderr}`);
  return ParseKeepingNumbers(Run.stdout);
}

export function FileBytes(Path) {
  return readFileSync(Path);
}

export { execFileSync };

// The tool's text: the eight rows of the step table under the header that
// Header matches, each split into its columns (two blanks or more apart).
export function StepRows(Text, Header) {
  const Lines = Text.split('\n');
  const At = Lines.findIndex(Line => Header.test(Line));
  if (At < 0) throw new Error(`no ${Header} in:\n${Text}`);
  return Lines.slice(At + 1, At + 9).map(Line => Line.trim().split(/ {2,}/));
}

// ---- The message catalog --------------------------------------------------------

// The texts of the page and the commands (po/): an entry as Language says it,
// its placeholders filled from Values (and a plural entry's form for
// Values.n), as the page and the commands say it.
export const Catalog = ReadCatalog(ProjectRoot);
export function Said(Language, Id, Values = {}, { context = null, plural = null } = {}) {
  return Say(Catalog, Language, context, Id, Values, plural, plural === null ? undefined : Values.n);
}
// A clause of the commands' messages as a sentence of the page: its first
// letter capital, a full stop unless it ends in a mark.
export const Sentence = Text => `${Text[0].toUpperCase()}${Text.slice(1)}${/[.?!]$/.test(Text) ? '' : '.'}`;
