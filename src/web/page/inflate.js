// Inflates the page's module: raw DEFLATE data (the format of zlib's
// deflateRaw) into Size bytes, at once, so that the module starts in the
// same task as the page's script rather than after a stream of the browser's.
// Input is trusted (the page's own module); a stream that is cut short or
// holds a code that decodes to nothing ends early, leaving the rest of the
// output zero, which the module's compile then refuses.
'use strict';

function Inflate(Input, Size) {
  const Output = new Uint8Array(Size);
  let At = 0, Written = 0, Held = 0, HeldCount = 0;
  const Bits = Count => {
    while (HeldCount < Count) {
      Held |= (At < Input.length ? Input[At] : 0) << HeldCount;
      ++At;
      HeldCount += 8;
    }
    const Value = Held & ((1 << Count) - 1);
    Held >>>= Count;
    HeldCount -= Count;
    return Value;
  };
  // A canonical Huffman code from its code lengths: a table of the codes of
  // at most Fast bits, indexed by the next Fast bits as they arrive (so the
  // code's bits reversed), each entry the symbol and its length; and for the
  // longer codes, how many codes of each length and the symbols in code order.
  const Fast = 9;
  const Code = Lengths => {
    const Counts = new Uint16Array(16), Next = new Uint16Array(16), Symbols = new Uint16Array(Lengths.length);
    const Table = new Uint16Array(1 << Fast);
    for (const Length of Lengths) ++Counts[Length];
    Counts[0] = 0;
    for (let Length = 1; Length < 16; ++Length) Next[Length] = Next[Length - 1] + Counts[Length - 1];
    const Position = Next.slice();
    let Value = 0;
    const First = new Uint16Array(16);
    for (let Length = 1; Length < 16; ++Length) {
      Value = (Value + Counts[Length - 1]) << 1;
      First[Length] = Value;
    }
    Lengths.forEach((Length, Symbol) => {
      if (!Length) return;
      const Index = Position[Length]++;
      Symbols[Index] = Symbol;
      if (Length > Fast) return;
      const Canonical = First[Length] + Index - Next[Length];
      let Reversed = 0;
      for (let Bit = 0; Bit < Length; ++Bit) Reversed |= ((Canonical >> Bit) & 1) << (Length - 1 - Bit);
      for (let Fill = Reversed; Fill < 1 << Fast; Fill += 1 << Length) Table[Fill] = (Symbol << 4) | Length;
    });
    return { counts: Counts, symbols: Symbols, table: Table };
  };
  const Decode = Huffman => {
    while (HeldCount < Fast) {
      Held |= (At < Input.length ? Input[At] : 0) << HeldCount;
      ++At;
      HeldCount += 8;
    }
    const Entry = Huffman.table[Held & ((1 << Fast) - 1)];
    if (Entry) {
      Held >>>= Entry & 15;
      HeldCount -= Entry & 15;
      return Entry >> 4;
    }
    let Value = 0, First = 0, Index = 0;
    for (let Length = 1; Length < 16; ++Length) {
      Value |= Bits(1);
      const Count = Huffman.counts[Length];
      if (Value - Count < First) return Huffman.symbols[Index + Value - First];
      Index += Count;
      First = (First + Count) << 1;
      Value <<= 1;
    }
    return 256; // no such code: the end of the block
  };
  // Lengths 3 to 258 and distances 1 to 32768: a base and its extra bits.
  const Bases = (Count, Start, Extra) => {
    const Base = [], Bit = [];
    for (let Index = 0, Value = Start; Index < Count; ++Index) {
      Bit.push(Extra(Index));
      Base.push(Value);
      Value += 1 << Bit[Index];
    }
    return [Base, Bit];
  };
  const [LengthBase, LengthBits] = Bases(29, 3, Index => (Index < 8 || Index === 28 ? 0 : (Index >> 2) - 1));
  LengthBase[28] = 258;
  const [DistanceBase, DistanceBits] = Bases(30, 1, Index => (Index < 4 ? 0 : (Index >> 1) - 1));
  const Order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  let Last = 0;
  while (!Last && Written < Size && At <= Input.length) {
    Last = Bits(1);
    const Type = Bits(2);
    if (Type === 0) {
      Held >>>= HeldCount & 7; // to the next whole byte
      HeldCount -= HeldCount & 7;
      const Length = Bits(16);
      Bits(16);
      for (let Index = 0; Index < Length; ++Index) Output[Written++] = Bits(8);
      continue;
    }
    let Literals, Distances;
    if (Type === 1) {
      Literals = Code(Array.from({ length: 288 }, (_, Symbol) => (Symbol < 144 ? 8 : Symbol < 256 ? 9 : Symbol < 280 ? 7 : 8)));
      Distances = Code(new Array(30).fill(5));
    } else {
      const LiteralCount = Bits(5) + 257, DistanceCount = Bits(5) + 1, LengthCount = Bits(4) + 4;
      const LengthLengths = new Array(19).fill(0);
      for (let Index = 0; Index < LengthCount; ++Index) LengthLengths[Order[Index]] = Bits(3);
      const Lengths = Code(LengthLengths);
      const All = [];
      while (All.length < LiteralCount + DistanceCount) {
        const Symbol = Decode(Lengths);
        if (Symbol < 16) All.push(Symbol);
        else if (Symbol === 16) All.push(...new Array(3 + Bits(2)).fill(All[All.length - 1] ?? 0));
        else All.push(...new Array(Symbol === 17 ? 3 + Bits(3) : 11 + Bits(7)).fill(0));
      }
      Literals = Code(All.slice(0, LiteralCount));
      Distances = Code(All.slice(LiteralCount, LiteralCount + DistanceCount));
    }
    const Table = Literals.table;
    // Past the input's end only zeros are read: a stream cut short ends there.
    while (At <= Input.length + 4) {
      // The literals' short codes decoded here rather than by a call: most
      // symbols are these, and the page is not yet compiled when they run.
      if (HeldCount < Fast) {
        Held |= (At < Input.length ? Input[At] : 0) << HeldCount | (At + 1 < Input.length ? Input[At + 1] : 0) << (HeldCount + 8);
        At += 2;
        HeldCount += 16;
      }
      const Entry = Table[Held & ((1 << Fast) - 1)];
      let Symbol;
      if (Entry) {
        Held >>>= Entry & 15;
        HeldCount -= Entry & 15;
        Symbol = Entry >> 4;
      } else {
        Symbol = Decode(Literals);
      }
      if (Symbol < 256) {
        Output[Written++] = Symbol;
        continue;
      }
      if (Symbol === 256) break;
      const Length = LengthBase[Symbol - 257] + Bits(LengthBits[Symbol - 257]);
      const Distance = Decode(Distances);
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
