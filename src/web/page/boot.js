// The page's first script. The markup holds the page's first view in
// English, all but the rows of the block table, which this script adds; in
// English the page is usable as soon as it is painted: a file chosen or
// dropped before the page's script runs is held by the chooser, and taken
// when it runs. Everything else travels deflated in this script, as text
// (QuarzsetPacked, read back by FromText: QuarzsetSizes[2] bytes of DEFLATE,
// which inflate to the core's module, QuarzsetSizes[0] bytes, then the
// page's script, QuarzsetSizes[1] bytes of UTF-8), and is unpacked once the
// first frame is painted, in the time the user takes to choose a file. A page
// in another language is kept hidden and unpacked at once instead, and shown
// by the page's script, in its own language, before it is first painted.
// The browser's own decompression stream inflates, fed from memory; a
// browser without one for raw DEFLATE gets the inflater in this script
// instead, slower. The page's script is then put in the page as an element
// of its own, which runs as it is added: the page's policy allows it, as it
// allows this one, by the hash of its text.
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
function Unpack() {
  Unpacked(QuarzsetPacked, QuarzsetSizes[0] + QuarzsetSizes[1]).then(All => {
    window.QuarzsetModule = All.subarray(0, QuarzsetSizes[0]);
    const Script = document.createElement('script');
    Script.textContent = new TextDecoder().decode(All.subarray(QuarzsetSizes[0]));
    document.body.append(Script);
  });
}

// The language: the browser's first that the page has, else English. (A
// choice made here before is the page's script's to read: opening the
// storage takes milliseconds.)
const BrowserLanguage = () => {
  for (const Tag of navigator.languages ?? [navigator.language]) {
    const Primary = String(Tag).toLowerCase().split('-')[0];
    if (Languages.includes(Primary)) return Primary;
  }
  return Languages[0];
};
const QuarzsetLanguage = BrowserLanguage();
// What the page's script takes from this one.
const StepNames = ['10 MHz', '1 MHz', '100 kHz', '10 kHz', '1 kHz', '100 Hz', '10 Hz', '1 Hz'];
Object.assign(window, { StepNames, QuarzsetLanguage });

// A file dropped before the page's script runs is the chooser's; the
// browser never opens it instead.
const Chooser = document.getElementById('image');
addEventListener('dragover', Drag => Drag.preventDefault());
addEventListener('drop', Drop => {
  Drop.preventDefault();
  if (Drop.dataTransfer.files.length > 0) Chooser.files = Drop.dataTransfer.files;
});

if (QuarzsetLanguage === Languages[0]) {
  // The block table's rows, as the page's script shows them before a file is chosen.
  document.querySelector('#blocks tbody').innerHTML = [T('Frame'), ...StepNames, T('Frame')]
    .map(Name => `<tr><th scope=row>${Name}<td class=hex>—<td class=hex>—`).join('');
  window.QuarzsetUsableAt = performance.now();
  requestAnimationFrame(() => setTimeout(Unpack)); // a task after the first frame
} else {
  document.body.hidden = true;
  Unpack();
}
