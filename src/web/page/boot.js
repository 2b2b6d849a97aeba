// The page's first script. The core's module and the page's own script
// travel packed in it (QuarzsetPacked: the module's QuarzsetSizes[0] bytes,
// then the script's QuarzsetSizes[1] bytes of UTF-8). The page's unpacker,
// a small module of its own (QuarzsetUnpacker, as base64), unpacks both at
// once; a browser that runs no WebAssembly gets them from the inflater in
// this script instead, slower, and then the page's script tells it so. The
// page's script is put in the page as an element of its own, which runs as
// it is added: the page's policy allows it, as it allows this one, by the
// hash of its text.
function Unpacked(Packed, Size) {
  if (typeof WebAssembly === 'object') {
    try {
      const Code = Uint8Array.fromBase64 ? Uint8Array.fromBase64(QuarzsetUnpacker)
        : Uint8Array.from(atob(QuarzsetUnpacker), Char => Char.charCodeAt(0));
      const Unpacker = new WebAssembly.Instance(new WebAssembly.Module(Code)).exports;
      new TextEncoder().encodeInto(Packed, new Uint8Array(Unpacker.memory.buffer, Unpacker.UnpackText(), Packed.length));
      const At = Unpacker.Unpack(Packed.length, Size);
      if (At) return new Uint8Array(Unpacker.memory.buffer, At, Size);
    } catch {
      // the inflater below does the same
    }
  }
  return Inflate(Packed, Size);
}
const QuarzsetUnpacked = Unpacked(QuarzsetPacked, QuarzsetSizes[0] + QuarzsetSizes[1]);
const QuarzsetModule = QuarzsetUnpacked.subarray(0, QuarzsetSizes[0]);
{
  const Script = document.createElement('script');
  Script.textContent = new TextDecoder().decode(QuarzsetUnpacked.subarray(QuarzsetSizes[0]));
  document.body.append(Script);
}
