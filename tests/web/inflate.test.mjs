// The page's inflater for a browser without a decompression stream for raw
// DEFLATE, against node's zlib and zopfli: every kind of DEFLATE block
// (stored, fixed and dynamic codes), matches that overlap their own output,
// long codes, a stream cut short, and the page's own packed part; and the
// text the page carries the packed bytes as.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { constants, deflateRawSync, inflateRawSync } from 'node:zlib';
import { test } from 'node:test';

import { Deflate, ToText } from '../../src/web/pack.mjs';
import { PagePath, ProjectRoot } from './support.mjs';

const Inflate = new Function(`${readFileSync(join(ProjectRoot, 'src/web/page/inflate.js'), 'utf8')}; return Inflate;`)();
const TextBytes = readFileSync(join(ProjectRoot, 'src/web/page/text_bytes.js'), 'utf8');
const FromText = new Function(`${TextBytes}; return FromText;`)();
const Inflated = (Packed, Size) => Buffer.from(Inflate(Packed, Size));

// Bytes whose symbol frequencies fall off steeply, so that their rarest
// codes are long.
function Skewed(Size) {
  const Bytes = Buffer.alloc(Size);
  let State = 12345;
  for (let Index = 0; Index < Size; ++Index) {
    State = (State * 1103515245 + 12345) >>> 0;
    Bytes[Index] = Math.clz32(State | 1) * 7 + (State & 3);
  }
  return Bytes;
}

const Inputs = [
  ['empty', Buffer.alloc(0)],
  ['one byte', Buffer.from([0x42])],
  ['text (fixed codes)', Buffer.from('quarzset quarzset quarzset')],
  ['a run of one byte (a match overlapping its own output)', Buffer.alloc(5000, 0xAB)],
  ['a short period repeated', Buffer.from('abc'.repeat(3000))],
  ['skewed bytes (long codes)', Skewed(60000)],
  ['ascending bytes beyond one stored block', Buffer.from(Array.from({ length: 70000 }, (_, Index) => Index & 0xFF))],
];
const Levels = [['stored', 0], ['fast', 1], ['best', 9], ['fixed codes', { level: 9, strategy: constants.Z_FIXED }], ['Huffman only', { level: 9, strategy: constants.Z_HUFFMAN_ONLY }]];

for (const [Name, Bytes] of Inputs) {
  test(`inflates ${Name} at every level`, () => {
    for (const [Level, Options] of Levels) {
      const Packed = deflateRawSync(Bytes, typeof Options === 'number' ? { level: Options } : Options);
      assert.ok(Inflated(Packed, Bytes.length).equals(Bytes), `${Name}, ${Level}`);
    }
  });
}

test('inflates what zopfli deflates, at every length of its last byte', () => {
  for (let Length = 0; Length < 16; ++Length) {
    const Bytes = Skewed(1000 + Length);
    assert.ok(Inflated(Deflate(Bytes).bytes, Bytes.length).equals(Bytes), `${Length}`);
  }
});

test('a stream cut short ends early, the rest of the output zero', () => {
  const Bytes = Skewed(20000);
  const Packed = deflateRawSync(Bytes, { level: 9 });
  const Out = Inflated(Packed.subarray(0, Packed.length >> 1), Bytes.length);
  assert.equal(Out.length, Bytes.length);
  assert.ok(!Out.equals(Bytes));
  assert.ok(Out.subarray(Bytes.length - 100).every(Byte => Byte === 0));
});

// The page's text of bytes: 13 bits in two characters, none a quote, a
// backslash, "<" or "@", every length and every byte value back as it was.
test('carries bytes as text and reads them back, at every length of their last bits', () => {
  for (const Size of [0, 1, 2, 3, 12, 13, 14, 25, 26, 27, 1000, 65537]) {
    const Bytes = Skewed(Size);
    const Text = ToText(Bytes);
    assert.match(Text, /^[ -~]*$/, `${Size}`);
    assert.doesNotMatch(Text, /['\\<@]/, `${Size}`);
    assert.equal(Text.length, 2 * Math.ceil((8 * Size) / 13), `${Size}`);
    assert.ok(Buffer.from(FromText(Text, Size)).equals(Bytes), `${Size}`);
  }
  const Every = Buffer.from(Array.from({ length: 256 * 13 }, (_, Index) => (Index * 97) & 0xFF));
  assert.ok(Buffer.from(FromText(ToText(Every), Every.length)).equals(Every));
});

test('inflates the page\'s module and script as the page carries them, as zlib does', { skip: !existsSync(PagePath) && 'the page is not built' }, () => {
  const Page = readFileSync(PagePath, 'utf8');
  const Packed = Page.match(/QuarzsetPacked='([^']*)'/)[1];
  const Sizes = JSON.parse(Page.match(/QuarzsetSizes=(\[\d+,\d+,\d+\])/)[1]);
  // The module as the build of this page left it, beside the page.
  const Module = join(dirname(PagePath), 'src', 'web', 'quarzset_web.wasm');
  const Bytes = Buffer.from(FromText(Packed, Sizes[2]));
  assert.equal(ToText(Bytes), Packed, 'the page\'s text of its bytes');
  const Out = Inflated(Bytes, Sizes[0] + Sizes[1]);
  assert.ok(Out.equals(inflateRawSync(Bytes)));
  if (existsSync(Module)) assert.ok(Out.subarray(0, Sizes[0]).equals(readFileSync(Module)));
  assert.doesNotThrow(() => new WebAssembly.Module(Out.subarray(0, Sizes[0])));
  assert.match(new TextDecoder('utf-8', { fatal: true }).decode(Out.subarray(Sizes[0])), /PagePatchCrystal/);
});
