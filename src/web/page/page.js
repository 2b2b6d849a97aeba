// The page's browser layer: reads the chosen image, hands its size, its last
// 36 bytes and the typed fields to the core module, shows the core's answers
// in the chosen language, and offers the patched copy as a download. It
// computes nothing of its own: every word, range and block comes from the core.
'use strict';

const BlockSize = 36;
const StepNames = ['10 MHz', '1 MHz', '100 kHz', '10 kHz', '1 kHz', '100 Hz', '10 Hz', '1 Hz'];

const Page = {
  language: 'en',
  core: null,
  failed: false, // the core could not be loaded or a call into it trapped
  image: null, // {name, bytes} of the chosen file
  readError: null,
  inspect: null, // the core's answer for the image
  preview: null, // the core's answer for the fields
  touched: new Set(), // fields the user has typed in
};

const ById = Id => document.getElementById(Id);
const Say = Key => Messages[Page.language][Key];

// ---- The core module ---------------------------------------------------------

function DecodeBase64(Encoded) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(Encoded);
  const Binary = atob(Encoded);
  const Bytes = new Uint8Array(Binary.length);
  for (let Index = 0; Index < Binary.length; ++Index) Bytes[Index] = Binary.charCodeAt(Index);
  return Bytes;
}

// What the module asks of its host: only the return address that a failure
// report would name, which the page never shows.
const ModuleImports = { env: { emscripten_return_address: () => 0 } };

function Started(Instance) {
  const Core = Instance.exports;
  Core._initialize();
  Core.PageStart();
  return Core;
}

// The module is small enough to compile at once, which makes the page ready
// sooner; a browser that compiles it on the main thread only asynchronously
// gets that instead.
function LoadCore() {
  const Bytes = DecodeBase64(QuarzsetWasm);
  try {
    return Promise.resolve(Started(new WebAssembly.Instance(new WebAssembly.Module(Bytes), ModuleImports)));
  } catch (Problem) {
    if (!(Problem instanceof RangeError)) return Promise.reject(Problem);
    return WebAssembly.instantiate(Bytes, ModuleImports).then(Made => Started(Made.instance));
  }
}

const Encoder = new TextEncoder();
const Decoder = new TextDecoder();

// The image's size and last bytes into the core's buffer: [size, bytes given].
function HandImage(Core) {
  const Bytes = Page.image ? Page.image.bytes : new Uint8Array(0);
  const Count = Math.min(BlockSize, Bytes.length);
  new Uint8Array(Core.memory.buffer, Core.PageTail(), BlockSize).set(Bytes.subarray(Bytes.length - Count));
  return [Bytes.length, Count];
}

// A field's text into the core's buffer Index; its whole length in bytes.
function HandText(Core, Index, Value) {
  const Bytes = Encoder.encode(Value);
  const Capacity = Core.PageTextCapacity();
  new Uint8Array(Core.memory.buffer, Core.PageText(Index), Capacity).set(Bytes.subarray(0, Capacity));
  return Bytes.length;
}

// The core answers in the commands' JSON, where an extended value is a number
// of 21 digits: each number with a point or an exponent is kept as its exact
// text (a double would round it), a plain integer becomes a number.
const JsonToken = /"(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?/g;
function ParseExact(Text) {
  return JSON.parse(Text.replace(JsonToken, Token => (Token[0] !== '"' && /[.eE]/.test(Token) ? `"${Token}"` : Token)));
}

function Answer(Core, Length) {
  return ParseExact(Decoder.decode(new Uint8Array(Core.memory.buffer, Core.PageResultBytes(), Length)));
}

// One call into the core; a trap marks the page as failed.
function Ask(Question) {
  if (!Page.core || Page.failed) return null;
  try {
    return Question(Page.core);
  } catch (Failure) {
    Page.failed = true;
    console.error(Failure);
    return null;
  }
}

function Inspect() {
  Page.inspect = Page.image ? Ask(Core => Answer(Core, Core.PageInspect(...HandImage(Core)))) : null;
}

