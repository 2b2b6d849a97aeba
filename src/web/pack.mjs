// The page's packing of bytes into the text of a script: DEFLATE (raw, as
// zlib's deflateRaw writes it), carried as base64, which needs no escape in
// a quoted string and cannot end its script element. The browser's
// decompression stream and the page's inflate.js read it.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';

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
