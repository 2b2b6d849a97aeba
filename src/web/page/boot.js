// The page's first script. The core's module and the page's own script
// travel deflated together in it, as text (QuarzsetPacked, read back by
// FromText: QuarzsetSizes[2] bytes of DEFLATE, which inflate to the module's
// QuarzsetSizes[0] bytes, then the script's QuarzsetSizes[1] bytes of UTF-8).
// The browser's own decompression stream inflates them, fed from memory, so
// that all of it runs before the page is first painted; a browser without
// one for raw DEFLATE gets them from the inflater in this script instead,
// slower. The page's script is then put in the page as an element of its
// own, which runs as it is added: the page's policy allows it, as it allows
// this one, by the hash of its text.
async function Unpacked(Packed, Size) {
  const Bytes = FromText(Packed, QuarzsetSizes[2]);
  try {
    const Reader = new ReadableStream({ start(Stream) { Stream.enqueue(Bytes); Stream.close(); } })
      .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const Output = new Uint8Array(Size);
    for (let At = 0; ;) {
      const { done: Done, value: Part } = await Reader.read();
      if (Done) return Output;
      if (Part.length > Size - At) break; // more than the page carries: not its own
      Output.set(Part, At);
      At += Part.length;
    }
  } catch {
    // the inflater below does the same
  }
  return Inflate(Bytes, Size);
}
let QuarzsetModule = null;
Unpacked(QuarzsetPacked, QuarzsetSizes[0] + QuarzsetSizes[1]).then(All => {
  QuarzsetModule = All.subarray(0, QuarzsetSizes[0]);
  const Script = document.createElement('script');
  Script.textContent = new TextDecoder().decode(All.subarray(QuarzsetSizes[0]));
  document.body.append(Script);
});