function Preview() {
  if (Mode() === 'crystal') {
    const Crystal = ById('crystal').value;
    Page.preview = Ask(Core => {
      const [Size, Count] = HandImage(Core);
      return Answer(Core, Core.PagePatchCrystal(Size, Count, HandText(Core, 0, Crystal)));
    });
  } else {
    const SetText = ById('set').value, Measured = ById('measured').value;
    Page.preview = Ask(Core => {
      const [Size, Count] = HandImage(Core);
      const Forced = ById('force').checked ? 1 : 0;
      return Answer(Core, Core.PagePatchCalibration(Size, Count, HandText(Core, 0, SetText), HandText(Core, 1, Measured), Forced));
    });
  }
}

// ---- What the answers mean -----------------------------------------------------

const Mode = () => (ById('mode-calibration').checked ? 'calibration' : 'crystal');

// A typed text as quoted in a message: at most 40 characters.
const Quoted = Value => (Value.length > 40 ? `${Value.slice(0, 39)}…` : Value);

function ImageProblem() {
  if (Page.readError !== null) return Say('readFailed')(Page.readError);
  const Facts = Page.inspect;
  if (!Facts) return null;
  switch (Facts.image_state) {
    case 'empty': return Say('emptyFile');
    case 'short': return Say('shortFile')(Say('bytes')(Facts.size));
    case 'unframed': return Say('unframed');
    default: return null;
  }
}

// Why the core refused the crystal of Answer a block.
function NoBlockReason(Answer) {
  if (Answer.refusal === 'crystal_not_positive') return Say('notPositive')(Answer.usable_min, Answer.usable_max);
  return Say('outsideUsable')(Answer.usable_min, Answer.usable_max);
}

// What the fields say: a problem per field, the calibration's note, the new
// block, and whether a confirmation is asked for.
function Assess() {
  const Result = { problems: {}, note: '', newBlock: null, confirm: false };
  const Answer = Page.preview;
  if (!Answer) return Result;
  const Shows = Field => Page.touched.has(Field) || Page.image !== null;
  const FieldProblem = (Field, State, Empty) => {
    if (State === 'empty' && Shows(Field)) Result.problems[Field] = Say(Empty);
    if (State === 'malformed') Result.problems[Field] = Say('notNumber')(Quoted(ById(Field).value.trim()));
  };
  const CrystalRefused = Answer.refusal === 'crystal_not_positive' || Answer.refusal === 'crystal_gives_no_block';
  if (Mode() === 'crystal') {
    FieldProblem('crystal', Answer.crystal_field, 'crystalEmpty');
    if (Answer.crystal_field === 'ok') {
      if (Answer.new_block) Result.newBlock = Answer.new_block;
      else if (CrystalRefused) Result.problems.crystal = NoBlockReason(Answer);
    }
    return Result;
  }
  FieldProblem('set', Answer.set_field, 'setEmpty');
  if (Answer.set_field === 'malformed') Result.problems.set = Say('setMalformed');
  FieldProblem('measured', Answer.measured_field, 'measuredEmpty');
  if (Answer.refusal === undefined || Answer.refusal === 'image_short' || Answer.refusal === 'image_unframed')
    return Result;
  if (Answer.refusal === 'calibration_failed') {
    if (Answer.increment === 0) Result.problems.set = Say('incrementZero');
    else Result.problems.measured = Say('calibrationFailed')(Answer.failure);
    return Result;
  }
  if (Answer.refusal === 'calibration_without_crystal') {
    Result.problems.measured = Say('calibrationNoCrystal');
    return Result;
  }
  if (CrystalRefused) {
    Result.problems.measured = Say('calibratedOut')(Answer.crystal, NoBlockReason(Answer));
    return Result;
  }
  Result.confirm = Answer.refusal === 'calibration_too_far' || Answer.forced;
  if (Answer.refusal === 'calibration_too_far') {
    Result.problems.measured = Say('calibrationTooFar')(Answer.crystal, Answer.deviation_ppm);
    return Result;
  }
  if (Answer.new_block) {
    Result.newBlock = Answer.new_block;
    Result.note = Say('calibrationResult')(Answer.crystal, Answer.deviation_ppm);
  }
  return Result;
}

// ---- Showing them --------------------------------------------------------------

function Cell(Row, Content, Tag = 'td') {
  const Made = document.createElement(Tag);
  if (Content !== undefined) Made.textContent = Content;
  Row.appendChild(Made);
  return Made;
}

function ShowFixedTexts() {
  document.documentElement.lang = Page.language;
  for (const Each of document.querySelectorAll('[data-text]')) Each.textContent = Say(Each.dataset.text);
  for (const Button of document.querySelectorAll('[data-language]'))
    Button.setAttribute('aria-pressed', String(Button.dataset.language === Page.language));
}

