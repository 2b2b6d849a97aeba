// The page's browser layer: reads the chosen image, hands its size, its last
// 36 bytes and the typed fields to the core module, shows the core's answers
// in the chosen language, and offers the patched copy as a download. It
// computes nothing of its own: every word, range and block comes from the core.
'use strict';

const BlockSize = 36;
const WordColumns = [T('Word'), T('Hex'), T('Crystal from (Hz)'), T('Crystal to (Hz)'), T('Output (Hz)'), T('Error (ppm)')];
// StepNames and the browser's language, QuarzsetLanguage, are the first script's.

// The fields in the order of the page: the crystal, each measurement's set
// and measured frequency and its own resolution (the first pair's ids are
// "set", "measured" and "res", a pair added later's "set-N" ...), the
// counter's resolution for all and its timebase.
const Kinds = ['set', 'measured', 'res'];
const Fields = () => ['crystal', ...Page.pairs.flatMap(Suffix => Kinds.map(Kind => Kind + Suffix)), 'resolution', 'timebase'];
const SettleDelay = 900; // ms without typing after which a field's problem is said

const Page = {
  language: 'en',
  core: null,
  noWebAssembly: typeof WebAssembly !== 'object',
  failed: false, // the core could not be loaded or a call into it trapped
  // The file the chooser names: {file, name, size, tail}; tail is null while
  // the last bytes are being read. Only the size and the tail are ever held.
  image: null,
  readError: false, // the named file could not be read
  inspect: null, // the core's answer for the image
  preview: null, // the core's answer for the fields
  tried: new Set(), // fields the user has typed in
  settled: new Set(), // fields whose problem is said: typing paused or the field left
  timers: {},
  pairs: [''], // the id suffix of each measurement's fields, in order
  pairsMade: 1, // pairs ever made, for the next one's ids
  limits: null, // the core's limits the texts state
};

const ById = Id => document.getElementById(Id);
const Name = '\u0001'; // stands for a file name in a text, which shows it isolated

// The texts: each named here by its English text in T(text), TC(context,
// text) or TN(one, several), which the page's build replaces by the entry's
// number in Messages, made from the message catalog (po/). Say
// gives an entry in the language in use, the form for the count {n} where a
// number is counted, each {name} filled from Values.
const LanguageIndex = () => Math.max(0, Languages.indexOf(Page.language));
function Say(Entry, Values = {}) {
  const Language = LanguageIndex();
  const Forms = Messages[Language][Entry];
  const Text = Array.isArray(Forms) ? Forms[Plurals[Language](Values.n)] ?? Forms[Forms.length - 1] : Forms;
  return Text.replace(/\{(\w+)\}/g, (Whole, Key) => Values[Key] ?? Whole);
}
// A clause the commands say after "quarzset: " as a sentence of the page:
// its first letter capital, a full stop where it ends without a mark.
const Sentence = Text => `${Text[0].toUpperCase()}${Text.slice(1)}${/[.?!]$/.test(Text) ? '' : '.'}`;
const Bytes = Count => Say(TN('{n} byte', '{n} bytes'), { n: Count });

// ---- The core module ---------------------------------------------------------

// What the module asks of its host: only the return address that a failure
// report would name, which the page never shows.
const ModuleImports = { env: { emscripten_return_address: () => 0 } };

function Started(Instance) {
  const Core = Instance.exports;
  Core._initialize();
  Core.PageStart();
  const [readings, setLow, setHigh, ppm, imageSize, power, timebase] = [0, 1, 2, 3, 4, 5, 6].map(Index => Core.PageLimit(Index) >>> 0);
  Page.limits = { readings, setLow, setHigh, ppm, imageSize, power, timebase };
  return Core;
}

// The module's bytes, inflated by the page's first script. It is small
// enough to compile at once, which makes the page ready sooner; a browser
// that compiles it on the main thread only asynchronously gets that instead.
async function LoadCore() {
  const Bytes = QuarzsetModule;
  try {
    return Started(new WebAssembly.Instance(new WebAssembly.Module(Bytes), ModuleImports));
  } catch (Problem) {
    if (!(Problem instanceof RangeError)) throw Problem;
    return Started((await WebAssembly.instantiate(Bytes, ModuleImports)).instance);
  }
}

const Encoder = new TextEncoder();
const Decoder = new TextDecoder();

// The image's size and last bytes into the core's buffer: [size, bytes
// given]; an Intel HEX file's image is the one the module scanned last.
function HandImage(Core) {
  const Tail = Page.image && Page.image.tail ? Page.image.tail : new Uint8Array(0);
  new Uint8Array(Core.memory.buffer, Core.PageTail(), BlockSize).set(Tail);
  return [Page.image && Page.image.tail ? Page.image.size : 0, Page.image?.hex ? BlockSize + 1 : Tail.length];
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
  Page.inspect = Page.image?.tail && Page.image.hexLine === undefined ? Ask(Core => Answer(Core, Core.PageInspect(...HandImage(Core)))) : null;
}

// The fields typed, in the address's fragment, so that a result can be
// bookmarked or shared (never the image): #crystal=HZ, or
// #set=HZ&measured=HZ (a pair for each measurement)&resolution=HZ.
function KeepInAddress() {
  const Kept = new URLSearchParams();
  if (Mode() === 'crystal') Kept.append('crystal', ById('crystal').value);
  else {
    // A reading's own resolution is kept for every reading once one has it,
    // so that each stays with its reading; the timebase once given.
    const Own = Page.pairs.some(Suffix => ById(`res${Suffix}`).value);
    for (const Suffix of Page.pairs) for (const Kind of Own ? Kinds : ['set', 'measured']) Kept.append(Kind, ById(`${Kind}${Suffix}`).value);
    Kept.append('resolution', ById('resolution').value);
    if (ById('timebase').value) Kept.append('timebase', ById('timebase').value);
  }
  history.replaceState(null, '', [...Kept.values()].some(Value => Value) ? `#${Kept}` : location.pathname);
}

