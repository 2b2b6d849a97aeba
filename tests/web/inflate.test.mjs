// The page's two unpackers, its module and its script's inflater, against
// node's zlib and zopfli: every kind of DEFLATE block (stored, fixed and
// dynamic codes), matches that overlap their own output, long codes that
// miss the fast tables, the packing's last unit, a stream cut short, and the
// page's own packed part.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { constants, deflateRawSync } from 'node:zlib';
import { test } from 'node:test';

import { Deflate, PackBits, PackDigits } from '../../src/web/pack.mjs';
import { PagePath, ProjectRoot } from './support.mjs';

const Inflate = new Function(`${readFileSync(join(ProjectRoot, 'src/web/page/inflate.js'), 'utf8')}; return Inflate;`)();

// The unpacker module as the page builds it, where it is built.
const UnpackerPath = join(ProjectRoot, 'build-web', 'src', 'web', 'quarzset_unpack.wasm');
const Unpacker = existsSync(UnpackerPath) ? new WebAssembly.Instance(new WebAssembly.Module(readFileSync(UnpackerPath))).exports : null;
function Unpack(Packed, Size) {
  new TextEncoder().encodeInto(Packed, new Uint8Array(Unpacker.memory.buffer, Unpacker.UnpackText(), Packed.length));
  const At = Unpacker.Unpack(Packed.length, Size);
  return At ? Buffer.from(new Uint8Array(Unpacker.memory.buffer, At, Size)) : null;
}
const Unpackers = [['script', (Packed, Size) => Buffer.from(Inflate(Packed, Size))]];
if (Unpacker) Unpackers.push(['module', Unpack]);

// Bytes whose symbol frequencies fall off steeply, so that their rarest
// codes are longer than the fast tables' bits.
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
  ['skewed bytes (codes longer than 9 bits)', Skewed(60000)],
  ['ascending bytes beyond one stored block', Buffer.from(Array.from({ length: 70000 }, (_, Index) => Index & 0xFF))],
];
const Levels = [['stored', 0], ['fast', 1], ['best', 9], ['fixed codes', { level: 9, strategy: constants.Z_FIXED }], ['Huffman only', { level: 9, strategy: constants.Z_HUFFMAN_ONLY }]];

test('the digits are 91 printable characters, none that a quoted script string must escape', () => {
  assert.equal(PackDigits.length, 91);
  assert.equal(new Set(PackDigits).size, 91);
  assert.match(PackDigits, /^[!-~]+$/);
  for (const Digit of "'\\<") assert.ok(!PackDigits.includes(Digit), Digit);
});

for (const [Name, Bytes] of Inputs) {
  test(`unpacks ${Name} at every level`, () => {
    for (const [Level, Options] of Levels) {
      const Packed = PackBits(deflateRawSync(Bytes, typeof Options === 'number' ? { level: Options } : Options));
      for (const [By, Each] of Unpackers) assert.ok(Each(Packed, Bytes.length).equals(Bytes), `${Name}, ${Level}, by the ${By}`);
    }
  });
}

test('unpacks what zopfli deflates, and every length of the packing\'s last unit', () => {
  for (let Length = 0; Length < 40; ++Length) {
    const Bytes = Skewed(1000 + Length);
    const Packed = PackBits(Deflate(Bytes).bytes);
    for (const [By, Each] of Unpackers) assert.ok(Each(Packed, Bytes.length).equals(Bytes), `${Length}, by the ${By}`);
  }
});

test('a stream cut short ends early, the rest of the output zero', () => {
  const Bytes = Skewed(20000);
  const Packed = PackBits(deflateRawSync(Bytes, { level: 9 }));
  const Cut = Packed.slice(0, Packed.length >> 1);
  for (const [By, Each] of Unpackers) {
    const Out = Each(Cut, Bytes.length);
    assert.equal(Out.length, Bytes.length, By);
    assert.ok(!Out.equals(Bytes), By);
    assert.ok(Out.subarray(Bytes.length - 100).every(Byte => Byte === 0), By);
  }
});

test('the module refuses what does not fit its buffers', { skip: !Unpacker && 'the page is not built' }, () => {
  assert.equal(Unpack('!!', 1 << 24), null);
});

test('unpacks the page\'s module and script as the page carries them', { skip: !existsSync(PagePath) && 'the page is not built' }, () => {
  const Page = readFileSync(PagePath, 'utf8');
  const Packed = Page.match(/QuarzsetPacked='([^']*)'/)[1];
  const Sizes = JSON.parse(Page.match(/QuarzsetSizes=(\[\d+,\d+\])/)[1]);
  // The module as the build of this page left it, beside the page.
  const Module = join(dirname(PagePath), 'src', 'web', 'quarzset_wasm.wasm');
  for (const [By, Each] of Unpackers) {
    const Out = Each(Packed, Sizes[0] + Sizes[1]);
    if (existsSync(Module)) assert.ok(Out.subarray(0, Sizes[0]).equals(readFileSync(Module)), By);
    assert.doesNotThrow(() => new WebAssembly.Module(Out.subarray(0, Sizes[0])), By);
    assert.match(new TextDecoder('utf-8', { fatal: true }).decode(Out.subarray(Sizes[0])), /PagePatchCrystal/, By);
  }
});
