// Inflates what the page carries packed: raw DEFLATE data (the format of
// zlib's deflateRaw), 13 bits in each pair of characters of the text Packed
// (the low digit first, in base 91, of the digits below), into Size bytes,
// at once. The page's unpacker module does the same several times faster;
// this is for a browser that runs no WebAssembly, which still needs the
// page's script to be told so. Input is trusted (the page's own); a stream
// that is cut short or holds a code that decodes to nothing ends early,
// leaving the rest of the output zero.
'use strict';

// The value of each digit by its character code: '!' to '~' without ' \ <.
const PackedDigits = new Uint8Array(128);
for (let Code = 33, Value = 0; Code < 127; ++Code) if (Code !== 39 && Code !== 92 && Code !== 60) PackedDigits[Code] = Value++;

// A canonical Huffman code from its code lengths, as a table indexed by the
// next bits of the stream as they arrive (so the codes' bits reversed), as
// many bits as its longest code has; each entry holds the symbol and its
// length, 0 where no code leads.
function InflateCode(Lengths) {
  const Counts = new Uint16Array(16), Next = new Uint16Array(16);
  let Longest = 1;
  for (const Length of Lengths) {
    ++Counts[Length];
    if (Length > Longest) Longest = Length;
  }
  Counts[0] = 0;
  for (let Length = 1, Value = 0; Length < 16; ++Length) {
    Value = (Value + Counts[Length - 1]) << 1;
    Next[Length] = Value;
  }
  const Table = new Uint16Array(1 << Longest);
  for (let Symbol = 0; Symbol < Lengths.length; ++Symbol) {
    const Length = Lengths[Symbol];
    if (!Length) continue;
    const Canonical = Next[Length]++;
    let Reversed = 0;
    for (let Bit = 0; Bit < Length; ++Bit) Reversed |= ((Canonical >> Bit) & 1) << (Length - 1 - Bit);
    for (let Fill = Reversed; Fill < Table.length; Fill += 1 << Length) Table[Fill] = (Symbol << 4) | Length;
  }
  return Table;
}

// Lengths 3 to 258 and distances 1 to 32768: a base and its extra bits.
function InflateBases(Count, Start, Extra) {
  const Base = new Uint16Array(Count), Bits = new Uint8Array(Count);
  for (let Index = 0, Value = Start; Index < Count; ++Index) {
    Bits[Index] = Extra(Index);
    Base[Index] = Value;
    Value += 1 << Bits[Index];
  }
  return [Base, Bits];
}

function Inflate(Packed, Size) {
  const Output = new Uint8Array(Size);
  // The 13-bit units, then zeros: past the end only zeros are read.
  const Units = Packed.length >> 1;
  const Input = new Uint16Array(Units + 16);
  for (let Unit = 0; Unit < Units; ++Unit)
    Input[Unit] = PackedDigits[Packed.charCodeAt(2 * Unit)] + 91 * PackedDigits[Packed.charCodeAt(2 * Unit + 1)];
  let At = 0, Written = 0, Held = 0, HeldCount = 0;
  // The headers' fields; the symbols are read inline below.
  const Bits = Count => {
    while (HeldCount < Count) {
      Held |= (At < Units ? Input[At] : 0) << HeldCount;
      ++At;
      HeldCount += 13;
    }
    const Value = Held & ((1 << Count) - 1);
    Held >>>= Count;
    HeldCount -= Count;
    return Value;
  };
  const Decode = Table => {
    while (HeldCount < 15) {
      Held |= (At < Units ? Input[At] : 0) << HeldCount;
      ++At;
      HeldCount += 13;
    }
    const Entry = Table[Held & (Table.length - 1)];
    Held >>>= Entry & 15;
    HeldCount -= Entry & 15;
    return Entry ? Entry >> 4 : -1;
  };
  const [LengthBase, LengthBits] = InflateBases(29, 3, Index => (Index < 8 || Index === 28 ? 0 : (Index >> 2) - 1));
  LengthBase[28] = 258;
  const [DistanceBase, DistanceBits] = InflateBases(30, 1, Index => (Index < 4 ? 0 : (Index >> 1) - 1));
  const Order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  let Last = 0;
  while (!Last && Written < Size && At <= Units) {
    Last = Bits(1);
    const Type = Bits(2);
    if (Type === 0) {
      Bits((HeldCount - 13 * At) & 7); // to the next whole byte of the stream
      const Length = Bits(16);
      Bits(16);
      for (let Index = 0; Index < Length; ++Index) Output[Written++] = Bits(8);
      continue;
    }
    let Literals, Distances;
    if (Type === 1) {
      const Lengths = new Uint8Array(288);
      for (let Symbol = 0; Symbol < 288; ++Symbol) Lengths[Symbol] = Symbol < 144 ? 8 : Symbol < 256 ? 9 : Symbol < 280 ? 7 : 8;
      Literals = InflateCode(Lengths);
      Distances = InflateCode(new Uint8Array(30).fill(5));
    } else {
      const LiteralCount = Bits(5) + 257, DistanceCount = Bits(5) + 1, LengthCount = Bits(4) + 4;
      const LengthLengths = new Uint8Array(19);
      for (let Index = 0; Index < LengthCount; ++Index) LengthLengths[Order[Index]] = Bits(3);
      const LengthCode = InflateCode(LengthLengths);
      const All = new Uint8Array(LiteralCount + DistanceCount);
      for (let Filled = 0; Filled < All.length;) {
        const Symbol = Decode(LengthCode);
        if (Symbol < 0) break;
        if (Symbol < 16) {
          All[Filled++] = Symbol;
          continue;
        }
        const Repeated = Symbol === 16 ? (Filled ? All[Filled - 1] : 0) : 0;
        const Count = Symbol === 16 ? 3 + Bits(2) : Symbol === 17 ? 3 + Bits(3) : 11 + Bits(7);
        All.fill(Repeated, Filled, Filled + Count);
        Filled += Count;
      }
      Literals = InflateCode(All.subarray(0, LiteralCount));
      Distances = InflateCode(All.subarray(LiteralCount));
    }
    for (;;) {
      const Symbol = Decode(Literals);
      if (Symbol < 0 || Symbol > 285 || Symbol === 256 || At > Units + 4) break;
      if (Symbol < 256) {
        Output[Written++] = Symbol;
        continue;
      }
      const Length = LengthBase[Symbol - 257] + Bits(LengthBits[Symbol - 257]);
      const Distance = Decode(Distances);
      if (Distance < 0 || Distance > 29) break;
      const Back = DistanceBase[Distance] + Bits(DistanceBits[Distance]);
      if (Back >= Length) {
        Output.copyWithin(Written, Written - Back, Written - Back + Length);
        Written += Length;
      } else {
        for (let Index = 0; Index < Length; ++Index, ++Written) Output[Written] = Output[Written - Back];
      }
    }
  }
  return Output;
}