function ShowInspect() {
  const Facts = Page.inspect;
  ById('inspect').hidden = !Facts;
  if (!Facts) return;
  ById('fact-name').textContent = Page.image.name;
  ById('fact-size').textContent = Say('bytes')(Facts.size);
  ById('fact-offset').textContent = Facts.offset === null ? '—' : `${Facts.offset} (0x${Facts.offset.toString(16).toUpperCase()})`;
  const Frame = Facts.frame_bytes === null ? null : Facts.frame_bytes.match(/../g);
  ById('fact-frame').textContent = Frame === null ? '—'
    : `${Frame[0]} ${Frame[1]} … ${Frame[2]} ${Frame[3]} (${Say(Facts.framed ? 'frameCarried' : 'frameMissing')})`;
  ById('fact-arithmetic').textContent = Say(Facts.arithmetic);

  const Body = ById('words').tBodies[0];
  Body.replaceChildren();
  ById('words-region').hidden = !Facts.words;
  const MadeFor = ById('made-for');
  MadeFor.textContent = '';
  if (!Facts.words) return;
  Facts.words.forEach((Word, Step) => {
    const Row = document.createElement('tr');
    if (Word.outside) Row.className = 'outside';
    Cell(Row, StepNames[Step], 'th').scope = 'row';
    Cell(Row, String(Word.word));
    Cell(Row, Word.hex);
    Cell(Row, Word.crystal_min ?? '—').dataset.x80 = Word.crystal_min_x80 ?? '';
    Cell(Row, Word.crystal_max ?? '—').dataset.x80 = Word.crystal_max_x80 ?? '';
    Cell(Row, Word.output_hz ?? '—');
    Cell(Row, Word.error_ppm ?? '—');
    Body.appendChild(Row);
  });
  if (Facts.crystal_min !== null) {
    MadeFor.textContent = Say('madeFor')(Facts.crystal_min, Facts.crystal_max, Facts.output_crystal);
  } else if (Facts.agreed_min === null) {
    MadeFor.textContent = Say('noCrystal');
  } else {
    const Outside = Facts.words.map((Word, Step) => (Word.outside ? StepNames[Step] : null)).filter(Name => Name);
    MadeFor.textContent = `${Say('noCrystal')} ${Say('outsideAgreed')(Facts.agreed_min, Facts.agreed_max, Outside.join(', '), Facts.output_crystal)}`;
  }
}

// Bytes 1-2, each word's four, 35-36, with the steps' names.
function BlockParts() {
  return [[Say('framePart'), 0, 2], ...StepNames.map((Name, Step) => [Name, 2 + 4 * Step, 4]), [Say('framePart'), 34, 2]];
}

function ShowBlocks(NewBlock) {
  const Old = Page.inspect && Page.inspect.block ? Page.inspect.block.match(/../g) : null;
  const New = NewBlock ? NewBlock.match(/../g) : null;
  const Body = ById('blocks').tBodies[0];
  Body.replaceChildren();
  let Changed = 0;
  for (const [Name, First, Count] of BlockParts()) {
    const Row = document.createElement('tr');
    Cell(Row, Name, 'th').scope = 'row';
    for (const [Bytes, Other] of [[Old, New], [New, Old]]) {
      const Place = Cell(Row);
      Place.className = 'hex';
      if (!Bytes) {
        Place.textContent = '—';
        continue;
      }
      for (let Index = First; Index < First + Count; ++Index) {
        const IsChanged = Other !== null && Other[Index] !== Bytes[Index];
        const Byte = document.createElement(IsChanged ? 'mark' : 'span');
        Byte.textContent = Bytes[Index];
        Place.appendChild(Byte);
        if (IsChanged && Bytes === New) ++Changed;
      }
    }
    Body.appendChild(Row);
  }
  ById('changed-count').textContent = Old && New ? Say('changedCount')(Changed) : '';
}

