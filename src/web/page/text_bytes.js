// The bytes the page carries as text in a quoted string of its first
// script: every 13 bits, the lowest first, as two characters of 91 (the
// value's remainder by 91, then its quotient), the printable ASCII
// characters, the blank among them, but the quote, the backslash, "<" and
// "@", so that the text needs no escape, cannot end its script element and
// reads as no mail address. 16 characters for 13 bytes:
// a fifth fewer than base64's. Read back by a WebAssembly module of its own
// (text_bytes.wat, here as base64), in well under a millisecond where this
// script's loop takes two at load; the loop is for a browser that runs no
// WebAssembly.
'use strict';

const TextBytesModule = 'AGFzbQEAAAABBgFgAn9/AAMCAQAFAwEAAgcTAgZtZW1vcnkCAAZkZWNvZGUAAAq3AQG0AQEFfwJAA0AgACABTw0BIAItAAAhBSACLQABIQYgAyAFQSBrIAVBJ0trIAVBPEtrIAVBwABLayAFQdwAS2tB2wAgBkEgayAGQSdLayAGQTxLayAGQcAAS2sgBkHcAEtrbGogBHRyIQMgAkECaiECIAAgAzoAACAAQQFqIQAgA0EIdiEDIARBBWohBCAEQQhPBEAgACADOgAAIABBAWohACADQQh2IQMgBEEIayEECwwACwALCw==';

function FromText(Text, Count) {
  try {
    const Binary = Uint8Array.fromBase64 ? Uint8Array.fromBase64(TextBytesModule)
      : Uint8Array.from(atob(TextBytesModule), Char => Char.charCodeAt(0));
    const Code = new WebAssembly.Instance(new WebAssembly.Module(Binary)).exports;
    // Its two pages hold the page's text and bytes; more only when they grow.
    const Pages = Math.ceil((Text.length + Count + 1) / 65536);
    if (Pages > 2) Code.memory.grow(Pages - 2);
    new TextEncoder().encodeInto(Text, new Uint8Array(Code.memory.buffer));
    Code.decode(Text.length, Text.length + Count);
    return new Uint8Array(Code.memory.buffer, Text.length, Count);
  } catch {
    // no WebAssembly here: the same in script
  }
  const Values = new Uint8Array(128);
  for (let Code = 0x20, Value = 0; Code < 0x7F; ++Code)
    if (Code !== 0x27 && Code !== 0x3C && Code !== 0x40 && Code !== 0x5C) Values[Code] = Value++;
  const Bytes = new Uint8Array(Count);
  for (let At = 0, Written = 0, Held = 0, Bits = 0; Written < Count; At += 2) {
    Held |= (Values[Text.charCodeAt(At)] + 91 * Values[Text.charCodeAt(At + 1)]) << Bits;
    for (Bits += 13; Bits >= 8 && Written < Count; Bits -= 8, Held >>>= 8) Bytes[Written++] = Held & 0xFF;
  }
  return Bytes;
}
