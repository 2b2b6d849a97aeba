// The bytes the page carries as text in a quoted string of its first
// script: every 13 bits, the lowest first, as two characters of 91 (the
// value's remainder by 91, then its quotient), the printable ASCII
// characters, the blank among them, but the quote, the backslash, "<" and
// "@", so that the text needs no escape, cannot end its script element and
// reads as no mail address. 16 characters for 13 bytes:
// a fifth fewer than base64's. Read back by the loop below once the page is
// painted (about two milliseconds of a cold script for the page's text, off
// the path to the first view).
'use strict';

function FromText(Text, Count) {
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