function Show() {
  ShowFixedTexts();
  ById('crystal-fields').hidden = Mode() !== 'crystal';
  ById('calibration-fields').hidden = Mode() !== 'calibration';
  ShowInspect();

  const Assessed = Assess();
  const ImageAlert = Page.failed ? Say('internalError') : ImageProblem();
  ById('image-alert').textContent = ImageAlert ?? '';
  for (const Field of ['crystal', 'set', 'measured']) ById(`${Field}-alert`).textContent = Assessed.problems[Field] ?? '';
  ById('calibration-result').textContent = Assessed.note;
  ById('force-field').hidden = !Assessed.confirm;

  const Framed = Page.inspect !== null && Page.inspect.framed;
  const NewBlock = Framed ? Assessed.newBlock : null;
  ShowBlocks(Assessed.newBlock);

  // The first reason there is nothing to write, in the order of the page.
  const FieldReasons = ['crystal', 'set', 'measured'].map(Field => Assessed.problems[Field]).filter(Reason => Reason);
  const Blocked = ImageAlert ?? (Page.image === null ? Say('noImage') : FieldReasons[0] ?? null);
  const Download = ById('download');
  Download.disabled = NewBlock === null;
  ById('download-note').textContent = NewBlock !== null ? Say('downloadReady')(Page.image.name)
    : Blocked !== null ? Say('downloadBlocked')(Blocked) : '';
  Page.newBlock = NewBlock;
}

// ---- The user's actions --------------------------------------------------------

let Reading = 0; // the latest file being read; an older read's end is ignored

async function TakeFile(Chosen) {
  const Mine = ++Reading;
  let Bytes = null, Failure = null;
  try {
    Bytes = new Uint8Array(await Chosen.arrayBuffer());
    if (Bytes.length > 0xFFFFFFFF) throw new RangeError('larger than 4 GiB');
  } catch (Problem) {
    Failure = Problem.message || String(Problem);
  }
  if (Mine !== Reading) return;
  Page.image = Bytes ? { name: Chosen.name, bytes: Bytes } : null;
  Page.readError = Failure;
  await CoreReady;
  Inspect();
  Preview();
  Show();
  // How many files the page has shown, for anything waiting on one.
  document.documentElement.dataset.filesShown = String(Number(document.documentElement.dataset.filesShown ?? 0) + 1);
}

function Typed(Happening) {
  Page.touched.add(Happening.target.id);
  Preview();
  Show();
}

function SaveDownload() {
  if (!Page.newBlock || !Page.image) return;
  const Patched = new Uint8Array(Page.image.bytes);
  Patched.set(Page.newBlock.match(/../g).map(Byte => parseInt(Byte, 16)), Patched.length - BlockSize);
  const Link = document.createElement('a');
  Link.href = URL.createObjectURL(new Blob([Patched], { type: 'application/octet-stream' }));
  Link.download = Page.image.name;
  document.body.appendChild(Link);
  Link.click();
  Link.remove();
  setTimeout(() => URL.revokeObjectURL(Link.href), 60000);
}

function Wire() {
  const Input = ById('image');
  Input.addEventListener('change', () => { if (Input.files.length > 0) TakeFile(Input.files[0]); });
  // A file dropped anywhere on the page is taken; the browser never opens it instead.
  const Zone = ById('drop-zone');
  document.addEventListener('dragover', Drag => {
    Drag.preventDefault();
    Zone.classList.add('dragging');
  });
  document.addEventListener('dragleave', Drag => { if (Drag.relatedTarget === null) Zone.classList.remove('dragging'); });
  document.addEventListener('drop', Drop => {
    Drop.preventDefault();
    Zone.classList.remove('dragging');
    const Files = Drop.dataTransfer.files;
    if (Files.length === 0) return;
    Input.files = Files;
    TakeFile(Files[0]);
  });
  for (const Field of ['crystal', 'set', 'measured']) ById(Field).addEventListener('input', Typed);
  for (const Choice of document.querySelectorAll('input[name=mode]'))
    Choice.addEventListener('change', () => { Preview(); Show(); });
  ById('force').addEventListener('change', () => { Preview(); Show(); });
  for (const Button of document.querySelectorAll('[data-language]'))
    Button.addEventListener('click', () => { Page.language = Button.dataset.language; Show(); });
  ById('download').addEventListener('click', SaveDownload);
}

const CoreReady = LoadCore().then(
  Core => { Page.core = Core; },
  Failure => { Page.failed = true; console.error(Failure); });

Wire();
CoreReady.then(() => {
  Preview();
  Show();
  window.QuarzsetReadyAt = performance.now();
  document.documentElement.dataset.ready = Page.failed ? 'failed' : 'true';
});
