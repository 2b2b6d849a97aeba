// The page's inflater against node's zlib: every kind of DEFLATE block
// (stored, fixed and dynamic codes), matches that overlap their own output,
// long codes that miss the fast table, and the page's own module.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { constants, deflateRawSync } from 'node:zlib';
import { test } from 'node:test';

import { ProjectRoot } from './support.mjs';

const Inflate = new Function(`${readFileSync(join(ProjectRoot, 'src/web/page/inflate.js'), 'utf8')}; return Inflate;`)();

// Bytes whose symbol frequencies fall off steeply, so that their rarest
// codes are longer than the fast table's 9 bits.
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

for (const [Name, Bytes] of Inputs) {
  test(`inflates ${Name} at every level`, () => {
    for (const [Level, Options] of Levels) {
      const Deflated = deflateRawSync(Bytes, typeof Options === 'number' ? { level: Options } : Options);
      assert.ok(Buffer.from(Inflate(new Uint8Array(Deflated), Bytes.length)).equals(Bytes), `${Name}, ${Level}`);
    }
  });
}

const Module = join(ProjectRoot, 'build-web', 'src', 'web', 'quarzset_wasm.wasm');
test('inflates the page\'s module as the page carries it', { skip: !existsSync(Module) && 'the page is not built' }, () => {
  const Bytes = readFileSync(Module);
  assert.ok(Buffer.from(Inflate(new Uint8Array(deflateRawSync(Bytes, { level: 9 })), Bytes.length)).equals(Bytes));
});