// The fields from the fragment, as though typed and left.
function TakeAddress() {
  const Kept = new URLSearchParams(location.hash.slice(1));
  const Sets = Kept.getAll('set'), Measured = Kept.getAll('measured'), Own = Kept.getAll('res');
  ById('crystal').value = Kept.get('crystal') ?? '';
  if (Sets.length > 0) ById('mode-calibration').checked = true;
  Sets.slice(0, Page.limits.readings).forEach((Set, At) => {
    if (At > 0) AddPair();
    ById(`set${Page.pairs[At]}`).value = Set;
    ById(`measured${Page.pairs[At]}`).value = Measured[At] ?? '';
    ById(`res${Page.pairs[At]}`).value = Own[At] ?? '';
  });
  for (const Kind of ['resolution', 'timebase']) ById(Kind).value = Kept.get(Kind) ?? '';
  for (const Field of Fields().filter(Field => ById(Field).value)) {
    Page.tried.add(Field);
    Page.settled.add(Field);
  }
  Preview();
}

function Preview() {
  KeepInAddress();
  if (Mode() === 'crystal') {
    const Crystal = ById('crystal').value;
    Page.preview = Ask(Core => {
      const [Size, Count] = HandImage(Core);
      return Answer(Core, Core.PagePatchCrystal(Size, Count, HandText(Core, 0, Crystal), ById('force').checked ? 1 : 0));
    });
  } else {
    // One measurement a line: no field can hold a line break.
    const Joined = Kind => Page.pairs.map(Suffix => ById(`${Kind}${Suffix}`).value).join('\n');
    const Texts = [Joined('set'), Joined('measured'), ById('resolution').value, Joined('res'), ById('timebase').value];
    Page.preview = Ask(Core => {
      const [Size, Count] = HandImage(Core);
      return Answer(Core, Core.PagePatchCalibration(Size, Count, ...Texts.map((Text, At) => HandText(Core, At, Text)),
                                                    ById('force').checked ? 1 : 0));
    });
  }
}

// ---- What the answers mean -----------------------------------------------------

const Mode = () => (ById('mode-calibration').checked ? 'calibration' : 'crystal');

// What a field's hint says of the number meant ({kind, suggested,
// alternative} from the core's answer), in the words the commands use.
function HintSaid(Hint) {
  const Said = {
    decimal_comma: T('write the decimal point as a point, not a comma ({suggested})'),
    separators: T('write the digits without separators ({suggested})'),
    megahertz: T('looks like MHz: {suggested} Hz?'),
    kilohertz: T('looks like kHz: {suggested} Hz?'),
    unit: !Hint.suggested ? T('give plain hertz, without a unit') : Hint.alternative
      ? T('give plain hertz, without a unit ({suggested} or {alternative})') : T('give plain hertz, without a unit ({suggested})'),
  }[Hint.kind];
  return Said === undefined ? '' : Sentence(Say(Said, Hint));
}
// A field's hint in the core's answer: Owner's NAME_hint, NAME_suggestion
// and NAME_alternative; null for none.
const HintOf = (Owner, Field) => (Owner[`${Field}_hint`]
  ? { kind: Owner[`${Field}_hint`], suggested: Owner[`${Field}_suggestion`], alternative: Owner[`${Field}_alternative`] } : null);

