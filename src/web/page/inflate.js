// Inflates what the page carries deflated: raw DEFLATE data (the format of
// zlib's deflateRaw) in the bytes Packed, into Size bytes, at once. The
// browser's own decompression stream does the same many times faster; this
// is for a browser that has none for raw DEFLATE, and is kept small rather
// than fast: its codes are decoded a bit at a time. Input is trusted (the
// page's own); a stream that is cut short or holds a code that decodes to
// nothing ends early, leaving the rest of the output zero.
'use strict';

function Inflate(Packed, Size) {
  const Output = new Uint8Array(Size);
  // At counts the bytes taken; past the last only zeros are read.
  let At = 0, Written = 0, Held = 0, HeldCount = 0;
  const Bits = Count => {
    while (HeldCount < Count) {
      Held |= (At < Packed.length ? Packed[At] : 0) << HeldCount;
      ++At;
      HeldCount += 8;
    }
    const Value = Held & ((1 << Count) - 1);
    Held >>>= Count;
    HeldCount -= Count;
    return Value;
  };
  // A canonical Huffman code from its code lengths: how many codes of each
  // length, and the symbols in the codes' order.
  const Code = Lengths => {
    const Counts = new Uint16Array(16), Offsets = new Uint16Array(16), Symbols = new Uint16Array(Lengths.length);
    for (const Length of Lengths) ++Counts[Length];
    Counts[0] = 0;
    for (let Length = 1; Length < 16; ++Length) Offsets[Length] = Offsets[Length - 1] + Counts[Length - 1];
    Lengths.forEach((Length, Symbol) => { if (Length) Symbols[Offsets[Length]++] = Symbol; });
    return [Counts, Symbols];
  };
  // The next symbol, its code's first bit the highest; -1 where none leads.
  const Decode = ([Counts, Symbols]) => {
    for (let Length = 1, Value = 0, First = 0, Index = 0; Length < 16; ++Length, Value <<= 1) {
      Value |= Bits(1);
      if (Value - Counts[Length] < First) return Symbols[Index + Value - First];
      Index += Counts[Length];
      First = (First + Counts[Length]) << 1;
    }
    return -1;
  };
  // Lengths 3 to 258 and distances 1 to 32768: a base and its extra bits.
  const Bases = (Count, Start, Extra) => {
    const Base = [], Bit = [];
    for (let Index = 0, Value = Start; Index < Count; Value += 1 << Bit[Index++]) {
      Bit.push(Extra(Index));
      Base.push(Value);
    }
    return [Base, Bit];
  };
  const [LengthBase, LengthBits] = Bases(29, 3, Index => (Index < 8 || Index === 28 ? 0 : (Index >> 2) - 1));
  LengthBase[28] = 258;
  const [DistanceBase, DistanceBits] = Bases(30, 1, Index => (Index < 4 ? 0 : (Index >> 1) - 1));

  for (let Last = 0; !Last && Written < Size && At <= Packed.length;) {
    Last = Bits(1);
    const Type = Bits(2);
    if (Type === 0) {
      Bits(HeldCount & 7); // to the next whole byte of the stream
      const Length = Bits(16);
      Bits(16);
      for (let Index = 0; Index < Length; ++Index) Output[Written++] = Bits(8);
      continue;
    }
    let Literals, Distances;
    if (Type === 1) {
      Literals = Code(Array.from({ length: 288 }, (_, Symbol) => (Symbol < 144 ? 8 : Symbol < 256 ? 9 : Symbol < 280 ? 7 : 8)));
      Distances = Code(Array(30).fill(5));
    } else {
      const LiteralCount = Bits(5) + 257, DistanceCount = Bits(5) + 1, LengthCount = Bits(4) + 4;
      const LengthLengths = Array(19).fill(0);
      for (let Index = 0; Index < LengthCount; ++Index) LengthLengths[[16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15][Index]] = Bits(3);
      const LengthCode = Code(LengthLengths);
      const All = [];
      while (All.length < LiteralCount + DistanceCount) {
        const Symbol = Decode(LengthCode);
        if (Symbol < 0) break;
        if (Symbol < 16) All.push(Symbol);
        else if (Symbol === 16) All.push(...Array(3 + Bits(2)).fill(All[All.length - 1] ?? 0));
        else All.push(...Array(Symbol === 17 ? 3 + Bits(3) : 11 + Bits(7)).fill(0));
      }
      Literals = Code(All.slice(0, LiteralCount));
      Distances = Code(All.slice(LiteralCount, LiteralCount + DistanceCount));
    }
    for (;;) {
      const Symbol = Decode(Literals);
      if (Symbol < 0 || Symbol > 285 || Symbol === 256 || At > Packed.length + 4) break;
      if (Symbol < 256) {
        Output[Written++] = Symbol;
        continue;
      }
      const Length = LengthBase[Symbol - 257] + Bits(LengthBits[Symbol - 257]);
      const Distance = Decode(Distances);
      if (Distance < 0 || Distance > 29) break;
      const Back = DistanceBase[Distance] + Bits(DistanceBits[Distance]);
      for (let Index = 0; Index < Length; ++Index, ++Written) Output[Written] = Output[Written - Back];
    }
  }
  return Output;
}
