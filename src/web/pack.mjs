// The page's packing of bytes into the text of a script: DEFLATE (raw, as
// zlib's deflateRaw writes it), then 13 bits in each pair of characters, the
// low digit first, in base 91. The digits are the printable ASCII characters
// from '!' to '~' without ' \ and <, so the text needs no escape in a quoted
// string and cannot end its script element. The page's unpacker
// (unpack/unpack.cpp) and its inflate.js read it.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';

export const PackDigits = [...Array(94)].map((_, Index) => String.fromCharCode(33 + Index))
  .filter(Digit => !"'\\<".includes(Digit)).join('');

// Bytes (already deflated) as the pairs of digits.
export function PackBits(Bytes) {
  let Text = '', Held = 0, HeldCount = 0;
  for (let At = 0; At < Bytes.length || HeldCount > 0;) {
    while (HeldCount < 13 && At < Bytes.length) {
      Held |= Bytes[At++] << HeldCount;
      HeldCount += 8;
    }
    const Unit = Held & 0x1FFF;
    Held >>>= 13;
    HeldCount = Math.max(HeldCount - 13, 0);
    Text += PackDigits[Unit % 91] + PackDigits[Math.floor(Unit / 91)];
  }
  return Text;
}

// DEFLATE as zopfli writes it, some 7 % smaller than zlib's best, where the
// zopfli command is installed (Debian's package zopfli); else zlib's best.
// Either is the same for the same input from run to run.
// (zopfli reads only a named file.)
export function Deflate(Bytes) {
  const Folder = mkdtempSync(join(tmpdir(), 'quarzset-pack-'));
  try {
    writeFileSync(join(Folder, 'input'), Bytes);
    const Zopfli = spawnSync('zopfli', ['--deflate', '--i15', '-c', join(Folder, 'input')], { maxBuffer: 1 << 26 });
    if (Zopfli.status === 0 && Zopfli.stdout.length > 0) return { bytes: Zopfli.stdout, by: 'zopfli' };
  } finally {
    rmSync(Folder, { recursive: true, force: true });
  }
  return { bytes: deflateRawSync(Bytes, { level: 9 }), by: 'zlib' };
}