// A typed text without the blanks around it, at most 40 characters.
const Trimmed = Value => {
  const Text = Value.replace(/^[ \t]+|[ \t]+$/g, '');
  return Text.length > 40 ? `${Text.slice(0, 39)}…` : Text;
};
// A typed text as quoted in a message (Message, with {text} and the core's
// limits), any character that cannot be seen named after it, and its hint.
function Quoted(Value, Hint = null, Message = T('“{text}” is not a number.')) {
  const Text = Value.replace(/^[ \t]+|[ \t]+$/g, '');
  const Unseen = [...new Set(Text.match(/[^\x21-\x7E ]/gu) ?? [])].map(Char => {
    const Code = `U+${Char.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
    return Char === '\u00A0' ? Say(T('a no-break space ({code})'), { code: Code }) : Code;
  });
  const Said = [Say(Message, { ...Page.limits, text: Trimmed(Value) })];
  if (Hint) Said.push(HintSaid(Hint));
  if (Unseen.length > 0) Said.push(Say(T('It holds {list}, which is not a blank here.'), { list: Unseen.join(', ') }));
  return Said.join(' ');
}

function ImageProblem() {
  if (Page.readError) return Say(T('The file could not be read: it may have been moved, changed or removed since it was chosen. Choose it again.'));
  // An Intel HEX file's fault: at its line, or (a gap, too few bytes) in no line.
  if (Page.image?.hexLine !== undefined)
    return Say(Page.image.hexLine ? T('The file is Intel HEX, but line {line} of it cannot be read or patched safely: the quarzset command names the reason.')
      : T('The file is Intel HEX, but its records do not give the whole block: the quarzset command names the reason.'), { line: Page.image.hexLine });
  const Facts = Page.inspect;
  if (!Facts) return null;
  switch (Facts.image_state) {
    case 'empty': return Say(T('The file is empty: it holds no tuning block.'));
    case 'short': return Say(T('The file holds only {size}, fewer than the 36 bytes of a tuning block.'), { size: Bytes(Facts.size) });
    case 'unframed': return Say(T('The last 36 bytes do not carry the frame 00 FF … FF 00: the image has another layout and cannot be patched.'));
    case 'too_large':
      return Say(T("The file is larger than {size} GiB, more than the generator's firmware images can be."),
                 { size: (Page.limits.imageSize + 1) / 2 ** 30 });
    default: return null;
  }
}

// An error as the page words it: {below: "0.001"} is below 0.001 ppm.
const Ppm = Shown => (Shown?.below ? Say(T('below {least}'), { least: Shown.below }) : Shown);
// A figure in a sentence: its readable text, or its exact value once asked for.
const Figure = (Readable, Exact) => (ById('exact').checked && Exact !== null && Exact !== undefined ? Exact : Ppm(Readable));

// Why the core refused Crystal (as typed, or as a calibration found it) a
// block, and the crystals a generator can use, as the commands say it; a
// crystal that looks typed in megahertz is said so after it.
function NoBlockReason(Answer, Crystal) {
  const Refused = Answer.refusal === 'crystal_not_positive' ? T('the crystal {crystal} Hz is not positive')
    : Answer.failure ? T('the crystal {crystal} Hz gives no valid block')
      : T('the crystal {crystal} Hz gives a block with a word of 0, which puts out nothing at that step');
  const Usable = ById('exact').checked
    ? Say(T('usable crystals are from {low} to {high} Hz'), { low: Answer.usable_min, high: Answer.usable_max })
    : Say(T('usable crystals are from about {low} to {high}'), { low: Answer.shown.usable_min, high: Answer.shown.usable_max });
  // The arithmetic's reason for a failing step, as the commands name it.
  const Reason = { 200: T('division by zero'), 205: T('overflow'), 206: T('underflow'), 207: T('a word does not fit 32 bits') }[Answer.failure];
  const Why = Reason === undefined ? '' : ` ${Say(T('({reason}, code {code})'), { reason: Say(Reason), code: Answer.failure })}`;
  const Said = Sentence(`${Say(Refused, { crystal: Crystal })}${Why}; ${Usable}`);
  const Hint = HintOf(Answer, 'crystal');
  return Hint?.kind === 'megahertz' ? `${Said} ${HintSaid(Hint)}` : Said;
}

// What the fields say: a problem per field, the calibration's note, the new
// block, and whether a confirmation is asked for.
function Assess() {
  const Result = { problems: {}, note: '', newBlock: null, confirm: false };
  const Answer = Page.preview;
  if (!Answer) return Result;
  const FieldProblem = (Field, State, Empty, Hint = null) => {
    if (State === 'empty') Result.problems[Field] = Say(Empty);
    if (State === 'malformed') Result.problems[Field] = Quoted(ById(Field).value, Hint);
  };
  const Shown = Answer.shown ?? {};
  const CrystalRefused = Answer.refusal === 'crystal_not_positive' || Answer.refusal === 'crystal_gives_no_block';
  if (Mode() === 'crystal') {
    FieldProblem('crystal', Answer.crystal_field, T('Type the crystal frequency in hertz.'), HintOf(Answer, 'crystal'));
    if (Answer.crystal_field !== 'ok') return Result;
    Result.confirm = Answer.power_of_ten !== null;
    if (Answer.refusal === 'crystal_power_of_ten')
      Result.problems.crystal = Say(T("The crystal {crystal} Hz is about {factor} times the image's crystal {reference} Hz: a zero too many or too few? Check it, or confirm below."),
        { crystal: Trimmed(ById('crystal').value), factor: { 1: '10', 2: '100', '-1': '1/10', '-2': '1/100' }[Answer.power_of_ten], reference: Figure(Shown.reference_crystal, Answer.reference_crystal) });
    else if (Answer.new_block) Result.newBlock = Answer.new_block;
    else if (CrystalRefused) Result.problems.crystal = NoBlockReason(Answer, Trimmed(ById('crystal').value));
    return Result;
  }
  const Resolution = T('“{text}” is not a resolution: give a number of hertz from 1e-{power} to 1e{power} (0.01, 1, 10).');
  const MeasuredOf = At => `measured${Page.pairs[At]}`;
  (Answer.pair_fields ?? []).forEach((Pair, At) => {
    const [Set, Measured, Own] = Kinds.map(Kind => Kind + Page.pairs[At]);
    FieldProblem(Set, Pair.set_field, T('Type the frequency the generator was set to.'));
    if (/^(malformed|out_of_range)$/.test(Pair.set_field))
      Result.problems[Set] = Say(T('The set frequency must be a whole number from {setLow} to {setHigh}.'), Page.limits);
    FieldProblem(Measured, Pair.measured_field, T('Type the frequency the counter measured.'), HintOf(Pair, 'measured'));
    if (Pair.measured_field === 'not_positive')
      Result.problems[Measured] = Quoted(ById(Measured).value, null, T('“{text}” is not a frequency above 0 Hz.'));
    if (Pair.resolution_field === 'no_last_digit')
      Result.problems[Measured] = Quoted(ById(Measured).value, null, T("“{text}” gives no resolution by its last digit: give the counter's."));
    else if (Pair.resolution_field !== 'ok' && ById(Own).value.trim())
      Result.problems[Own] = Quoted(ById(Own).value, HintOf(Pair, 'resolution'), Resolution);
    if (Pair.measured_field === 'misplaced')
      Result.problems[Measured] = `${Quoted(ById(Measured).value, null, T('“{text}” is far from its set frequency.'))} ${Pair.measured_hint === 'crosswise'
        ? Say(T('It fits the set frequency of measurement {n}: are the two given crosswise?'), { n: Pair.fits_reading }) : HintSaid(HintOf(Pair, 'measured'))}`;
  });
  if (Answer.resolution_field && Answer.resolution_field !== 'ok')
    Result.problems.resolution = Quoted(ById('resolution').value, HintOf(Answer, 'resolution'), Resolution);
  if (Answer.timebase_field && Answer.timebase_field !== 'ok')
    Result.problems.timebase = Quoted(ById('timebase').value, null, T('“{text}” is not a timebase accuracy: give a number of ppm from 0 to {timebase}.'));
  if (Answer.refusal === undefined || Answer.refusal === 'image_short' || Answer.refusal === 'image_unframed')
    return Result;
  if (Answer.refusal === 'calibration_failed') {
    if (Answer.increment === 0) Result.problems.set = Say(T("The words of the set frequency's digits are all 0 in this image: no crystal follows from them."));
    else Result.problems.measured = Say(T('No crystal can be computed from this measurement (arithmetic failure {code}).'), { code: Answer.failure });
    return Result;
  }
  if (Answer.refusal === 'calibration_without_crystal') {
    Result.problems.measured = Say(T('The block in this image was made for no crystal, so no crystal follows from a measurement: type the crystal instead.'));
    return Result;
  }
  if (CrystalRefused) {
    Result.problems.measured = NoBlockReason(Answer, Figure(Shown.crystal, Answer.crystal));
    return Result;
  }
  Result.confirm = /too_far|disagree/.test(Answer.refusal) || Answer.forced || Answer.disagreement_forced;
  const Fits = Shown.fits ?? [];
  if (Answer.refusal === 'readings_disagree') {
    const Named = Answer.disagreeing_reading - 1;
    const Alone = At => Figure(Fits[At].alone_hz, Answer.measurements[At].alone_hz);
    Result.problems[MeasuredOf(Named)] = Say(T('Measurement {n} disagrees with the others beyond their resolutions: alone it puts the crystal at {alone} Hz, the others at {others} Hz. Measure again, or confirm below.'),
      { n: Named + 1, alone: Alone(Named), others: Fits.map((Fit, At) => Alone(At)).filter((Each, At) => At !== Named).join(', ') });
    return Result;
  }
  if (Answer.refusal === 'calibration_too_far') {
    Result.problems.measured = Say(T("The measurement puts the crystal at {crystal} Hz, {deviation} ppm from the image's crystal: more than {limit} ppm, perhaps a mistyped value. Check it, or confirm below."),
      { crystal: Figure(Shown.crystal, Answer.crystal), deviation: Figure(Shown.deviation_ppm, Answer.deviation_ppm), limit: Page.limits.ppm });
    return Result;
  }
  if (Answer.new_block) {
    Result.newBlock = Answer.new_block;
    Result.note = [
      Say(T('Crystal found: {crystal} Hz, {deviation} ppm from the crystal the block was made for.'),
          { crystal: Figure(Shown.crystal, Answer.crystal), deviation: Figure(Shown.deviation_ppm, Answer.deviation_ppm) }),
      Say(T('The crystal is uncertain by {hz} Hz ({ppm} ppm).'),
          { hz: Figure(Shown.uncertainty_hz, Answer.uncertainty_hz), ppm: Figure(Shown.uncertainty_ppm, Answer.uncertainty_ppm) }),
      Answer.timebase_ppm === null ? Say(T("It covers the counter's resolution only.")) : Say(T('Of it, {resolution} Hz from the resolution and {timebase} Hz from the timebase ({ppm} ppm).'),
        { resolution: Figure(Shown.uncertainty_resolution_hz, Answer.uncertainty_resolution_hz), timebase: Figure(Shown.uncertainty_timebase_hz, Answer.uncertainty_timebase_hz), ppm: Trimmed(ById('timebase').value) }),
      ...Fits.map((Fit, At) => Say(T('Measurement {n}: alone {alone} Hz, {residual} Hz from the estimate, {units} times its uncertainty.'),
        { n: At + 1, alone: Figure(Fit.alone_hz, Answer.measurements[At].alone_hz), residual: Figure(Fit.residual_hz, Answer.measurements[At].residual_hz), units: Figure(Fit.residual_units, Answer.measurements[At].residual_units) })),
      ...(Answer.within_uncertainty ? [Say(T("The correction is smaller than the measurements' uncertainty: nothing worth changing."))] : []),
      ...(Answer.forced ? [Say(T('More than {limit} ppm: patched as confirmed.'), { limit: Page.limits.ppm })] : []),
      ...(Answer.disagreement_forced ? [Say(T('The measurements disagree: patched as confirmed.'))] : []),
    ].join(' ');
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

// A frequency's or an error's cell: its readable text, or its exact value
// once the user asks for exact values; the exact one is always in data-exact.
function ValueCell(Row, Readable, Exact) {
  const IsExact = ById('exact').checked;
  const Made = Cell(Row, Exact === null || Exact === undefined ? '—' : IsExact ? Exact : Ppm(Readable));
  Made.dataset.exact = Exact ?? '';
  return Made;
}

// Text into Element, the file name where the text holds Name in <bdi>, so
// that the name's own direction never turns the sentence around it.
function PutText(Element, Text, FileName = '') {
  const Parts = Text.split(Name);
  if (Parts.length === 1) {
    if (Element.textContent !== Text || Element.childElementCount > 0) Element.textContent = Text;
    return;
  }
  Element.replaceChildren(Parts[0]);
  for (const Rest of Parts.slice(1)) {
    const Isolated = document.createElement('bdi');
    Isolated.textContent = FileName;
    Element.append(Isolated, Rest);
  }
}

function ShowFixedTexts() {
  document.documentElement.lang = Page.language;
  for (const Each of document.querySelectorAll('[data-text]')) {
    const Text = Say(Number(Each.dataset.text)); // a text that states a limit, from the core's
    PutText(Each, !/\{\w+\}/.test(Text) ? Text : Page.limits ? Say(Number(Each.dataset.text), Page.limits) : '');
  }
  for (const Button of document.querySelectorAll('[data-language]'))
    Button.setAttribute('aria-pressed', String(Button.dataset.language === Page.language));
  // The tables' headings: the step's, then the columns'.
  for (const [Table, Columns] of [['words', WordColumns], ['outputs', WordColumns.slice(4)]]) {
    const Head = ById(Table).tHead.rows[0];
    if (Head.dataset.shownIn === Page.language) continue;
    Head.dataset.shownIn = Page.language;
    Head.replaceChildren();
    for (const Column of [T('Step'), ...Columns]) Cell(Head, Say(Column), 'th').scope = 'col';
  }
  // Nothing is dropped on a touch screen, and it is no computer.
  if (matchMedia('(pointer: coarse)').matches) PutText(ById('image-hint'), Say(T('Choose the file. It stays on this device: nothing is sent anywhere.')));
}

function ShowInspect() {
  const Facts = Page.inspect;
  const Section = ById('inspect');
  if (!Facts || Facts.image_state === 'too_large') {
    // Nothing of the image shown before stays, not even hidden.
    if (Section.hidden) return;
    Section.hidden = true;
    for (const Id of ['fact-name', 'fact-size', 'fact-form', 'fact-offset', 'fact-frame', 'fact-arithmetic', 'made-for']) ById(Id).textContent = '';
    ById('words').tBodies[0].replaceChildren();
    ById('words-region').hidden = true;
    return;
  }
  Section.hidden = false;
  PutText(ById('fact-name'), Name, Page.image.name);
  ById('fact-size').textContent = Bytes(Facts.size);
  const Hex = Facts.intel_hex, Address = Value => Value.toString(16).toUpperCase().padStart(8, '0');
  ById('fact-form').parentElement.hidden = !Hex;
  ById('fact-form').textContent = Hex ? Say(T('Intel HEX, addresses {low} to {high}, block at {block}'),
    { low: Address(Hex.address_low), high: Address(Hex.address_high), block: Address(Hex.block_address) }) : '';
  ById('fact-offset').textContent = Facts.offset === null ? '—' : `${Facts.offset} (0x${Facts.offset.toString(16).toUpperCase()})`;
  const Frame = Facts.frame_bytes === null ? null : Facts.frame_bytes.match(/../g);
  ById('fact-frame').textContent = Frame === null ? '—'
    : `${Frame[0]} ${Frame[1]} … ${Frame[2]} ${Frame[3]} (${Say(Facts.framed ? T('the block frame') : T('not the block frame 00 FF .. FF 00'))})`;
  ById('fact-arithmetic').textContent = Say({ coprocessor: T('exact software model of the x87 unit'), software: T('software arithmetic (87=N)') }[Facts.arithmetic]);

  const Body = ById('words').tBodies[0];
  Body.replaceChildren();
  ById('words-region').hidden = !Facts.words;
  const MadeFor = ById('made-for');
  MadeFor.textContent = '';
  if (!Facts.words) return;
  Facts.words.forEach((Word, Step) => {
    const Row = document.createElement('tr');
    if (Word.outside) Row.className = 'outside';
    const StepCell = Cell(Row, StepNames[Step], 'th');
    StepCell.scope = 'row';
    if (Word.outside) {
      // Marked in words as well as in colour.
      const Flag = document.createElement('span');
      Flag.className = 'flag';
      Flag.textContent = Say(T('(outside the shared range)'));
      StepCell.append(' ', Flag);
    }
    const Readable = Facts.shown.words[Step];
    const Cells = [Cell(Row, String(Word.word)), Cell(Row, Word.hex),
      ...['crystal_min', 'crystal_max', 'output_hz', 'error_ppm'].map(Key => ValueCell(Row, Readable[Key], Word[Key]))];
    Cells.forEach((Made, Column) => { Made.dataset.label = Say(WordColumns[Column]); }); // names the value where the row stacks
    Cells[2].dataset.x80 = Word.crystal_min_x80 ?? '';
    Cells[3].dataset.x80 = Word.crystal_max_x80 ?? '';
    Body.appendChild(Row);
  });
  const Shown = Facts.shown;
  const Range = { low: Figure(Shown.crystal_min, Facts.crystal_min), high: Figure(Shown.crystal_max, Facts.crystal_max) };
  const Middle = { crystal: Figure(Shown.output_crystal, Facts.output_crystal) };
  const NoCrystal = Say(T('The words agree on no crystal: the block was not computed this way.'));
  if (Shown.crystal_min !== null) {
    // For a crystal in words, for one no generator can use, or for a range:
    // the sentence the commands' inspect starts with.
    const MadeForSaid = Shown.made_for !== null
      ? Say(T('Made for a {word} crystal ({simplest} Hz; the block is the same for any crystal from {low} to {high} Hz)'),
            { word: Shown.made_for, simplest: Shown.simplest, ...Range })
      : Say(Facts.crystal_usable ? T('Made for a crystal (the block is the same for any crystal from {low} to {high} Hz)')
        : T('Made for no usable crystal (the block is the same for any crystal from {low} to {high} Hz, none of which a generator can use)'), Range);
    MadeFor.textContent = `${MadeForSaid}. ${Say(T('The outputs below are for the middle of that range, {crystal} Hz.'), Middle)}`;
  } else if (Shown.agreed_min === null) {
    MadeFor.textContent = NoCrystal;
  } else {
    const Outside = Facts.words.map((Word, Step) => (Word.outside ? StepNames[Step] : null)).filter(Name => Name);
    const Agreed = { low: Figure(Shown.agreed_min, Facts.agreed_min), high: Figure(Shown.agreed_max, Facts.agreed_max) };
    MadeFor.textContent = [NoCrystal, `${Say(T('Outside the range the others share ({low} to {high} Hz): {steps}'), { ...Agreed, steps: Outside.join(', ') })}.`,
      Say(T('The outputs below are for {crystal} Hz.'), Middle)].join(' ');
  }
}

// Bytes 1-2, each word's four, 35-36, with the steps' names.
function BlockParts() {
  const Frame = Say(T('Frame'));
  return [[Frame, 0, 2], ...StepNames.map((Name, Step) => [Name, 2 + 4 * Step, 4]), [Frame, 34, 2]];
}

let BlocksShown = null; // what the block table was last built from
function ShowBlocks(NewBlock) {
  // Built again only when that changes: rows made anew are laid out anew.
  const From = `${Page.language} ${Page.inspect?.block ?? '-'} ${NewBlock ?? '-'}`;
  if (From === BlocksShown) return;
  BlocksShown = From;
  const Old = Page.inspect && Page.inspect.block ? Page.inspect.block.match(/../g) : null;
  const New = NewBlock ? NewBlock.match(/../g) : null;
  // The bytes the plan changes, by their place in the block.
  const Plan = Page.preview;
  const Changed = new Set((Plan?.changed_offsets ?? []).map(Offset => Offset - Plan.offset));
  const Body = ById('blocks').tBodies[0];
  Body.replaceChildren();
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
        const Byte = document.createElement(Other !== null && Changed.has(Index) ? 'mark' : 'span');
        Byte.textContent = Bytes[Index];
        Place.appendChild(Byte);
      }
    }
    Body.appendChild(Row);
  }
  ById('changed-count').textContent = !Old || !New ? '' : Changed.size === 0 ? Say(T('No byte changes.'))
    : Say(T('{changed} of 36 bytes change (marked).'), { changed: Changed.size });
}

// What the new block puts out at each step, from the preview's answer.
function ShowOutputs() {
  const Answer = Page.preview;
  const Outputs = Answer && Answer.shown && Answer.shown.outputs ? Answer.outputs : null;
  ById('outputs-region').hidden = Outputs === null;
  const Body = ById('outputs').tBodies[0];
  Body.replaceChildren();
  if (Outputs === null) return;
  const Shown = Answer.shown;
  const Crystal = Figure(Shown.outputs_crystal, Answer.outputs_crystal);
  PutText(ById('outputs-caption'), Say(T('What the new block puts out for a crystal of {crystal} Hz, before it is written'), { crystal: Crystal }));
  Outputs.forEach((Output, Step) => {
    const Row = document.createElement('tr');
    Cell(Row, StepNames[Step], 'th').scope = 'row';
    ValueCell(Row, Shown.outputs[Step].output_hz, Output.output_hz).dataset.label = Say(WordColumns[4]);
    ValueCell(Row, Shown.outputs[Step].error_ppm, Output.error_ppm).dataset.label = Say(WordColumns[5]);
    Body.appendChild(Row);
  });
}

// What the chooser names and whether it is being read.
function ShowFileState() {
  const Image = Page.image;
  PutText(ById('image-status'), !Image ? Say(T('No file chosen')) : Image.tail === null ? Say(T('Reading {name}…'), { name: Name }) : Name, Image?.name);
  ById('drop-zone').classList.toggle('reading', Image !== null && Image.tail === null);
}

function Show() {
  ShowFixedTexts();
  ById('crystal-fields').hidden = Mode() !== 'crystal';
  ById('calibration-fields').hidden = Mode() !== 'calibration';
  ShowFileState();
  ShowInspect();

  const Assessed = Assess();
  const Reading = Page.image !== null && Page.image.tail === null;
  const PageAlert = Page.noWebAssembly ? Say(T('This browser runs no WebAssembly here (it may be turned off), and the page computes with it: allow WebAssembly for this page, use another browser, or use the quarzset command.'))
    : Page.failed ? Say(T("The page's computation failed; reload the page.")) : null;
  PutText(ById('page-alert'), PageAlert ?? '');
  const ImageAlert = PageAlert === null ? ImageProblem() : null;
  PutText(ById('image-alert'), ImageAlert ?? '');
  // A field's problem is said once it settles, and an empty field's only
  // once the user has typed in it; the field is marked invalid with it.
  ShowPairs();
  for (const Field of Fields()) {
    const Problem = Assessed.problems[Field];
    const Said = Page.settled.has(Field) && Page.tried.has(Field) && Problem ? Problem : '', Alert = ById(`${Field}-alert`);
    // Said after a pause in typing, it waits for the reader's turn; said as
    // the field is left, at once.
    Alert.ariaLive = document.activeElement === ById(Field) ? 'polite' : null;
    PutText(Alert, Said);
    ById(Field).setAttribute('aria-invalid', String(Said !== ''));
  }
  // The note is shown as it changes and said once the fields settle.
  const Note = ById('calibration-result'), Typing = Fields().some(Field => Page.tried.has(Field) && !Page.settled.has(Field));
  if (Note.ariaLive === 'off' && !Typing) Note.textContent = '';
  Note.ariaLive = Typing ? 'off' : 'polite';
  PutText(Note, Assessed.note);
  ById('force-field').hidden = !Assessed.confirm;
  if (!Assessed.confirm) ById('force').checked = false; // a confirmation is for what it was asked about
  ById('resolution-field').classList.toggle('empty', !ById('resolution').value); // not printed

  const Framed = Page.inspect !== null && Page.inspect.framed;
  const NewBlock = Framed ? Assessed.newBlock : null;
  ShowBlocks(Page.image ? NewBlock : Assessed.newBlock); // a file that cannot be patched shows no new block
  ShowOutputs();

  // The first reason there is nothing to write, in the order of the page.
  const FieldReasons = Fields().map(Field => Assessed.problems[Field]).filter(Reason => Reason);
  const Blocked = PageAlert ?? ImageAlert ?? (Page.image === null ? Say(T('choose a firmware image first.')) : Reading ? Say(T('the file is still being read.'))
    : FieldReasons[0] ?? null);
  const Download = ById('download');
  Download.disabled = NewBlock === null;
  PutText(ById('download-note'), NewBlock !== null ? Say(T('Saves {name} with the new block; the chosen file itself is not changed.'), { name: Name })
    : Blocked !== null ? Say(T('Nothing to download: {reason}'), { reason: Blocked.replace(/^\p{Lu}(?!\p{Lu})/u, First => First.toLowerCase()) }) : '', NewBlock !== null ? DownloadName() : Page.image?.name);
  Page.newBlock = NewBlock;
}

// ---- The user's actions --------------------------------------------------------

let Reading = 0; // the latest file being read; an older read's end is ignored

// File's bytes from First to End; null when the browser cannot read them.
async function ReadPart(File, First, End) {
  try {
    return new Uint8Array(await File.slice(First, End).arrayBuffer());
  } catch {
    return null;
  }
}
// The last bytes of File (at most 36).
const ReadTail = File => ReadPart(File, Math.max(0, File.size - BlockSize));

// A file that starts with ':' may be Intel HEX: its bytes, read in parts,
// are fed to the module's scan in pieces its buffer holds, until the scan
// settles. The image then stands for the file (Image.hex), or a fault's
// line is said (Image.hexLine); a file that is not Intel HEX stays a binary.
// False when the read failed or another file was chosen meanwhile.
async function ScanHex(Image, Mine) {
  const Piece = 3 * Page.core.PageTextCapacity();
  Page.core.PageHexStart();
  for (let At = 0, Settled = 0; At < Image.size && !Settled;) {
    const Part = await ReadPart(Image.file, At, At + (1 << 20));
    if (Part === null || Mine !== Reading) return false;
    for (let In = 0; In < Part.length && !Settled; In += Piece) {
      const Bytes = Part.subarray(In, In + Piece);
      new Uint8Array(Page.core.memory.buffer, Page.core.PageText(0), Bytes.length).set(Bytes);
      Settled = Page.core.PageHexScan(Bytes.length);
    }
    At += Part.length;
  }
  const Found = Answer(Page.core, Page.core.PageHexFinish());
  if (Found.hex_refusal === 0) Image.hex = true;
  else if (Found.hex_refusal > 1) Image.hexLine = Found.hex_line;
  return true;
}

function CountShown() {
  // How many files the page has shown, for anything waiting on one.
  document.documentElement.dataset.filesShown = String(Number(document.documentElement.dataset.filesShown ?? 0) + 1);
}

// Shows Chosen (or nothing): at once as being read, with nothing of another
// file left on the page, then with what its last bytes say.
async function TakeFile(Chosen) {
  const Mine = ++Reading;
  // The read is asked for first: the browser reads while the page shows it.
  const TailRead = Chosen ? ReadTail(Chosen) : null, HeadRead = Chosen ? ReadPart(Chosen, 0, 1) : null;
  Page.image = Chosen ? { file: Chosen, name: Chosen.name, size: Chosen.size, tail: null } : null;
  Page.readError = false;
  Page.inspect = null;
  Preview();
  Show();
  if (!Chosen) return;
  const Head = await HeadRead, Tail = await TailRead;
  await CoreReady;
  if (Mine !== Reading) return;
  const IsRead = Tail !== null && (Head?.[0] !== 58 || !Page.core || await ScanHex(Page.image, Mine));
  if (Mine !== Reading) return;
  Page.image.tail = IsRead ? Tail : new Uint8Array(0);
  Page.readError = !IsRead;
  Inspect();
  Preview();
  Show();
  CountShown();
}

function Typed(Happening) {
  const Field = Happening.target.id;
  Page.tried.add(Field);
  Page.settled.delete(Field);
  clearTimeout(Page.timers[Field]);
  Page.timers[Field] = setTimeout(() => Settle(Field), SettleDelay);
  Preview();
  Show();
}

// The pairs added after the first: each its own group of two fields and a
// button that removes it; the texts are the page's, set by ShowFixedTexts.
function FieldOf(Kind, Suffix) {
  const Field = document.createElement('div');
  Field.className = 'field';
  const Label = document.createElement('label');
  Label.htmlFor = `${Kind}${Suffix}`;
  Label.dataset.text = { set: T('Set frequency (Hz)'), measured: T('Measured frequency (Hz)'), res: T('Resolution (Hz, optional)') }[Kind];
  const Input = document.createElement('input');
  Object.assign(Input, { type: 'text', id: `${Kind}${Suffix}`, autocomplete: 'off', spellcheck: false });
  if (Kind === 'set') Input.inputMode = 'numeric';
  Input.setAttribute('aria-invalid', 'false');
  Input.setAttribute('aria-describedby', `${Kind}${Suffix}-alert`);
  const Alert = document.createElement('p');
  Object.assign(Alert, { id: `${Kind}${Suffix}-alert`, className: 'alert' });
  Alert.setAttribute('role', 'alert');
  Field.append(Label, Input, Alert);
  WireField(Input);
  return Field;
}

function AddPair() {
  if (!(Page.pairs.length < Page.limits?.readings)) return; // none beyond what the core takes, nor without it
  const Suffix = `-${++Page.pairsMade}`;
  const Group = document.createElement('fieldset');
  Group.className = 'pair';
  Group.id = `pair${Suffix}`;
  const Legend = document.createElement('legend');
  const Remove = document.createElement('button');
  Object.assign(Remove, { type: 'button', className: 'remove' });
  Remove.dataset.text = T('Remove this measurement');
  Remove.addEventListener('click', () => RemovePair(Suffix));
  Group.append(Legend, ...Kinds.map(Kind => FieldOf(Kind, Suffix)), Remove);
  ById('pairs').appendChild(Group);
  Page.pairs.push(Suffix);
  Preview();
  Show();
  ById(`set${Suffix}`).focus();
}

function RemovePair(Suffix) {
  const At = Page.pairs.indexOf(Suffix);
  for (const Field of Kinds.map(Kind => Kind + Suffix)) {
    clearTimeout(Page.timers[Field]);
    Page.tried.delete(Field);
    Page.settled.delete(Field);
  }
  ById(`pair${Suffix}`).remove();
  Page.pairs.splice(At, 1);
  Preview();
  Show();
  ById(At < Page.pairs.length ? `set${Page.pairs[At]}` : 'add-pair').focus();
}

// Each added pair's legend by its place; no pair beyond what the core takes.
function ShowPairs() {
  Page.pairs.forEach((Suffix, At) => {
    if (At > 0) PutText(ById(`pair${Suffix}`).querySelector('legend'), Say(T('Measurement {n}'), { n: At + 1 }));
  });
  ById('add-pair').disabled = !(Page.pairs.length < Page.limits?.readings);
}

// A field left by a press elsewhere is settled once the press ends: a
// message appearing at once would move the pressed button from under the
// pointer, and its click would be lost.
let Pressing = false;
function WireField(Input) {
  Input.addEventListener('input', Typed);
  Input.addEventListener('blur', () => {
    if (!Pressing) Settle(Input.id);
    else document.addEventListener('pointerup', () => setTimeout(() => Settle(Input.id)), { once: true });
  });
}

function Settle(Field) {
  clearTimeout(Page.timers[Field]);
  if (!Page.tried.has(Field) || Page.settled.has(Field)) return;
  Page.settled.add(Field);
  Show();
}

// The edits the download makes, each [offset, new bytes, bytes there now]:
// a binary's new block over its last 36 bytes, the lines of an Intel HEX
// file the core rewrote.
function Edits() {
  const Image = Page.image, NewBlock = Page.newBlock;
  if (!NewBlock || !Image?.tail) return null;
  return Image.hex ? Page.preview.edits.map(([Offset, New, Old]) => [Offset, Encoder.encode(New), Encoder.encode(Old)])
    : [[Image.size - BlockSize, new Uint8Array(NewBlock.match(/../g).map(Byte => parseInt(Byte, 16))), Image.tail]];
}

// The download's name: the chosen file's with the new crystal in words
// before its extension ("gen50-125MHz.bin"), so it is never taken for it.
function DownloadName() {
  const Name = Page.image.name, Dot = Name.lastIndexOf('.');
  const Crystal = (Page.preview?.shown?.new_made_for ?? Page.preview?.shown?.crystal ?? '').replace(/ /g, '');
  const [Stem, Extension] = Dot > 0 ? [Name.slice(0, Dot), Name.slice(Dot)] : [Name, ''];
  return `${Stem}-${Crystal.includes('Hz') ? Crystal : `${Crystal}Hz`}${Extension}`;
}

// The download: the file's bytes as the browser holds them between the
// edits, and the edits' bytes. The bytes each edit replaces are read once
// more first, so that a file changed since it was shown is shown again
// rather than saved.
async function SaveDownload() {
  const Image = Page.image, Made = Edits();
  if (!Made) return;
  const Mine = Reading, Name = DownloadName();
  const Now = await Promise.all(Made.map(([Offset, , Old]) => ReadPart(Image.file, Offset, Offset + Old.length)));
  if (Mine !== Reading) return;
  if (Now.some((Bytes, At) => Bytes === null || Bytes.length !== Made[At][2].length || Bytes.some((Byte, Index) => Byte !== Made[At][2][Index]))) {
    if (Now.includes(null)) {
      Page.readError = true;
      Page.inspect = null;
      Show();
    } else {
      TakeFile(Image.file);
    }
    return;
  }
  const Parts = [];
  let From = 0;
  for (const [Offset, New] of Made) {
    Parts.push(Image.file.slice(From, Offset), New);
    From = Offset + New.length;
  }
  Parts.push(Image.file.slice(From));
  const Link = document.createElement('a');
  Link.href = URL.createObjectURL(new Blob(Parts, { type: 'application/octet-stream' }));
  Link.download = Name;
  document.body.appendChild(Link);
  Link.click();
  Link.remove();
  setTimeout(() => URL.revokeObjectURL(Link.href), 60000);
}

// The language: the browser's, then the one chosen here before, if any.
// Opening the storage takes milliseconds, more the sooner after the page's
// start (about 5 ms as this script starts, here), so it is read at the frame
// after ready, before that frame is painted; a page kept hidden until this
// script shows it in its language is shown then.
const LanguageKey = 'quarzset.language';
function RememberedLanguage() {
  let Remembered = null;
  try {
    Remembered = localStorage.getItem(LanguageKey);
  } catch {
    // storage refused: the browser's languages decide
  }
  if (Languages.includes(Remembered) && Remembered !== Page.language) {
    Page.language = Remembered;
    Show();
  }
  if (!document.body.hidden) return;
  document.body.hidden = false;
  window.QuarzsetUsableAt = performance.now();
}

function ChooseLanguage(Language) {
  Page.language = Language;
  try {
    localStorage.setItem(LanguageKey, Language);
  } catch {
    // not remembered, still shown
  }
  Show();
}

function Wire() {
  const Input = ById('image');
  // The chooser is emptied as it opens, so that choosing the same file again
  // reads it again; the image shown stays until another file is chosen.
  Input.addEventListener('click', () => { Input.value = ''; });
  Input.addEventListener('change', () => { if (Input.files.length > 0) TakeFile(Input.files[0]); });
  // Printed, the page is a record of what was done, and when.
  addEventListener('beforeprint', () => PutText(ById('record'), Say(T('Printed on {date}.'), { date: new Date().toLocaleString(Page.language) })));
  // The words fold away on a narrow screen (printed, they are all there).
  if (matchMedia('(max-width: 36rem)').matches) ById('words-region').open = false;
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
  document.addEventListener('pointerdown', () => { Pressing = true; }, true);
  document.addEventListener('pointerup', () => { Pressing = false; }, true);
  for (const Field of Fields()) WireField(ById(Field));
  ById('add-pair').addEventListener('click', AddPair);
  ById('exact').addEventListener('change', Show);
  for (const Choice of document.querySelectorAll('input[name=mode]'))
    Choice.addEventListener('change', () => { Preview(); Show(); });
  ById('force').addEventListener('change', () => { Preview(); Show(); });
  for (const Button of document.querySelectorAll('[data-language]'))
    Button.addEventListener('click', () => ChooseLanguage(Button.dataset.language));
  ById('download').addEventListener('click', SaveDownload);
  // The page's own 50 MHz block as a file of its own, named a sample.
  ById('sample').addEventListener('click', () => TakeFile(new File([SampleTail()], 'sample-50MHz.bin')));
  ById('reset').addEventListener('click', Reset);
}

// Everything as the page was first shown: no file, no field typed.
function Reset() {
  while (Page.pairs.length > 1) RemovePair(Page.pairs[1]);
  for (const Field of Fields()) ById(Field).value = '';
  Page.tried.clear();
  Page.settled.clear();
  ById('force').checked = false;
  ById('mode-crystal').checked = true;
  ById('image').value = '';
  TakeFile(null);
  ById('image').focus();
}

// Once the page is ready, and while no image is chosen, the page goes once
// through what a chosen image costs the first time, so that the first choice
// is shown by the next frame. First the core looks at a block of its own and
// patches it, which compiles the core's paths, and the browser reads the
// block from a file of its own. Then, after the first frame, the view is laid
// out as while an image is read and with that block shown, and put back as it
// was, all in one task, so that nothing of it is painted: the browser looks
// up the fonts of the image's view then (the page's first layout needs only
// some of them), and each first lookup takes milliseconds, instead of at the
// first choice. Nothing of the block is kept.
const SampleBlock = '00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00';
const SampleTail = () => new Uint8Array(SampleBlock.match(/../g).map(Byte => parseInt(Byte, 16)));
function WarmUp() {
  if (Page.image !== null) return;
  Ask(Core => {
    new Uint8Array(Core.memory.buffer, Core.PageTail(), BlockSize).set(SampleTail());
    Answer(Core, Core.PageInspect(BlockSize, BlockSize));
    return Answer(Core, Core.PagePatchCrystal(BlockSize, BlockSize, HandText(Core, 0, '125000000')));
  });
  ReadTail(new File([SampleBlock], 'sample.bin'));
}
function WarmView() {
  if (Page.image !== null || !Page.core || Page.failed) return;
  const Kept = { image: Page.image, inspect: Page.inspect, preview: Page.preview };
  Page.image = { file: null, name: 'sample.bin', size: 65536, tail: null };
  Show();
  void document.body.offsetHeight; // lays the page out now
  Page.image.tail = SampleTail();
  Inspect();
  Preview();
  Show();
  void document.body.offsetHeight;
  Object.assign(Page, Kept);
  Show();
}

// Without WebAssembly the page says so and offers nothing it cannot do.
const CoreReady = Page.noWebAssembly ? Promise.resolve() : LoadCore().then(
  Core => { Page.core = Core; },
  Failure => { Page.failed = true; console.error(Failure); });

// The insides of the elements the first view hides (LaterMarkup, by id, as
// the assembler puts them in this script), in place before anything is
// read of the page or shown.
for (const [Id, Inside] of Object.entries(LaterMarkup)) ById(Id).innerHTML = Inside;
// The style of what the first view does not show, and of print: LateStyle,
// page_later.css as the assembler puts it in this script, after page.css.
document.head.append(Object.assign(document.createElement('style'), { textContent: LateStyle }));
// The English texts the markup shows are not repeated in Messages: they are
// read from it before anything else is shown.
for (const Each of document.querySelectorAll('[data-text]')) Messages[0][Each.dataset.text] ||= Each.textContent;
Page.language = QuarzsetLanguage;
Wire();
// A file chosen or dropped before this script ran is taken now.
if (ById('image').files.length > 0) TakeFile(ById('image').files[0]);
CoreReady.then(() => {
  if (Page.core && location.hash) TakeAddress();
  else if (Fields().some(Field => ById(Field).value !== '')) Preview(); // typed in before this script ran
  Show();
  for (const Control of document.querySelectorAll('main input, main button')) if (Page.noWebAssembly) Control.disabled = true;
  window.QuarzsetReadyAt = performance.now();
  document.documentElement.dataset.ready = Page.noWebAssembly ? 'no-webassembly' : Page.failed ? 'failed' : 'true';
  requestAnimationFrame(RememberedLanguage);
  setTimeout(WarmUp);
  requestAnimationFrame(() => setTimeout(WarmView)); // a task after the first frame
});
