// The page's packing of bytes into the text of a script: DEFLATE (raw, as
// zlib's deflateRaw writes it), carried as text that needs no escape in a
// quoted string and cannot end its script element (ToText, which the page's
// text_bytes.js reads back). The browser's decompression stream and the
// page's inflate.js inflate it.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';

// DEFLATE as zopfli writes it, some 7 % smaller than zlib's best, where the
// zopfli command is installed (Debian's package zopfli); else zlib's best.
// A hundred iterations: about 2 s for the page's packed part, a few dozen
// bytes fewer than 15 (a thousand take 12 s for a few more).
// Either is the same for the same input from run to run.
// (zopfli reads only a named file.)
export function Deflate(Bytes) {
  const Folder = mkdtempSync(join(tmpdir(), 'quarzset-pack-'));
  try {
    writeFileSync(join(Folder, 'input'), Bytes);
    const Zopfli = spawnSync('zopfli', ['--deflate', '--i100', '-c', join(Folder, 'input')], { maxBuffer: 1 << 26 });
    if (Zopfli.status === 0 && Zopfli.stdout.length > 0) return { bytes: Zopfli.stdout, by: 'zopfli' };
  } finally {
    rmSync(Folder, { recursive: true, force: true });
  }
  return { bytes: deflateRawSync(Bytes, { level: 9 }), by: 'zlib' };
}

// The characters of the page's text of bytes: the printable ASCII ones,
// the blank among them, but the quote, the backslash, "<" and "@" (with
// which the text could read as a mail address), 91 of them.
const Alphabet = Array.from({ length: 95 }, (_, At) => String.fromCharCode(0x20 + At)).filter(Char => !"'<@\\".includes(Char));

// Bytes as that text: each 13 bits, the lowest first, as two characters, the
// value's remainder by 91 and its quotient; the last bits padded with zeros.
export function ToText(Bytes) {
  let Text = '', Held = 0, Bits = 0;
  for (const Byte of Bytes) {
    Held |= Byte << Bits;
    Bits += 8;
    if (Bits >= 13) {
      const Value = Held & 0x1FFF;
      Text += Alphabet[Value % 91] + Alphabet[Math.floor(Value / 91)];
      Held >>>= 13;
      Bits -= 13;
    }
  }
  if (Bits > 0) Text += Alphabet[Held % 91] + Alphabet[Math.floor(Held / 91)];
  return Text;
}
