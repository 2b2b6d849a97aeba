// The browser page in Debian's chromium, headless: its downloads and what it
// shows against the native tool on the same images, its refusals, its
// requests (none beyond the page itself), and its use by keyboard, in Polish
// and at a phone's width.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { closeSync, openSync, readSync, statSync, unlinkSync } from 'node:fs';

import AxeBuilder from '@axe-core/playwright';

import {
  Block125MHz, Block50MHz, Catalog, FileBytes, ImageBytes, IntelHex, LaunchBrowser, OpenPage, PagePath, PageUrl, RunTool, RunToolIn,
  Said, Sentence, StepRows, TemporaryFolder, ToolJson, WriteImage, WriteSparseImage,
} from './support.mjs';

// The page's texts in a language, from the message catalog (po/) the page
// is made from, each filled as the page fills it.
function Texts(Language) {
  const S = (Id, Values) => Said(Language, Id, Values);
  const Usable = S('usable crystals are from about {low} to {high}', { low: '20 MHz', high: '8.59 GHz' });
  return {
    calibrationResult: (crystal, deviation) => S('Crystal found: {crystal} Hz, {deviation} ppm from the crystal the block was made for.', { crystal, deviation }),
    uncertainty: (hz, ppm) => S('The crystal is uncertain by {hz} Hz ({ppm} ppm).', { hz, ppm }),
    resolutionOnly: S("It covers the counter's resolution only."),
    uncertaintyParts: (resolution, timebase, ppm) => S('Of it, {resolution} Hz from the resolution and {timebase} Hz from the timebase ({ppm} ppm).', { resolution, timebase, ppm }),
    fit: (n, alone, residual, units) => S('Measurement {n}: alone {alone} Hz, {residual} Hz from the estimate, {units} times its uncertainty.', { n, alone, residual, units }),
    disagreementForced: S('The measurements disagree: patched as confirmed.'),
    disagree: (n, alone, others) => S('Measurement {n} disagrees with the others beyond their resolutions: alone it puts the crystal at {alone} Hz, the others at {others} Hz. Measure again, or confirm below.', { n, alone, others }),
    farFromSet: text => S('“{text}” is far from its set frequency.', { text }),
    crosswise: n => S('It fits the set frequency of measurement {n}: are the two given crosswise?', { n }),
    timebaseMalformed: (text, Limits) => S('“{text}” is not a timebase accuracy: give a number of ppm from 0 to {timebase}.', { text, timebase: Limits.timebase }),
    withinUncertainty: S("The correction is smaller than the measurements' uncertainty: nothing worth changing."),
    forcedNote: Limits => S('More than {limit} ppm: patched as confirmed.', { limit: Limits.ppm }),
    calibrationTooFar: (crystal, deviation, Limits) => S("The measurement puts the crystal at {crystal} Hz, {deviation} ppm from the image's crystal: more than {limit} ppm, perhaps a mistyped value. Check it, or confirm below.", { crystal, deviation, limit: Limits.ppm }),
    noCrystal: S('The words agree on no crystal: the block was not computed this way.'),
    outputsCaption: crystal => S('What the new block puts out for a crystal of {crystal} Hz, before it is written', { crystal }),
    pairLegend: n => S('Measurement {n}', { n }),
    measuredEmpty: S('Type the frequency the counter measured.'),
    crystalEmpty: S('Type the crystal frequency in hertz.'),
    setEmpty: S('Type the frequency the generator was set to.'),
    setMalformed: Limits => S('The set frequency must be a whole number from {setLow} to {setHigh}.', Limits),
    setHint: Limits => S('A whole number from {setLow} to {setHigh}.', Limits),
    notNumber: text => S('“{text}” is not a number.', { text }),
    resolutionMalformed: (text, Limits) => S('“{text}” is not a resolution: give a number of hertz from 1e-{power} to 1e{power} (0.01, 1, 10).', { text, power: Limits.power }),
    // The hints, in the words the commands use.
    decimalComma: suggested => Sentence(S('write the decimal point as a point, not a comma ({suggested})', { suggested })),
    separators: suggested => Sentence(S('write the digits without separators ({suggested})', { suggested })),
    unit: (suggested, alternative) => Sentence(alternative === undefined ? S('give plain hertz, without a unit ({suggested})', { suggested })
      : S('give plain hertz, without a unit ({suggested} or {alternative})', { suggested, alternative })),
    megahertz: suggested => Sentence(S('looks like MHz: {suggested} Hz?', { suggested })),
    kilohertz: suggested => Sentence(S('looks like kHz: {suggested} Hz?', { suggested })),
    // A crystal refused a block, as the commands refuse it.
    notPositive: crystal => Sentence(`${S('the crystal {crystal} Hz is not positive', { crystal })}; ${Usable}`),
    noValidBlock: (crystal, code) => Sentence(`${S('the crystal {crystal} Hz gives no valid block', { crystal })} ${
      S('({reason}, code {code})', { reason: S({ 205: 'overflow', 207: 'a word does not fit 32 bits' }[code]), code })}; ${Usable}`),
    wordOfZero: crystal => Sentence(`${S('the crystal {crystal} Hz gives a block with a word of 0, which puts out nothing at that step', { crystal })}; ${Usable}`),
    // The reason after the colon goes on in small letters (a sentence's first letter only).
    downloadBlocked: reason => S('Nothing to download: {reason}', { reason: reason.replace(/^\p{Lu}(?!\p{Lu})/u, First => First.toLowerCase()) }),
    downloadReady: name => S('Saves {name} with the new block; the chosen file itself is not changed.', { name }),
    unframed: S('The last 36 bytes do not carry the frame 00 FF … FF 00: the image has another layout and cannot be patched.'),
    shortFile: size => S('The file holds only {size}, fewer than the 36 bytes of a tuning block.', { size }),
    emptyFile: S('The file is empty: it holds no tuning block.'),
    incrementZero: S("The words of the set frequency's digits are all 0 in this image: no crystal follows from them."),
    imageLabel: S('Firmware image'),
    setLabel: S('Set frequency (Hz)'),
    measuredLabel: S('Measured frequency (Hz)'),
    madeForNone: (low, high) => `${S('Made for no usable crystal (the block is the same for any crystal from {low} to {high} Hz, none of which a generator can use)', { low, high })}.`,
    below: least => S('below {least}', { least }),
    removePair: S('Remove this measurement'),
    noFile: S('No file chosen'),
    reading: name => S('Reading {name}…', { name }),
    stillReading: S('the file is still being read.'),
    noImage: S('choose a firmware image first.'),
    readFailed: S('The file could not be read: it may have been moved, changed or removed since it was chosen. Choose it again.'),
    tooLarge: Limits => S("The file is larger than {size} GiB, more than the generator's firmware images can be.", { size: (Limits.imageSize + 1) / 2 ** 30 }),
    noWebAssembly: S('This browser runs no WebAssembly here (it may be turned off), and the page computes with it: allow WebAssembly for this page, use another browser, or use the quarzset command.'),
    outsideFlag: S('(outside the shared range)'),
    download: S('Download patched image'),
    chooseFile: S('Choose file…'),
    unseen: list => S('It holds {list}, which is not a blank here.', { list }),
    noBreakSpace: code => S('a no-break space ({code})', { code }),
  };
}
const English = Texts('en');
const Polish = Texts('pl');

// The core's limits as the commands state them: the page's texts, made from
// the module's, must state the same. The largest image is 2^32 - 1 bytes.
const Limits = (() => {
  const Said = (...Arguments) => RunTool('patch', 'no-such.bin', ...Arguments).stderr;
  const [, setLow, setHigh] = Said('--at', '0', '--measured', '1').match(/from (\d+) to (\d+)$/m).map(Number);
  const readings = Number(Said(...Array(40).fill(['--at', '1', '--measured', '1']).flat()).match(/at most (\d+) /)[1]);
  const ppm = Number(RunTool('--help').stdout.match(/than (\d+) ppm/)[1]);
  const power = Number(Said('--at', '1', '--measured', '1', '--resolution', '0.9e-4000').match(/from 1e-(\d+) /)[1]);
  const timebase = Number(Said('--at', '1', '--measured', '1', '--timebase', '-1').match(/from 0 to (\d+) ppm/)[1]);
  return { readings, setLow, setHigh, ppm, imageSize: 2 ** 32 - 1, power, timebase };
})();

let Browser;
let Folder;
before(async () => {
  Browser = await LaunchBrowser();
  Folder = TemporaryFolder();
});
after(async () => { await Browser?.close(); });

// ---- Driving the page -------------------------------------------------------------

// Opens the page, runs Body with it, then checks that the page asked for
// nothing but itself (once, or Options.loads times) and reported no script error.
async function WithPage(Body, Options = {}) {
  const Opened = await OpenPage(Browser, Options);
  const Downloads = [];
  Opened.page.on('download', Download => Downloads.push(Download));
  try {
    await Body(Opened.page, Downloads);
  } finally {
    await Opened.context.close();
  }
  assert.deepEqual(Opened.requests, Array(Options.loads ?? 1).fill(Options.url ?? PageUrl), 'requests beyond the page itself');
  assert.deepEqual(Opened.problems, [], 'script errors');
}

async function ChooseImage(Page, Path) {
  const Shown = Number(await Page.evaluate(() => document.documentElement.dataset.filesShown ?? 0));
  await Page.setInputFiles('#image', Path);
  await Page.waitForFunction(Count => Number(document.documentElement.dataset.filesShown ?? 0) > Count, Shown);
}

const TextOf = (Page, Selector) => Page.locator(Selector).textContent();

// Fills a field as a user leaves it: an empty one after typing in it and
// deleting, as the page says nothing of a field nobody has tried.
async function FillAsTyped(Page, Selector, Value) {
  if (Value === '') await Page.fill(Selector, '1');
  await Page.fill(Selector, Value);
}

// The new block as shown: the 36 bytes in hexadecimal, or null.
async function ShownNewBlock(Page) {
  const Cells = await Page.locator('#blocks tbody tr td:nth-child(3)').allTextContents();
  const Hex = Cells.join('').replace(/\s/g, '');
  return /^[0-9A-F]{72}$/.test(Hex) ? Hex : null;
}

// The offsets in the image of the bytes marked as changed in the new block.
async function MarkedOffsets(Page, Size) {
  const Bytes = await Page.locator('#blocks tbody tr td:nth-child(3) > *').evaluateAll(All => All.map(Byte => Byte.tagName));
  return Bytes.flatMap((Tag, Index) => (Tag === 'MARK' ? [String(Size - 36 + Index)] : []));
}

// Each word's row: the texts shown, and the exact values each cell keeps.
async function ShownWords(Page) {
  return Page.locator('#words tbody tr').evaluateAll(Rows => Rows.map(Row => {
    const Cells = Row.querySelectorAll('td');
    return {
      word: Cells[0].textContent, hex: Cells[1].textContent,
      crystal_min: Cells[2].dataset.exact, crystal_min_x80: Cells[2].dataset.x80,
      crystal_max: Cells[3].dataset.exact, crystal_max_x80: Cells[3].dataset.x80,
      output_hz: Cells[4].dataset.exact, error_ppm: Cells[5].dataset.exact,
      shown: [...Cells].slice(2).map(Cell => Cell.textContent),
    };
  }));
}

// The outputs table's rows: [step, output, error] as shown, and the exact values.
async function ShownOutputs(Page) {
  return Page.locator('#outputs tbody tr').evaluateAll(Rows => Rows.map(Row => ({
    shown: [...Row.children].map(Cell => Cell.textContent),
    exact: [...Row.querySelectorAll('td')].map(Cell => Cell.dataset.exact),
  })));
}

async function Download(Page) {
  const [Saved] = await Promise.all([Page.waitForEvent('download'), Page.click('#download')]);
  return { name: Saved.suggestedFilename(), bytes: FileBytes(await Saved.path()) };
}

// What the tool's text says of a patch: the crystal, its uncertainty and what
// it covers, each reading's fit, the deviation (each as its text shows it,
// "below 0.001" an error below 0.001 ppm) and whether the correction is
// within the uncertainty, or readings that disagree were forced; and the rows
// of the new block's outputs.
function ToolSays(...Arguments) {
  const Run = RunTool(...Arguments);
  assert.equal(Run.status, 0, Run.stderr);
  const Crystal = Run.stdout.match(/^Crystal: +(\S+) Hz(?:, uncertain by (\S+) Hz \((.+) ppm\))?$/m);
  const Deviation = Run.stdout.match(/^Deviation: +(.+?) ppm from/m);
  const Parts = Run.stdout.match(/^ +(\S+) Hz from the counter's resolution plus (\S+) Hz from its timebase \((.+) ppm\)$/m);
  return {
    crystal: Crystal[1], uncertaintyHz: Crystal[2], uncertaintyPpm: Crystal[3], deviation: Deviation?.[1],
    parts: Parts?.slice(1) ?? null,
    fits: [...Run.stdout.matchAll(/^ +alone (\S+) Hz; off the estimate by (\S+) Hz, (.+) times its uncertainty$/gm)].map(Fit => Fit.slice(1)),
    within: /within the measurement's uncertainty/.test(Run.stdout),
    disagreed: /readings that disagree, patched/.test(Run.stdout),
    outputs: StepRows(Run.stdout, /^Step +Output/),
  };
}

// The page's note for a calibration the tool's text described (in Language's
// words): forced past the limit in ppm, or past readings that disagree.
function CalibrationNote(Told, IsForced = false, Language = English) {
  return [Language.calibrationResult(Told.crystal, Told.deviation), Language.uncertainty(Told.uncertaintyHz, Told.uncertaintyPpm),
    Told.parts ? Language.uncertaintyParts(...Told.parts) : Language.resolutionOnly,
    ...Told.fits.map((Fit, At) => Language.fit(At + 1, ...Fit)),
    ...(Told.within ? [Language.withinUncertainty] : []), ...(IsForced ? [Language.forcedNote(Limits)] : []),
    ...(Told.disagreed ? [Language.disagreementForced] : [])].join(' ');
}

// The same from the tool's JSON, every figure exact (the timebase as typed).
function ExactNote(Expected, Timebase = '') {
  const Several = Expected.measurements.length > 1;
  return CalibrationNote({
    crystal: Expected.crystal, deviation: Expected.deviation_ppm, within: Expected.within_uncertainty,
    uncertaintyHz: Expected.uncertainty_hz, uncertaintyPpm: Expected.uncertainty_ppm,
    parts: Expected.timebase_ppm === null ? null : [Expected.uncertainty_resolution_hz, Expected.uncertainty_timebase_hz, Timebase],
    fits: Several ? Expected.measurements.map(Each => [Each.alone_hz, Each.residual_hz, Each.residual_units]) : [],
    disagreed: Expected.disagreement_forced,
  }, Expected.forced);
}

function Patched(Image, NewBlock) {
  const Bytes = Buffer.from(Image);
  Buffer.from(NewBlock, 'hex').copy(Bytes, Bytes.length - 36);
  return Bytes;
}

// The name a download of Bytes takes when the chosen file was Name: Name
// with the crystal the tool's inspect says Bytes is made for ("125 MHz")
// before its extension, without blanks: "gen-125MHz.bin".
function DownloadName(Name, Bytes) {
  const Said = RunTool('inspect', WriteImage(Folder, 'named.bin', Bytes)).stdout.match(/^Made for an? (.+?) crystal \(/m)[1];
  const Dot = Name.lastIndexOf('.');
  return `${Name.slice(0, Dot)}-${Said.replace(/ /g, '')}${Name.slice(Dot)}`;
}

// ---- The same bytes as the native tool ------------------------------------------------

describe('the page gives the bytes and the words the native tool gives', () => {
  const Image = ImageBytes(4096, Block125MHz);

  // Crystals typed into the page and given to `patch --crystal`.
  const Crystals = [
    // the reference crystals
    '125000000', '50000000',
    // just above the smallest crystal whose 10 MHz word fits 32 bits
    '20000001', '20000000.0047',
    // just below 2^33, the largest whose 1 Hz word is still 1
    '8589934591.9999',
    // large and small words
    '123456789.123456789', '4294967296',
    // other spellings of one crystal
    ' 1.25E+8 ', '125e6', '1.25e$8',
  ];
  for (const Crystal of Crystals) {
    test(`crystal ${JSON.stringify(Crystal)}: download equals patch --dry-run`, async () => {
      const Path = WriteImage(Folder, 'crystal.bin', Image);
      const Expected = ToolJson('patch', Path, '--crystal', Crystal, '--dry-run');
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', Crystal);
        assert.equal(await ShownNewBlock(Page), Expected.new_block);
        assert.deepEqual(await MarkedOffsets(Page, Image.length), Expected.changed_offsets, 'bytes marked as changed');
        assert.equal(await Page.isEnabled('#download'), true);
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
        // Named for what it holds, and said so before the download.
        assert.equal(Saved.name, DownloadName('crystal.bin', Saved.bytes));
        assert.equal(await TextOf(Page, '#download-note'), English.downloadReady(Saved.name));
      });
      assert.ok(FileBytes(Path).equals(Image), 'the chosen file is unchanged');
    });
  }

  // Images whose words and ranges the page shows as inspect does.
  const Images = [
    ['made for 125 MHz', ImageBytes(1000, Block125MHz)],
    ['made for 50 MHz, block at offset 0', ImageBytes(36, Block50MHz)],
    ['made for -125 MHz', ImageBytes(200, '00FFEB851EB8FDF3B646FFCB923AFFFAC1D3FFFF79C8FFFFF294FFFFFEA8FFFFFFDEFF00')],
    // the 1 Hz word of another crystal: the words agree on none
    ['words of two crystals', ImageBytes(300, `${Block125MHz.slice(0, 60)}${Block50MHz.slice(60)}`)],
    // made for crystals no generator can use
    ['of words of 0', ImageBytes(100, `00FF${'0'.repeat(64)}FF00`)],
  ];
  for (const [Name, Bytes] of Images) {
    test(`image ${Name}: words and ranges equal inspect --json`, async () => {
      const Path = WriteImage(Folder, 'inspect.bin', Bytes);
      const Expected = ToolJson('inspect', Path);
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        const Words = await ShownWords(Page);
        assert.equal(Words.length, 8);
        Expected.words.forEach((Word, Step) => {
          for (const Key of ['word', 'hex', 'crystal_min', 'crystal_min_x80', 'crystal_max', 'crystal_max_x80', 'output_hz', 'error_ppm'])
            assert.equal(Words[Step][Key], Word[Key] ?? (/^(word|hex)$/.test(Key) ? '—' : ''), `step ${Step} ${Key}`);
        });
        // The texts shown are the tool's text: the ranges to the digits that
        // tell the ends apart, each output and error to the digits that matter.
        const Text = RunTool('inspect', Path).stdout;
        const Ranges = StepRows(Text, /^Step +Word +Hex/), Outputs = StepRows(Text, /^Step +Output/);
        Words.forEach((Word, Step) => {
          assert.deepEqual(Word.shown, [Ranges[Step][3] ?? '—', Ranges[Step][4] ?? '—', ...Outputs[Step].slice(1)], `step ${Step}`);
        });
        // Asked for, the exact values are shown in place, in the sentence too.
        await Page.check('#exact');
        if (Expected.crystal_min !== null)
          assert.ok((await TextOf(Page, '#made-for')).includes(`${Expected.crystal_min} to ${Expected.crystal_max} Hz`));
        assert.deepEqual((await ShownWords(Page)).map(Word => Word.shown),
                         Expected.words.map(Word => ['crystal_min', 'crystal_max', 'output_hz', 'error_ppm'].map(Key => Word[Key] ?? '—')));
        assert.equal(await TextOf(Page, '#fact-size'), `${Expected.size} bytes`);
        assert.match(await TextOf(Page, '#fact-offset'), new RegExp(`^${Expected.offset} `));
        // The crystal in a word first, as the tool's first line says it;
        // without one, the words outside the range the others share.
        await Page.uncheck('#exact');
        const MadeFor = await TextOf(Page, '#made-for');
        const [First, Second] = Text.split('\n');
        if (Expected.crystal_min === null) {
          assert.ok(MadeFor.startsWith(English.noCrystal), MadeFor);
          assert.equal(First, English.noCrystal);
          const [, Range] = Second.match(/^Outside the range the others share (\(.*)$/);
          assert.ok(MadeFor.includes(Range), `${MadeFor} against ${Range}`);
        } else {
          assert.ok(MadeFor.startsWith(`${First}.`), `${MadeFor} against ${First}`);
        }
      });
    });
  }

  // Calibrations on the image made for 125 MHz.
  // The last two lie more than 1000 ppm from the image's crystal: the tool
  // needs --force, the page the confirmation.
  const Calibrations = [
    ['10000000', '10000010', false],
    ['12345678', '12345600.5', false],
    ['99999999', '100000000', false],
    ['1', '1.0000001', true],
    ['10', '9.99999', true],
  ];
  for (const [SetHz, MeasuredHz, IsFar] of Calibrations) {
    test(`calibration at ${SetHz} measured ${MeasuredHz}: download equals patch --at --measured --dry-run`, async () => {
      const Path = WriteImage(Folder, 'calibration.bin', Image);
      const Arguments = ['patch', Path, '--at', SetHz, '--measured', MeasuredHz, '--dry-run'];
      assert.equal(RunTool(...Arguments).status, IsFar ? 1 : 0, 'the tool asks for --force when far');
      const Expected = ToolJson(...Arguments, ...(IsFar ? ['--force'] : []));
      const Said = ToolSays(...Arguments, ...(IsFar ? ['--force'] : []));
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await Page.check('#mode-calibration');
        await Page.fill('#set', SetHz);
        await Page.fill('#measured', MeasuredHz);
        assert.equal(await Page.isVisible('#force'), IsFar, 'the confirmation is asked for');
        if (IsFar) {
          assert.equal(await Page.isDisabled('#download'), true, 'no download before the confirmation');
          await Page.keyboard.press('Tab'); // a field's problem is said once the field is left
          const Refused = RunTool(...Arguments).stderr.match(/crystal at (\S+) Hz, (\S+) ppm/);
          assert.equal(await TextOf(Page, '#measured-alert'), English.calibrationTooFar(Refused[1], Refused[2], Limits));
          await Page.check('#force');
        }
        assert.equal(await ShownNewBlock(Page), Expected.new_block);
        assert.equal(await TextOf(Page, '#calibration-result'), CalibrationNote(Said, IsFar));
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
      });
      assert.ok(FileBytes(Path).equals(Image), 'the chosen file is unchanged');
    });
  }
});

// ---- The result before it is written, several measurements ------------------------

// Fills the calibration's pairs, adding a row for each pair after the first,
// each with its own resolution where a third value gives one; the resolution
// for all and the timebase.
async function FillPairs(Page, Pairs, Resolution = '', Timebase = '') {
  await Page.check('#mode-calibration');
  for (const [At, [SetHz, MeasuredHz, Own = '']] of Pairs.entries()) {
    if (At > 0) await Page.click('#add-pair');
    const Suffix = At === 0 ? '' : `-${At + 1}`;
    await Page.fill(`#set${Suffix}`, SetHz);
    await Page.fill(`#measured${Suffix}`, MeasuredHz);
    await Page.fill(`#res${Suffix}`, Own);
  }
  await Page.fill('#resolution', Resolution);
  await Page.fill('#timebase', Timebase);
}

// The tool's options for the same: each own resolution after its pair.
const PairArguments = (Pairs, Resolution = '', Timebase = '') => [
  ...(Resolution ? ['--resolution', Resolution] : []), ...(Timebase ? ['--timebase', Timebase] : []),
  ...Pairs.flatMap(([SetHz, MeasuredHz, Own]) => ['--at', SetHz, '--measured', MeasuredHz, ...(Own ? ['--resolution', Own] : [])])];

describe('what the new block puts out and what the measurements say, before the download', () => {
  const Image = ImageBytes(2048, Block125MHz);

  // The 125 MHz image's own crystal shows the 1 Hz step's large error.
  for (const Crystal of ['125000000', '50e6', '20000001']) {
    test(`crystal ${Crystal}: the outputs table is the tool's, readable and exact`, async () => {
      const Path = WriteImage(Folder, 'outputs.bin', Image);
      const Said = ToolSays('patch', Path, '--crystal', Crystal, '--dry-run');
      const Expected = ToolJson('patch', Path, '--crystal', Crystal, '--dry-run');
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', Crystal);
        const Rows = await ShownOutputs(Page);
        assert.deepEqual(Rows.map(Row => Row.shown), Said.outputs);
        assert.deepEqual(Rows.map(Row => Row.exact), Expected.outputs.map(Output => [Output.output_hz, Output.error_ppm]));
        if (Crystal === '125000000') assert.deepEqual(Rows[7].shown, ['1 Hz', '0.990', '-10470']);
        await Page.check('#exact');
        assert.deepEqual((await ShownOutputs(Page)).map(Row => Row.shown.slice(1)), Rows.map(Row => Row.exact));
        assert.equal(await TextOf(Page, '#outputs-caption'), English.outputsCaption(Expected.outputs_crystal));
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes: exact values change nothing');
      });
    });
  }

  test('a refused crystal shows no outputs', async () => {
    await WithPage(async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'outputs.bin', Image));
      await Page.fill('#crystal', '1');
      assert.equal(await Page.isVisible('#outputs'), false);
    });
  });

  // Several pairs, with and without the counter's resolution for all or each
  // one's own, and the timebase, as the tool's repeated --at/--measured (and
  // --resolution, --timebase): the same block, crystal, uncertainty, fits and
  // outputs.
  const Measurements = [
    [[['10000000', '10000010']], ''],
    [[['10000000', '10000010']], '0.1'],
    [[['10000000', '10000010'], ['1000', '1000.01']], ''],
    [[['10000000', '10000010'], ['1000', '1000.01']], '0.01'],
    [[['10000000', '10000012.6'], ['99999999', '100000125.3'], ['12345', '12345.0165']], ''],
    // nothing worth changing: the correction is within the uncertainty
    [[['10000000', '10000000'], ['1000', '1000.0']], ''],
    [[['10000000', '10000000']], '10'],
    // each reading's own resolution, one of them beside the one for all
    [[['10000000', '10000010', '2'], ['1000000', '1000001.0', '0.5']], ''],
    [[['10000000', '10000010', '2'], ['1000000', '1000001.0']], '0.25'],
    // the counter's timebase, for one reading and for several
    [[['10000000', '10000010']], '', '1'],
    [[['10000000', '10000010', '2'], ['1000000', '1000001.0']], '', '0.5'],
  ];
  for (const [Pairs, Resolution, Timebase = ''] of Measurements) {
    const Named = `${Pairs.map(Pair => Pair.join(' measured ')).join(', ')}${Resolution ? ` resolution ${Resolution}` : ''}${
      Timebase ? ` timebase ${Timebase}` : ''}`;
    test(`calibration at ${Named}: as the tool's pairs`, async () => {
      const Path = WriteImage(Folder, 'pairs.bin', Image);
      const Arguments = ['patch', Path, ...PairArguments(Pairs, Resolution, Timebase), '--dry-run'];
      const Expected = ToolJson(...Arguments);
      const Said = ToolSays(...Arguments);
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await FillPairs(Page, Pairs, Resolution, Timebase);
        assert.equal(await ShownNewBlock(Page), Expected.new_block);
        assert.equal(await TextOf(Page, '#calibration-result'), CalibrationNote(Said));
        assert.equal((await TextOf(Page, '#calibration-result')).includes(English.withinUncertainty), Expected.within_uncertainty);
        assert.deepEqual((await ShownOutputs(Page)).map(Row => Row.shown), Said.outputs);
        // Asked for, the note's figures are the exact ones.
        await Page.check('#exact');
        assert.equal(await TextOf(Page, '#calibration-result'), ExactNote(Expected, Timebase));
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
      });
    });
  }

  test('a removed pair counts no more; a pair left empty is named at its field', async () => {
    const Path = WriteImage(Folder, 'pairs.bin', Image);
    const Kept = [['10000000', '10000010'], ['1000', '1000.01']];
    const Expected = ToolJson('patch', Path, ...PairArguments(Kept), '--dry-run');
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, Path);
      await FillPairs(Page, [Kept[0], ['12345', '99999'], Kept[1]]);
      assert.equal(await TextOf(Page, '#pair-2 legend'), English.pairLegend(2));
      await Page.click('#pair-2 .remove');
      assert.equal(await Page.locator('#pair-2').count(), 0);
      assert.equal(await TextOf(Page, '#pair-3 legend'), English.pairLegend(2), 'the pairs are numbered by their place');
      assert.equal(await ShownNewBlock(Page), Expected.new_block);
      await Page.click('#add-pair');
      assert.equal(await Page.evaluate(() => document.activeElement.id), 'set-4', 'the new pair takes the focus');
      await Page.fill('#set-4', '100');
      await FillAsTyped(Page, '#measured-4', '');
      await Page.keyboard.press('Tab');
      await ExpectRefused(Page, Downloads, '#measured-4-alert', English.measuredEmpty);
      assert.equal(await Page.getAttribute('#measured-4', 'aria-invalid'), 'true');
      assert.equal(await Page.getAttribute('#measured-4', 'aria-describedby'), 'measured-4-alert');
      await Page.click('#pair-4 .remove');
      assert.equal(await ShownNewBlock(Page), Expected.new_block);
      assert.equal(await Page.isEnabled('#download'), true);
    });
  });

  // The measured texts go to the core as one text; one longer than the
  // core's buffer is refused at its own field, the pairs before it are read.
  test('a measured text longer than the core takes is refused at its own pair', async () => {
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, WriteImage(Folder, 'pairs.bin', Image));
      await FillPairs(Page, [['10000000', '10000010'], ['1000', '1'.repeat(5000)]]);
      await Page.keyboard.press('Tab');
      await Page.focus('#measured-2');
      await Page.keyboard.press('Tab');
      await ExpectRefused(Page, Downloads, '#measured-2-alert', English.notNumber(`${'1'.repeat(39)}…`));
      assert.equal(await TextOf(Page, '#measured-alert'), '');
      assert.equal(await Page.getAttribute('#measured', 'aria-invalid'), 'false');
    });
  });

  test(`at most ${Limits.readings} pairs, as the core takes`, async () => {
    await WithPage(async Page => {
      await Page.check('#mode-calibration');
      assert.equal(await TextOf(Page, '#set-hint'), English.setHint(Limits));
      for (let Added = 1; Added < Limits.readings; ++Added) await Page.click('#add-pair');
      assert.equal(await Page.locator('#pairs .pair').count(), Limits.readings);
      assert.equal(await Page.isDisabled('#add-pair'), true);
    });
  });

  // A far calibration: the deviation said, the confirmation asked for, and
  // then the block --force gives; the settle delay does not lose the state.
  test('a calibration far from the image\'s crystal asks for the confirmation, then gives --force\'s block', async () => {
    const Path = WriteImage(Folder, 'far.bin', Image);
    const Pairs = [['10000000', '10100000'], ['1000000', '1010000']];
    const Arguments = ['patch', Path, ...PairArguments(Pairs), '--dry-run'];
    const Refused = RunTool(...Arguments);
    assert.equal(Refused.status, 1);
    const [, Crystal, Ppm] = Refused.stderr.match(/crystal at (\S+) Hz, (\S+) ppm/);
    const Expected = ToolJson(...Arguments, '--force');
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, Path);
      await FillPairs(Page, Pairs);
      await Page.waitForTimeout(1000); // past the settle delay
      await Page.focus('#measured');
      await Page.keyboard.press('Tab');
      await ExpectRefused(Page, Downloads, '#measured-alert', English.calibrationTooFar(Crystal, Ppm, Limits));
      assert.equal(await Page.isVisible('#outputs'), false, 'no outputs before the confirmation');
      await Page.check('#force');
      await Page.waitForTimeout(1000);
      assert.equal(await TextOf(Page, '#measured-alert'), '');
      assert.equal(await ShownNewBlock(Page), Expected.new_block);
      assert.equal(await TextOf(Page, '#calibration-result'), CalibrationNote(ToolSays(...Arguments, '--force'), true));
      const Saved = await Download(Page);
      assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
      await Page.uncheck('#force');
      assert.equal(await Page.isDisabled('#download'), true, 'the confirmation taken back');
    });
  });

  // Readings that disagree: the one the tool names is named at its measured
  // value, with the crystal it alone implies and the others'; the
  // confirmation then gives --force's block.
  test('readings that disagree are refused at the one the tool names until confirmed, then give --force\'s block', async () => {
    const Path = WriteImage(Folder, 'disagree.bin', Image);
    const Pairs = [['1000000', '1000008.0'], ['10000000', '10000010.0'], ['12345678', '12345690.3']];
    const Arguments = ['patch', Path, ...PairArguments(Pairs), '--dry-run'];
    const Refused = RunTool(...Arguments);
    assert.equal(Refused.status, 1);
    const [, Named, Alone, Others] = Refused.stderr.match(/reading (\d+) .* at (\S+) Hz, the others at (.+) Hz;/);
    const Expected = ToolJson(...Arguments, '--force');
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, Path);
      await FillPairs(Page, Pairs);
      const Alert = `#measured${Named === '1' ? '' : `-${Named}`}`;
      await Page.focus(Alert);
      await Page.keyboard.press('Tab');
      await ExpectRefused(Page, Downloads, `${Alert}-alert`, English.disagree(Number(Named), Alone, Others));
      await Page.check('#force');
      assert.equal(await TextOf(Page, `${Alert}-alert`), '');
      assert.equal(await ShownNewBlock(Page), Expected.new_block);
      assert.equal(await TextOf(Page, '#calibration-result'), CalibrationNote(ToolSays(...Arguments, '--force')));
      const Saved = await Download(Page);
      assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
    });
  });

  // Readings in the wrong place, a timebase or a reading's own resolution
  // that cannot be read: refused as the tool refuses them (status 2), said at
  // the field.
  const Misplaced = [
    [[['1000000', '1000.0025']], '#measured', () => `${English.farFromSet('1000.0025')} ${English.kilohertz('1000002.5')}`],
    [[['1000000', '1.0000025']], '#measured', () => `${English.farFromSet('1.0000025')} ${English.megahertz('1000002.5')}`],
    [[['10000000', '1000002.5'], ['1000000', '10000025']], '#measured', () => `${English.farFromSet('1000002.5')} ${English.crosswise(2)}`],
    [[['10000000', '10000010'], ['1000000', '1000001', '0,5']], '#res-2', () => `${English.resolutionMalformed('0,5', Limits)} ${English.decimalComma('0.5')}`],
    [[['10000000', '10000010']], '#timebase', () => English.timebaseMalformed('2000', Limits), '2000'],
    [[['10000000', '10000010']], '#timebase', () => English.timebaseMalformed('-1', Limits), '-1'],
  ];
  for (const [Pairs, Field, Message, Timebase = ''] of Misplaced) {
    test(`${Field} of ${JSON.stringify(Pairs)}${Timebase ? ` timebase ${Timebase}` : ''}: refused at the field`, async () => {
      const Path = WriteImage(Folder, 'misplaced.bin', Image);
      assert.equal(RunTool('patch', Path, ...PairArguments(Pairs, '', Timebase), '--dry-run').status, 2);
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Path);
        await FillPairs(Page, Pairs, '', Timebase);
        await Page.focus(Field);
        await Page.keyboard.press('Tab');
        await ExpectRefused(Page, Downloads, `${Field}-alert`, Message());
      });
    });
  }

  // A decimal comma, digits in groups or a unit: the tool names the same
  // reason, and the same number meant.
  const Hints = [
    ['#crystal', '50,5', English.decimalComma('50.5')],
    ['#crystal', '1,25E8', English.decimalComma('1.25E8')],
    ['#crystal', '125 000 000', English.separators('125000000')],
    ['#crystal', '125.000.000', English.separators('125000000')],
    ['#crystal', '125 MHz', English.unit('125000000', '125e6')],
    ['#crystal', '125MHz', English.unit('125000000', '125e6')],
    ['#measured', '10000010,5', English.decimalComma('10000010.5')],
    ['#measured', '10 MHz', English.unit('10000000', '10e6')],
    ['#measured', '10 000 010', English.separators('10000010')],
    ['#resolution', '0,1', English.decimalComma('0.1')],
    ['#resolution', '1Hz', English.unit('1')],
  ];
  for (const [Field, Typed, Hint] of Hints) {
    test(`${Field} ${JSON.stringify(Typed)}: the hint for it`, async () => {
      const Path = WriteImage(Folder, 'hint.bin', Image);
      const Option = { '#crystal': ['--crystal', Typed], '#measured': ['--at', '10000000', '--measured', Typed],
        '#resolution': ['--at', '10000000', '--measured', '10000010', '--resolution', Typed] }[Field];
      const Run = RunTool('patch', Path, ...Option, '--dry-run');
      assert.equal(Run.status, 2);
      // The tool's clause after "is not a number: " is the page's sentence.
      assert.equal(Sentence(Run.stderr.match(/is not a number: (.*)\n/)[1]), Hint);
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Path);
        if (Field === '#crystal') {
          await Page.fill('#crystal', Typed);
        } else {
          await FillPairs(Page, [['10000000', Field === '#measured' ? Typed : '10000010']], Field === '#resolution' ? Typed : '');
          await Page.focus(Field);
        }
        await Page.keyboard.press('Tab');
        const Said = Field === '#resolution' ? English.resolutionMalformed(Typed, Limits) : English.notNumber(Typed);
        await ExpectRefused(Page, Downloads, `${Field}-alert`, `${Said} ${Hint}`);
      });
    });
  }

  test('a resolution of 0 or below is refused, as the tool refuses it', async () => {
    const Path = WriteImage(Folder, 'hint.bin', Image);
    for (const Resolution of ['0', '-1']) {
      assert.equal(RunTool('patch', Path, '--at', '10000000', '--measured', '10000010', '--resolution', Resolution, '--dry-run').status, 2);
    }
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, Path);
      for (const Resolution of ['0', '-1']) {
        await FillPairs(Page, [['10000000', '10000010']], Resolution);
        await Page.keyboard.press('Tab');
        await ExpectRefused(Page, Downloads, '#resolution-alert', English.resolutionMalformed(Resolution, Limits));
      }
    });
  });
});

// ---- Refusals -----------------------------------------------------------------------

// The message shown, the button disabled, no download even when pressed.
async function ExpectRefused(Page, Downloads, AlertSelector, Message) {
  assert.equal(await TextOf(Page, AlertSelector), Message);
  assert.equal(await Page.getAttribute(AlertSelector, 'role'), 'alert');
  assert.equal(await Page.isDisabled('#download'), true);
  assert.equal(await TextOf(Page, '#download-note'), English.downloadBlocked(Message));
  await Page.evaluate(() => document.getElementById('download').click());
  await Page.waitForTimeout(50);
  assert.equal(Downloads.length, 0, 'a download started');
}


describe('the page refuses what cannot be written, with the reason', () => {
  const Images = [
    ['no frame', ImageBytes(1000), English.unframed],
    ['35 bytes', ImageBytes(35), English.shortFile('35 bytes')],
    ['1 byte', ImageBytes(1), English.shortFile('1 byte')],
    ['empty', Buffer.alloc(0), English.emptyFile],
    ['the frame on one end only', ImageBytes(500, `00FF${Block125MHz.slice(4, 68)}FFFF`), English.unframed],
  ];
  for (const [Name, Bytes, Message] of Images) {
    test(`image ${Name}`, async () => {
      const Path = WriteImage(Folder, 'refused.bin', Bytes);
      assert.equal(RunTool('patch', Path, '--crystal', '125000000', '--dry-run').status, 1, 'the tool refuses it too');
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', '125000000');
        await ExpectRefused(Page, Downloads, '#image-alert', Message);
      });
    });
  }

  const Fields = [
    // empty and malformed
    ['', English.crystalEmpty],
    ['   ', English.crystalEmpty],
    ['12abc', English.notNumber('12abc')],
    ['1e', English.notNumber('1e')],
    ['125 000 000', `${English.notNumber('125 000 000')} ${English.separators('125000000')}`],
    ['1,25E8', `${English.notNumber('1,25E8')} ${English.decimalComma('1.25E8')}`],
    ['1'.repeat(65), English.notNumber(`${'1'.repeat(39)}…`)],
    // no usable block: below the range, a 1 Hz word of 0 above it, not positive
    ['20000000', English.noValidBlock('20000000', 207)],
    ['1', English.noValidBlock('1', 207)],
    ['1e-4940', English.noValidBlock('1e-4940', 205)],
    ['8589934592', English.wordOfZero('8589934592')],
    ['1e30', English.wordOfZero('1e30')],
    ['1e4000', English.wordOfZero('1e4000')],
    ['0', English.notPositive('0')],
    ['-19999999', English.notPositive('-19999999')],
    ['-125000000', English.notPositive('-125000000')],
    // a crystal typed in megahertz
    ['125.000001', `${English.noValidBlock('125.000001', 207)} ${English.megahertz('125000001')}`],
    ['  20.0000047 ', `${English.noValidBlock('20.0000047', 207)} ${English.megahertz('20000004.7')}`],
  ];
  for (const [Crystal, Message] of Fields) {
    test(`crystal field ${JSON.stringify(Crystal.length > 20 ? `${Crystal.slice(0, 20)}...` : Crystal)}`, async () => {
      const Path = WriteImage(Folder, 'field.bin', ImageBytes(1000, Block125MHz));
      if (Crystal.trim() !== '') assert.notEqual(RunTool('patch', Path, '--crystal', Crystal, '--dry-run').status, 0, 'the tool refuses it too');
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Path);
        await FillAsTyped(Page, '#crystal', Crystal);
        await Page.keyboard.press('Tab'); // a field's problem is said once the field is left
        await ExpectRefused(Page, Downloads, '#crystal-alert', Message);
      });
    });
  }

  // A block for 2^33 Hz has a 1 Hz word of 0: setting 1 Hz gives no increment.
  const Block2To33 = '00FF004C4B400007A1200000C35000001388000001F40000003200000005' + '00000000FF00';
  const Calibrations = [
    ['', '10000000', '#set-alert', English.setEmpty, Block125MHz],
    ['0', '10000000', '#set-alert', English.setMalformed(Limits), Block125MHz],
    ['1.5', '10000000', '#set-alert', English.setMalformed(Limits), Block125MHz],
    ['100000000', '10000000', '#set-alert', English.setMalformed(Limits), Block125MHz],
    ['10000000', '', '#measured-alert', English.measuredEmpty, Block125MHz],
    ['10000000', 'ten', '#measured-alert', English.notNumber('ten'), Block125MHz],
    ['1', '1', '#set-alert', English.incrementZero, Block2To33],
  ];
  for (const [SetHz, MeasuredHz, Alert, Message, Block] of Calibrations) {
    test(`calibration at ${JSON.stringify(SetHz)} measured ${JSON.stringify(MeasuredHz)}`, async () => {
      const Path = WriteImage(Folder, 'calibration.bin', ImageBytes(1000, Block));
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Path);
        await Page.check('#mode-calibration');
        await FillAsTyped(Page, '#set', SetHz);
        await FillAsTyped(Page, '#measured', MeasuredHz);
        await Page.keyboard.press('Tab');
        await ExpectRefused(Page, Downloads, Alert, Message);
      });
    });
  }

  test('nothing chosen yet', async () => {
    await WithPage(async (Page, Downloads) => {
      await Page.fill('#crystal', '125000000');
      assert.equal(await Page.isDisabled('#download'), true);
      assert.equal(await TextOf(Page, '#download-note'), English.downloadBlocked(English.noImage));
      assert.equal(Downloads.length, 0);
    });
  });
});

// ---- Where it runs and how it is used -----------------------------------------------------

describe('the page on its own, by keyboard, in Polish, on a phone', () => {
  test('from a static web server: no request but the page itself', async () => {
    const Server = createServer((Request, Response) => {
      Response.writeHead(Request.url === '/quarzset.html' ? 200 : 404, { 'content-type': 'text/html' });
      Response.end(Request.url === '/quarzset.html' ? readFileSync(PagePath) : '');
    });
    await new Promise(Listening => Server.listen(0, '127.0.0.1', Listening));
    const Url = `http://127.0.0.1:${Server.address().port}/quarzset.html`;
    try {
      await WithPage(async Page => {
        const Path = WriteImage(Folder, 'served.bin', ImageBytes(100, Block125MHz));
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', '50000000');
        assert.equal(await ShownNewBlock(Page), Block50MHz);
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(ImageBytes(100, Block125MHz), Block50MHz)));
      }, { url: Url });
    } finally {
      Server.close();
    }
  });

  test('a dropped image is taken like a chosen one', async () => {
    await WithPage(async Page => {
      await Page.evaluate(([Hex, Name]) => {
        const Bytes = new Uint8Array(Hex.match(/../g).map(Byte => parseInt(Byte, 16)));
        const Dropped = new DataTransfer();
        Dropped.items.add(new File([Bytes], Name));
        document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: Dropped, bubbles: true, cancelable: true }));
      }, [ImageBytes(64, Block50MHz).toString('hex'), 'dropped.bin']);
      await Page.waitForFunction(() => document.documentElement.dataset.filesShown === '1');
      assert.equal(await TextOf(Page, '#fact-name'), 'dropped.bin');
      await Page.fill('#crystal', '125000000');
      assert.equal(await ShownNewBlock(Page), Block125MHz);
      const Saved = await Download(Page);
      assert.equal(Saved.name, DownloadName('dropped.bin', Saved.bytes));
    });
  });

  test('keyboard alone: every control reached by Tab, focus visible, the download by Enter', async () => {
    const Path = WriteImage(Folder, 'keys.bin', ImageBytes(100, Block125MHz));
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      const Reached = [];
      for (let Press = 0; Press < 20; ++Press) {
        await Page.keyboard.press('Tab');
        const Focused = await Page.evaluate(() => {
          const Here = document.activeElement;
          const Ring = getComputedStyle(Here);
          return { id: Here.id || Here.dataset.language || Here.tagName, outline: Ring.outlineStyle, width: parseFloat(Ring.outlineWidth) };
        });
        assert.notEqual(Focused.outline, 'none', `no visible focus on ${Focused.id}`);
        assert.ok(Focused.width >= 2, `thin focus ring on ${Focused.id}`);
        Reached.push(Focused.id);
        if (Focused.id === 'crystal') await Page.keyboard.type('50000000');
        if (Focused.id === 'SUMMARY') break;
      }
      // What is typed and what is downloaded first, then the tables.
      const Order = ['en', 'pl', 'image', 'mode-crystal', 'crystal', 'download', 'exact', 'outputs-region', 'SUMMARY'];
      for (const Control of Order) assert.ok(Reached.includes(Control), `${Control} not reached: ${Reached.join(' ')}`);
      const Places = Order.map(Control => Reached.indexOf(Control));
      assert.deepEqual(Places, [...Places].sort((A, B) => A - B), Reached.join(' '));
      await Page.focus('#download');
      const [Saved] = await Promise.all([Page.waitForEvent('download'), Page.keyboard.press('Enter')]);
      assert.ok(FileBytes(await Saved.path()).equals(Patched(ImageBytes(100, Block125MHz), Block50MHz)));
      // The mode by arrow keys, as radio buttons go.
      await Page.focus('#mode-crystal');
      await Page.keyboard.press('ArrowDown');
      assert.equal(await Page.isChecked('#mode-calibration'), true);
      assert.equal(await Page.isVisible('#set'), true);
      // A pair added and removed by the keyboard.
      await Page.focus('#add-pair');
      await Page.keyboard.press('Enter');
      assert.equal(await Page.evaluate(() => document.activeElement.id), 'set-2');
      await Page.focus('#pair-2 .remove');
      await Page.keyboard.press('Enter');
      assert.equal(await Page.locator('#pair-2').count(), 0);
      assert.equal(await Page.evaluate(() => document.activeElement.id), 'add-pair');
    });
  });

  test('every field has its label', async () => {
    await WithPage(async Page => {
      await Page.check('#mode-calibration');
      for (const [Label, Id] of [[English.imageLabel, 'image'], [English.setLabel, 'set'], [English.measuredLabel, 'measured']])
        assert.equal(await Page.getByLabel(Label, { exact: true }).getAttribute('id'), Id);
      await Page.check('#mode-crystal');
      assert.equal(await Page.getByLabel('Crystal frequency (Hz)', { exact: true }).getAttribute('id'), 'crystal');
      assert.equal(await Page.getByLabel('Firmware image', { exact: true }).getAttribute('type'), 'file');
      assert.equal(await TextOf(Page, '#download'), 'Download patched image');
    });
  });

  test('Polish: labels, messages and the page language switch, and back', async () => {
    const Path = WriteImage(Folder, 'polski.bin', ImageBytes(1000));
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      await Page.click('[data-language=pl]');
      assert.equal(await Page.getAttribute('html', 'lang'), 'pl');
      assert.equal(await Page.getByLabel('Częstotliwość kwarcu (Hz)', { exact: true }).getAttribute('id'), 'crystal');
      assert.equal(await Page.getByLabel('Plik oprogramowania (firmware)', { exact: true }).getAttribute('id'), 'image');
      assert.equal(await TextOf(Page, '#download'), 'Pobierz zmieniony plik');
      assert.equal(await TextOf(Page, '#image-alert'), Polish.unframed);
      assert.equal(await Page.getAttribute('[data-language=pl]', 'aria-pressed'), 'true');
      await Page.click('[data-language=en]');
      assert.equal(await Page.getAttribute('html', 'lang'), 'en');
      assert.equal(await TextOf(Page, '#image-alert'), English.unframed);
    });
    // The new texts in Polish: the crystal in a word, the outputs, the
    // measurements, a hint.
    await WithPage(async Page => {
      await Page.click('[data-language=pl]');
      await ChooseImage(Page, WriteImage(Folder, 'polski.bin', ImageBytes(1000, Block125MHz)));
      const Shown = await Page.evaluate(() => document.getElementById('made-for').textContent);
      assert.ok(Shown.startsWith('Obliczony dla kwarcu 125 MHz (125000000 Hz; blok jest taki sam'), Shown);
      await Page.fill('#crystal', '50e6');
      assert.equal(await TextOf(Page, '#outputs-caption'), Polish.outputsCaption('50000000.000'));
      assert.equal(await TextOf(Page, '#outputs tbody tr:first-child td:last-child'), Polish.below('0.001'));
      await Page.fill('#crystal', '50,5');
      await Page.keyboard.press('Tab');
      assert.equal(await TextOf(Page, '#crystal-alert'), `${Polish.notNumber('50,5')} ${Polish.decimalComma('50.5')}`);
      await FillPairs(Page, [['10000000', '10000010'], ['1000', '1000.01']]);
      assert.equal(await TextOf(Page, '#pair-2 legend'), Polish.pairLegend(2));
      assert.equal(await TextOf(Page, '#pair-2 .remove'), Polish.removePair);
      const Told = ToolSays('patch', WriteImage(Folder, 'polski-pairs.bin', ImageBytes(1000, Block125MHz)),
                            ...PairArguments([['10000000', '10000010'], ['1000', '1000.01']]), '--dry-run');
      assert.equal(await TextOf(Page, '#calibration-result'), CalibrationNote(Told, false, Polish));
      await ChooseImage(Page, WriteImage(Folder, 'polski-zero.bin', ImageBytes(100, `00FF${'0'.repeat(64)}FF00`)));
      assert.ok((await TextOf(Page, '#made-for')).startsWith(Polish.madeForNone('8.589935E+16', '1.189731E+4932')));
    });
  });

  test('Polish: every fixed text is the catalog\'s Polish for the English one shown', async () => {
    const Polished = new Map(Catalog.template.map(Entry => [`${Entry.context ?? ''}\u0004${Entry.id}`,
      Said('pl', Entry.id, {}, { context: Entry.context })]));
    // The markup's texts and the tables' headings the script writes.
    const FixedTexts = Page => Page.evaluate(() => [...document.querySelectorAll('[data-text], thead th')].map(Each => Each.textContent));
    let InEnglish, InPolish, Buttons;
    await WithPage(async Page => {
      InEnglish = await FixedTexts(Page);
      await Page.click('[data-language=pl]');
      InPolish = await FixedTexts(Page);
      Buttons = await Page.locator('[data-language]').allTextContents();
    });
    assert.equal(InPolish.length, InEnglish.length);
    assert.ok(InEnglish.length > 40, `${InEnglish.length} texts`);
    const Limited = Text => Text.replace(/\d+/g, '#');
    InEnglish.forEach((English, At) => {
      // A text that states a limit is compared with its numbers as "#".
      const Entry = Catalog.template.find(Each => Each.context === null && Limited(Each.id.replace(/\{\w+\}/g, '0')) === Limited(English));
      assert.ok(Entry, `"${English}" is no entry of the catalog`);
      assert.equal(Limited(InPolish[At]), Limited(Polished.get(`\u0004${Entry.id}`).replace(/\{\w+\}/g, '0')), English);
    });
    // Each language's button in its own words, the English text of the entry in the template.
    assert.deepEqual(Buttons, ['English', Said('pl', 'English', {}, { context: "the language's own name" })]);
    assert.equal(Buttons[1], 'Polski');
  });

  // The texts the page and the commands share are one entry of the catalog:
  // what the tool says under a Polish locale is what the Polish page shows.
  test('Polish: a hint, a refusal and the steps\' tables in the commands\' words and the page\'s', async () => {
    const Path = WriteImage(Folder, 'wspolne.bin', ImageBytes(1000, Block125MHz));
    const InPolish = (...Arguments) => RunToolIn({ LANG: 'pl_PL.UTF-8' }, 'patch', Path, ...Arguments).stderr;
    const Separators = InPolish('--crystal', '125 000 000').match(/nie jest liczbą: (.*)\n/)[1];
    assert.equal(Separators, Said('pl', 'write the digits without separators ({suggested})', { suggested: '125000000' }));
    const NotPositive = InPolish('--crystal', '0').match(/^quarzset: (.*); nic nie zapisano\n$/)[1];
    assert.equal(NotPositive, `${Said('pl', 'the crystal {crystal} Hz is not positive', { crystal: '0' })}; ${
      Said('pl', 'usable crystals are from about {low} to {high}', { low: '20 MHz', high: '8.59 GHz' })}`);
    const [, Megahertz, Meant] = InPolish('--crystal', '125.000001').match(/^quarzset: (.*); nic nie zapisano; (.*)\n$/);
    const Inspected = RunToolIn({ LANG: 'pl_PL.UTF-8' }, 'inspect', Path).stdout;
    await WithPage(async Page => {
      await Page.click('[data-language=pl]');
      await ChooseImage(Page, Path);
      for (const [Typed, Alert] of [['125 000 000', `${Polish.notNumber('125 000 000')} ${Sentence(Separators)}`],
                                    ['0', Sentence(NotPositive)], ['125.000001', `${Sentence(Megahertz)} ${Sentence(Meant)}`]]) {
        await Page.fill('#crystal', Typed);
        await Page.keyboard.press('Tab');
        assert.equal(await TextOf(Page, '#crystal-alert'), Alert);
      }
      // The tables' headings and the facts' labels, as inspect's text has them.
      const Headings = async Table => (await Page.locator(`${Table} thead th`).allTextContents());
      const HeadingsSaid = Start => Inspected.split('\n').find(Line => Line.startsWith(Start)).split(/ {2,}/);
      const Words = HeadingsSaid(`${Said('pl', 'Step')}      ${Said('pl', 'Word')}`);
      const Outputs = HeadingsSaid(`${Said('pl', 'Step')}      ${Said('pl', 'Output (Hz)')}`);
      assert.deepEqual(await Headings('#words'), [...Words, ...Outputs.slice(1)]);
      assert.deepEqual(await Headings('#outputs'), Outputs);
      // The size, the offset and the frame, which inspect's text states too.
      const Labels = (await Page.locator('#inspect div:not([hidden]) > dt').allTextContents()).slice(1, 4);
      assert.deepEqual(Labels, ['Size', 'Block offset', 'Frame bytes'].map(Label => Said('pl', Label)));
      for (const Label of Labels) assert.match(Inspected, new RegExp(`^${Label}: `, 'm'), Label);
    });
  });

  test('a phone\'s width: nothing wider than the screen, the tables scroll on their own', async () => {
    const Path = WriteImage(Folder, 'phone.bin', ImageBytes(1000, Block125MHz));
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      await Page.fill('#crystal', '50000000');
      const Widths = await Page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        screen: window.innerWidth,
        input: document.getElementById('crystal').getBoundingClientRect().right,
        button: document.getElementById('download').getBoundingClientRect().right,
      }));
      assert.ok(Widths.page <= Widths.screen, `page ${Widths.page} px on a ${Widths.screen} px screen`);
      assert.ok(Widths.input <= Widths.screen && Widths.button <= Widths.screen);
    }, { viewport: { width: 360, height: 740 } });
  });
});

// ---- While things change ----------------------------------------------------------------

// Holds every read of a file's bytes while window.HoldReads is set, until
// window.ReleaseReads() is called; the page's own module is not a file.
function HoldFileReads() {
  const Read = Blob.prototype.arrayBuffer;
  let Waiting = [];
  window.HoldReads = false;
  window.ReleaseReads = () => {
    window.HoldReads = false;
    for (const Go of Waiting.splice(0)) Go();
  };
  window.ReadsHeld = () => Waiting.length;
  Blob.prototype.arrayBuffer = function HeldRead() {
    if (!window.HoldReads) return Read.call(this);
    return new Promise(Go => Waiting.push(Go)).then(() => Read.call(this));
  };
}

// What the page offers for the file: the name it shows, whether the facts
// show, the old block, the button and its note.
async function Offered(Page) {
  return {
    status: await TextOf(Page, '#image-status'),
    inspect: await Page.isVisible('#inspect'),
    oldBlock: (await Page.locator('#blocks tbody tr td:nth-child(2)').allTextContents()).join('').replace(/\s/g, ''),
    download: await Page.isEnabled('#download'),
    note: await TextOf(Page, '#download-note'),
  };
}

const Nothing = { status: English.noFile, inspect: false, oldBlock: '—'.repeat(10), download: false, note: English.downloadBlocked(English.noImage) };

async function ChooseByChooser(Page, Path) {
  const Shown = Number(await Page.evaluate(() => document.documentElement.dataset.filesShown ?? 0));
  const Status = await TextOf(Page, '#image-status');
  const [Chooser] = await Promise.all([Page.waitForEvent('filechooser'), Page.click('#image')]);
  // The browser tells of a choice only when it differs from what the input
  // holds: the same file again is told only if the input was emptied first.
  // What is shown stays until a file is chosen.
  assert.equal(await Page.evaluate(() => document.getElementById('image').files.length), 0, 'the chooser opened on a file');
  assert.equal(await TextOf(Page, '#image-status'), Status);
  await Chooser.setFiles(Path);
  await Page.waitForFunction(Count => Number(document.documentElement.dataset.filesShown ?? 0) > Count, Shown);
}

describe('every value shown and every download belong to the file the chooser names', () => {
  test('while a file is read: its name, "reading", nothing of the file before, no download', async () => {
    const First = WriteImage(Folder, 'first.bin', ImageBytes(500, Block125MHz));
    const Second = WriteImage(Folder, 'second.bin', ImageBytes(700, Block50MHz));
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, First);
      await Page.fill('#crystal', '50000000');
      assert.equal(await Page.isEnabled('#download'), true);
      await Page.evaluate(() => { window.HoldReads = true; });
      await Page.setInputFiles('#image', Second);
      await Page.waitForFunction(() => window.ReadsHeld() > 0);
      assert.deepEqual(await Offered(Page), {
        status: English.reading('second.bin'), inspect: false, oldBlock: '—'.repeat(10), download: false,
        note: English.downloadBlocked(English.stillReading),
      });
      await Page.evaluate(() => document.getElementById('download').click());
      await Page.evaluate(() => window.ReleaseReads());
      await Page.waitForFunction(() => document.documentElement.dataset.filesShown === '2');
      assert.equal(Downloads.length, 0, 'a download while reading');
      assert.equal(await TextOf(Page, '#fact-name'), 'second.bin');
      const Now = await Offered(Page);
      assert.equal(Now.oldBlock, Block50MHz);
      const Saved = await Download(Page);
      assert.equal(Saved.name, DownloadName('second.bin', Saved.bytes));
      assert.equal(Now.note, English.downloadReady(Saved.name));
      assert.ok(Saved.bytes.equals(ImageBytes(700, Block50MHz)), 'the second file, unchanged by a 50 MHz block');
    }, { init: HoldFileReads });
  });

  // Once ready, the page lays its view out with a block of its own and puts
  // it back: nothing of that block may stay, on the page or in what it computes.
  test('after the page readies itself for a first image, nothing of its own block stays', async () => {
    await WithPage(async Page => {
      // The page's warm-up runs in a task after its first frame: two frames and a task later it is done.
      await Page.evaluate(() => new Promise(Done => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(Done)))));
      assert.equal(await Page.evaluate(() => document.querySelector('main').innerHTML), await Page.evaluate(() => window.MainAtReady));
      await Page.fill('#crystal', '125000000');
      assert.deepEqual(await Offered(Page), Nothing);
      assert.equal(await ShownNewBlock(Page), Block125MHz);
      const Path = WriteImage(Folder, 'after-warm-up.bin', ImageBytes(300, Block125MHz));
      await ChooseImage(Page, Path);
      assert.equal(await TextOf(Page, '#fact-name'), 'after-warm-up.bin');
      assert.equal((await Offered(Page)).oldBlock, Block125MHz);
    }, {
      init: () => {
        new MutationObserver((Changes, Observer) => {
          window.MainAtReady = document.querySelector('main').innerHTML;
          Observer.disconnect();
        }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
      },
    });
  });

  test('the same file chosen again after it changed is read again', async () => {
    const Path = WriteImage(Folder, 'changing.bin', ImageBytes(400, Block125MHz));
    await WithPage(async Page => {
      await ChooseByChooser(Page, Path);
      assert.equal((await Offered(Page)).oldBlock, Block125MHz);
      WriteImage(Folder, 'changing.bin', ImageBytes(400, Block50MHz));
      await ChooseByChooser(Page, Path);
      assert.equal((await Offered(Page)).oldBlock, Block50MHz);
      await Page.fill('#crystal', '125000000');
      const Saved = await Download(Page);
      assert.ok(Saved.bytes.equals(Patched(ImageBytes(400, Block50MHz), Block125MHz)));
    });
  });

  test('a file changed after it was shown is not saved from what was shown', async () => {
    const Path = WriteImage(Folder, 'changed.bin', ImageBytes(400, Block125MHz));
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, Path);
      await Page.fill('#crystal', '50000000');
      WriteImage(Folder, 'changed.bin', ImageBytes(420, Block50MHz));
      await Page.click('#download');
      await Page.waitForFunction(() => document.getElementById('download').disabled);
      await Page.waitForTimeout(100);
      assert.equal(Downloads.length, 0, 'saved a file that changed');
      // The browser refuses to read a file changed since it was chosen; the
      // page says so in its own words, and shows the file once chosen again.
      assert.equal(await TextOf(Page, '#image-alert'), English.readFailed);
      assert.equal(await TextOf(Page, '#download-note'), English.downloadBlocked(English.readFailed));
      await ChooseByChooser(Page, Path);
      assert.equal((await Offered(Page)).oldBlock, Block50MHz);
    });
  });

  test('the chooser opened, cancelled or emptied keeps the image shown until another file is chosen', async () => {
    const Path = WriteImage(Folder, 'cancelled.bin', ImageBytes(400, Block125MHz));
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      await Page.fill('#crystal', '50000000');
      const Shown = await Offered(Page);
      assert.equal(Shown.download, true);
      const [Chooser] = await Promise.all([Page.waitForEvent('filechooser'), Page.click('#image')]);
      assert.ok(Chooser);
      assert.deepEqual(await Offered(Page), Shown, 'the chooser only opened');
      // The user cancels: the browser names no file and says cancel.
      await Page.locator('#image').dispatchEvent('cancel');
      assert.deepEqual(await Offered(Page), Shown);
      await Page.setInputFiles('#image', []);
      assert.deepEqual(await Offered(Page), Shown);
      const Saved = await Download(Page);
      assert.ok(Saved.bytes.equals(Patched(ImageBytes(400, Block125MHz), Block50MHz)));
    });
  });

  test('a large image is read in its last bytes only; its download is its own bytes and the new block', async () => {
    // 2.3 GB: more than the browser would hand over in one piece.
    const Large = WriteSparseImage(Folder, 'large.bin', 2300000000, Block125MHz);
    const Medium = WriteSparseImage(Folder, 'medium.bin', 200000000, Block125MHz, { 0: 0x5A, 100000000: 0xA5, 199999963: 0x77 });
    try {
      await WithPage(async Page => {
        await ChooseImage(Page, Large);
        assert.equal(await TextOf(Page, '#fact-size'), '2300000000 bytes');
        assert.equal(await TextOf(Page, '#image-alert'), '');
        await Page.fill('#crystal', '50000000');
        assert.equal(await ShownNewBlock(Page), Block50MHz);
        assert.equal(await Page.isEnabled('#download'), true);

        await ChooseImage(Page, Medium);
        await Page.fill('#crystal', '50000000');
        const [Saved] = await Promise.all([Page.waitForEvent('download'), Page.click('#download')]);
        const SavedPath = await Saved.path();
        assert.equal(statSync(SavedPath).size, 200000000);
        const File = openSync(SavedPath, 'r');
        const At = (Offset, Count) => {
          const Bytes = Buffer.alloc(Count);
          readSync(File, Bytes, 0, Count, Offset);
          return Bytes.toString('hex').toUpperCase();
        };
        try {
          assert.deepEqual([At(0, 1), At(100000000, 1), At(199999963, 1), At(199999964, 36)], ['5A', 'A5', '77', Block50MHz]);
        } finally {
          closeSync(File);
        }
        await Saved.delete();
      });
      const Huge = WriteSparseImage(Folder, 'huge.bin', 2 ** 32 + 36, Block125MHz);
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Huge);
        await Page.fill('#crystal', '50000000');
        await ExpectRefused(Page, Downloads, '#image-alert', English.tooLarge(Limits));
      });
      unlinkSync(Huge);
    } finally {
      unlinkSync(Large);
      unlinkSync(Medium);
    }
  });
});

// ---- Messages --------------------------------------------------------------------------

// Counts the changes of each field's alert from now on.
async function CountAlerts(Page) {
  await Page.evaluate(() => {
    window.AlertChanges = {};
    for (const Field of ['crystal', 'set', 'measured', 'image']) {
      const Alert = document.getElementById(`${Field}-alert`);
      window.AlertChanges[Field] = 0;
      new MutationObserver(() => { window.AlertChanges[Field] += 1; }).observe(Alert, { childList: true, characterData: true, subtree: true });
    }
  });
}

const FieldState = (Page, Field) => Page.evaluate(Id => {
  const Input = document.getElementById(Id);
  return { alert: document.getElementById(`${Id}-alert`).textContent, invalid: Input.getAttribute('aria-invalid'), describedBy: Input.getAttribute('aria-describedby').split(' ') };
}, Field);

describe('a field\'s problem is said once, when it matters, tied to its field', () => {
  test('nothing said before anything is typed, in either mode', async () => {
    const Path = WriteImage(Folder, 'quiet.bin', ImageBytes(400, Block125MHz));
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      for (const Mode of ['#mode-crystal', '#mode-calibration']) {
        await Page.check(Mode);
        for (const Field of ['crystal', 'set', 'measured']) {
          const State = await FieldState(Page, Field);
          assert.equal(State.alert, '', `${Field} in ${Mode}`);
          assert.equal(State.invalid, 'false');
        }
      }
    });
  });

  const Typings = [
    // what is typed, the problem said after the pause, then after leaving the field
    ['125000000', ''],
    ['12abc', English.notNumber('12abc')],
    ['1', English.noValidBlock('1', 207)],
  ];
  for (const [Typed, Said] of Typings) {
    test(`typing ${JSON.stringify(Typed)} key by key: at most one announcement, after the pause`, async () => {
      const Path = WriteImage(Folder, 'typing.bin', ImageBytes(400, Block125MHz));
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await CountAlerts(Page);
        await Page.focus('#crystal');
        await Page.keyboard.type(Typed, { delay: 30 });
        assert.equal((await FieldState(Page, 'crystal')).alert, '', 'said while typing');
        await Page.waitForTimeout(1300);
        const State = await FieldState(Page, 'crystal');
        assert.equal(State.alert, Said);
        assert.equal(State.invalid, String(Said !== ''));
        assert.ok(State.describedBy.includes('crystal-alert'));
        // Said in a pause while the field has the focus, the problem waits its
        // turn (polite), rather than cutting in as an alert.
        assert.equal(await Page.getAttribute('#crystal-alert', 'aria-live'), 'polite');
        await Page.keyboard.press('Tab');
        const Changes = await Page.evaluate(() => window.AlertChanges);
        assert.deepEqual(Changes, { crystal: Said === '' ? 0 : 1, set: 0, measured: 0, image: 0 });
      });
    });
  }

  test('leaving a field says its problem at once; typing again takes it back', async () => {
    await WithPage(async Page => {
      await Page.fill('#crystal', '12a');
      await Page.keyboard.press('Tab');
      assert.deepEqual(await FieldState(Page, 'crystal'), { alert: English.notNumber('12a'), invalid: 'true', describedBy: ['crystal-hint', 'crystal-alert'] });
      assert.equal(await Page.getAttribute('#crystal-alert', 'aria-live'), null, 'said as an alert');
      await Page.focus('#crystal');
      await Page.keyboard.press('Backspace');
      assert.equal((await FieldState(Page, 'crystal')).invalid, 'false');
      assert.equal((await FieldState(Page, 'crystal')).alert, '');
    });
  });

  const Unseen = [
    ['125\u00A0000\u00A0000', `${English.notNumber('125\u00A0000\u00A0000')} ${English.separators('125000000')} ${English.unseen(English.noBreakSpace('U+00A0'))}`],
    ['\u00A0125000000', `${English.notNumber('\u00A0125000000')} ${English.unseen(English.noBreakSpace('U+00A0'))}`],
    ['125000000\u200B', `${English.notNumber('125000000\u200B')} ${English.unseen('U+200B')}`],
  ];
  for (const [Typed, Said] of Unseen) {
    test(`a pasted ${JSON.stringify(Typed)}: the character named, not trimmed away`, async () => {
      const Path = WriteImage(Folder, 'pasted.bin', ImageBytes(400, Block125MHz));
      assert.notEqual(RunTool('patch', Path, '--crystal', Typed, '--dry-run').status, 0, 'the tool refuses it too');
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', Typed);
        await Page.keyboard.press('Tab');
        assert.equal((await FieldState(Page, 'crystal')).alert, Said);
        assert.equal(await Page.isDisabled('#download'), true);
      });
    });
  }
});

// ---- Before the page's script runs -----------------------------------------------------

// Run before the page's own scripts: each frame's state just before it is
// painted (requestAnimationFrame), in window.Frames; with Hold, the page's
// unpacking held back until window.Release() is called, so that the page is
// as it is before its script runs.
function WatchFrames(Hold) {
  window.Frames = [];
  const Record = () => {
    const Main = document.querySelector('main');
    if (Main) {
      window.Frames.push({
        shown: !document.body.hidden, lang: document.documentElement.lang, download: document.getElementById('download').textContent,
        status: document.getElementById('image-status').textContent, rows: document.querySelectorAll('#blocks tbody tr').length,
      });
    }
    requestAnimationFrame(Record);
  };
  requestAnimationFrame(Record);
  if (!Hold) return;
  const Native = window.DecompressionStream;
  const Released = new Promise(Done => { window.Release = Done; });
  window.DecompressionStream = function Held(Format) {
    const Stream = new Native(Format);
    const Waiting = new TransformStream({ async transform(Part, Out) { await Released; Out.enqueue(Part); } });
    return { writable: Stream.writable, readable: Stream.readable.pipeThrough(Waiting) };
  };
}
const Frames = Page => Page.evaluate(() => new Promise(Done => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => Done(window.Frames))))));
const WhenUsable = Page => Page.waitForFunction(() => window.QuarzsetUsableAt !== undefined);

describe('the page is usable before its script runs', () => {
  test('its first view is painted whole, and is the one its script shows', async () => {
    await WithPage(async Page => {
      await WhenUsable(Page);
      const Before = await Frames(Page);
      assert.equal(await Page.evaluate(() => document.scripts.length), 1, 'the page\'s script has not run');
      assert.equal(await Page.getAttribute('html', 'data-ready'), null);
      assert.equal(await Page.isEnabled('#image'), true);
      const FirstView = await Page.evaluate(() => document.body.innerText);
      assert.ok(Before.length > 0, 'a frame painted before the page\'s script runs');
      for (const Frame of Before) assert.deepEqual(Frame, { shown: true, lang: 'en', download: English.download, status: English.noFile, rows: 10 });
      await Page.evaluate(() => window.Release());
      await Page.waitForSelector('html[data-ready=true]');
      await Frames(Page); // the page's warm-up done
      assert.equal(await Page.evaluate(() => document.body.innerText), FirstView);
      assert.equal(await TextOf(Page, '#download-note'), English.downloadBlocked(English.noImage));
    }, { ready: false, init: WatchFrames, initArgument: true });
  });

  const Ways = [
    ['chosen', (Page, Path) => Page.setInputFiles('#image', Path)],
    ['dropped', async (Page, Path) => {
      const Opened = await Page.evaluate(([Hex, Name]) => {
        const Dropped = new DataTransfer();
        Dropped.items.add(new File([new Uint8Array(Hex.match(/../g).map(Byte => parseInt(Byte, 16)))], Name));
        // Not prevented, the browser would open the file in the page's place.
        return document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: Dropped, bubbles: true, cancelable: true }));
      }, [FileBytes(Path).toString('hex'), 'early.bin']);
      assert.equal(Opened, false, 'the drop is the page\'s');
    }],
  ];
  for (const [Way, Take] of Ways) {
    test(`a file ${Way} before the core's module is ready is shown once it is`, async () => {
      const Path = WriteImage(Folder, 'early.bin', ImageBytes(300, Block125MHz));
      await WithPage(async Page => {
        await WhenUsable(Page);
        await Take(Page, Path);
        await Page.evaluate(() => window.Release());
        await Page.waitForFunction(() => document.documentElement.dataset.filesShown === '1');
        assert.equal(await TextOf(Page, '#fact-name'), 'early.bin');
        assert.equal((await Offered(Page)).oldBlock, Block125MHz);
        await Page.fill('#crystal', '50000000');
        assert.equal(await ShownNewBlock(Page), Block50MHz);
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(ImageBytes(300, Block125MHz), Block50MHz)));
      }, { ready: false, init: WatchFrames, initArgument: true });
    });
  }

  test('a crystal typed before the script runs is previewed once it runs', async () => {
    await WithPage(async Page => {
      await WhenUsable(Page);
      await Page.fill('#crystal', '125000000');
      await Page.evaluate(() => window.Release());
      await Page.waitForSelector('html[data-ready=true]');
      assert.equal(await ShownNewBlock(Page), Block125MHz);
    }, { ready: false, init: WatchFrames, initArgument: true });
  });

  test('a Polish browser: no frame painted before the page is in Polish', async () => {
    await WithPage(async Page => {
      await Page.waitForSelector('html[data-ready=true]');
      const Painted = (await Frames(Page)).filter(Frame => Frame.shown);
      assert.ok(Painted.length > 0);
      for (const Frame of Painted) assert.deepEqual(Frame, { shown: true, lang: 'pl', download: Polish.download, status: Polish.noFile, rows: 10 });
    }, { ready: false, context: { locale: 'pl-PL' }, init: WatchFrames, initArgument: false });
    // Held back, nothing of the page is shown.
    await WithPage(async Page => {
      await Page.waitForLoadState('load');
      await Frames(Page);
      assert.equal(await Page.isVisible('main'), false);
      assert.equal(await Page.isVisible('header'), false);
      await Page.evaluate(() => window.Release());
      await Page.waitForSelector('html[data-ready=true]');
      assert.equal(await TextOf(Page, '#download'), Polish.download);
    }, { ready: false, context: { locale: 'pl-PL' }, init: WatchFrames, initArgument: true });
  });
});

// ---- Without JavaScript, without WebAssembly -----------------------------------------------

describe('a browser that cannot run the page is told so', () => {
  test('scripts off: the page says what is missing and offers no form', async () => {
    const Opened = await OpenPage(Browser, { context: { javaScriptEnabled: false }, ready: false });
    try {
      const Page = Opened.page;
      assert.equal(await Page.isVisible('main'), false);
      assert.equal(await Page.isVisible('.language'), false);
      const Said = await Page.locator('noscript p').allTextContents();
      assert.equal(Said.length, 2);
      assert.match(Said[0], /JavaScript/);
      assert.equal(await Page.isVisible('noscript p[lang=en]'), true);
      assert.deepEqual(Opened.requests, [PageUrl]);
    } finally {
      await Opened.context.close();
    }
  });

  test('WebAssembly off (--jitless): the page says what is missing, every control off', async () => {
    const Jitless = await LaunchBrowser(['--js-flags=--jitless']);
    try {
      const Opened = await OpenPage(Jitless);
      const Page = Opened.page;
      assert.equal(await Page.getAttribute('html', 'data-ready'), 'no-webassembly');
      assert.equal(await TextOf(Page, '#page-alert'), English.noWebAssembly);
      assert.equal(await Page.getAttribute('#page-alert', 'role'), 'alert');
      for (const Control of ['#image', '#crystal', '#download']) assert.equal(await Page.isDisabled(Control), true, Control);
      assert.deepEqual(Opened.problems, []);
      assert.deepEqual(Opened.requests, [PageUrl]);
      await Opened.context.close();
    } finally {
      await Jitless.close();
    }
  });

  test('no decompression stream, or none for raw DEFLATE: the page inflates itself and computes the same block', async () => {
    const Path = WriteImage(Folder, 'inflated.bin', ImageBytes(200, Block50MHz));
    const Removals = [
      ['none at all', () => {
        delete window.DecompressionStream;
        window.Refused = 1;
      }],
      ['none for raw DEFLATE', () => {
        const Native = window.DecompressionStream;
        window.Refused = 0;
        window.DecompressionStream = function Refusing(Format) {
          if (Format !== 'deflate-raw') return new Native(Format);
          ++window.Refused;
          throw new TypeError(`unsupported: ${Format}`);
        };
      }],
    ];
    for (const [Missing, Removal] of Removals) {
      await WithPage(async Page => {
        assert.equal(await Page.getAttribute('html', 'data-ready'), 'true', Missing);
        assert.equal(await Page.evaluate(() => window.Refused), 1, Missing);
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', '125000000');
        assert.equal(await ShownNewBlock(Page), Block125MHz, Missing);
      }, { init: Removal });
    }
  });

  test('the policy allows the page\'s two scripts by their hashes, no form, no base, nothing else', async () => {
    const Opened = await OpenPage(Browser);
    try {
      const Page = Opened.page;
      const Policy = await Page.getAttribute('meta[http-equiv=Content-Security-Policy]', 'content');
      const Directives = Object.fromEntries(Policy.split(';').map(Each => Each.trim().split(/\s+/)).map(([Name, ...Values]) => [Name, Values]));
      assert.deepEqual(Directives['default-src'], ["'none'"]);
      assert.deepEqual(Directives['form-action'], ["'none'"]);
      assert.deepEqual(Directives['base-uri'], ["'none'"]);
      // The page's first script and the one it unpacks and adds.
      assert.equal(Directives['script-src'].filter(Source => Source.startsWith("'sha256-")).length, 2);
      assert.equal(await Page.locator('script').count(), 2);
      assert.ok(!Policy.includes('unsafe-inline'), Policy);
      assert.equal(await Page.getAttribute('html', 'data-ready'), 'true', 'the page\'s own script runs');
      // A script put in the page afterwards does not run.
      const Ran = await Page.evaluate(() => new Promise(Done => {
        document.addEventListener('securitypolicyviolation', () => Done(window.Injected === true), { once: true });
        const Injected = document.createElement('script');
        Injected.textContent = 'window.Injected = true;';
        document.body.appendChild(Injected);
      }));
      assert.equal(Ran, false);
    } finally {
      await Opened.context.close();
    }
  });
});

// ---- Names, marks, language ------------------------------------------------------------------

describe('names, marks and the language', () => {
  test('a file name with U+202E is isolated wherever it is shown', async () => {
    const Name = 'fw\u202Enib.exe.bin';
    const Path = WriteImage(Folder, Name, ImageBytes(400, Block125MHz));
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      await Page.fill('#crystal', '50000000');
      for (const Where of ['#fact-name', '#image-status']) {
        assert.equal(await Page.locator(`${Where} bdi`).textContent(), Name, Where);
      }
      const Saved = DownloadName(Name, Patched(ImageBytes(400, Block125MHz), Block50MHz));
      assert.equal(await Page.locator('#download-note bdi').textContent(), Saved);
      assert.equal(await TextOf(Page, '#download-note'), English.downloadReady(Saved));
    });
  });

  test('a word outside the shared range is marked in words, not by colour alone', async () => {
    const Path = WriteImage(Folder, 'outside.bin', ImageBytes(300, `${Block125MHz.slice(0, 60)}${Block50MHz.slice(60)}`));
    const Expected = ToolJson('inspect', Path);
    await WithPage(async Page => {
      await ChooseImage(Page, Path);
      const Marked = await Page.locator('#words tbody tr').evaluateAll(Rows => Rows.map(Row => Row.querySelector('th .flag')?.textContent ?? null));
      assert.deepEqual(Marked, Expected.words.map(Word => (Word.outside === 'true' || Word.outside === true ? English.outsideFlag : null)));
      assert.ok(Marked.some(Flag => Flag !== null));
    });
  });

  test('a Polish browser gets Polish; a choice made here is kept over a reload, and nothing else is stored', async () => {
    const Path = WriteImage(Folder, 'jezyk.bin', ImageBytes(400, Block125MHz));
    await WithPage(async Page => {
      assert.equal(await Page.getAttribute('html', 'lang'), 'pl');
      assert.equal(await TextOf(Page, '#download'), Polish.download);
      assert.equal(await TextOf(Page, '.face'), Polish.chooseFile);
      assert.equal(await TextOf(Page, '#words thead th:nth-child(4)'), Said('pl', 'Crystal from (Hz)'));
      await ChooseImage(Page, Path);
      await Page.click('[data-language=en]');
      await Page.reload();
      await Page.waitForSelector('html[data-ready]');
      // The remembered choice is taken before the page's first frame.
      await Page.waitForSelector('html[lang=en]', { timeout: 2000 });
      assert.equal(await TextOf(Page, '#download'), English.download);
      assert.deepEqual(await Page.evaluate(() => Object.keys(localStorage)), ['quarzset.language']);
    }, { context: { locale: 'pl-PL' }, loads: 2 });
    await WithPage(async Page => {
      assert.equal(await Page.getAttribute('html', 'lang'), 'en');
    }, { context: { locale: 'de-DE' } });
  });
});

// ---- Any screen, and paper ------------------------------------------------------------------

// Every shown element that reaches past the viewport's sides or scrolls sideways.
const Overflowing = Page => Page.evaluate(() => {
  const Width = document.documentElement.clientWidth;
  const Found = [];
  if (document.documentElement.scrollWidth > Width) Found.push(`page ${document.documentElement.scrollWidth} px`);
  for (const Element of document.body.querySelectorAll('*')) {
    const Box = Element.getBoundingClientRect();
    if (Box.width === 0 && Box.height === 0) continue;
    if (getComputedStyle(Element).position === 'absolute' && Box.width <= 1) continue; // read by assistive technology only
    const Name = `${Element.tagName.toLowerCase()}${Element.id ? `#${Element.id}` : ''}.${Element.className}`;
    if (Box.left < -0.5 || Box.right > Width + 0.5) Found.push(`${Name} from ${Box.left} to ${Box.right}`);
    if (Element.scrollWidth > Element.clientWidth + 1 && getComputedStyle(Element).overflowX !== 'visible') Found.push(`${Name} scrolls ${Element.scrollWidth} in ${Element.clientWidth}`);
  }
  return Found;
});

// An image whose words disagree (the longest rows), a crystal typed, the
// calibration's fields shown too.
async function Fill(Page) {
  await ChooseImage(Page, WriteImage(Folder, 'screen-with-a-rather-long-file-name.bin', ImageBytes(300, `${Block125MHz.slice(0, 60)}${Block50MHz.slice(60)}`)));
  await Page.fill('#crystal', '-123456789.123456789');
  await Page.keyboard.press('Tab');
}

describe('any screen and paper', () => {
  // A phone, a small one, the last width that stacks the words and the
  // first that does not, a desktop.
  for (const Width of [320, 360, 1215, 1217, 1280]) {
    for (const Language of ['en', 'pl']) {
      test(`${Width} px in ${Language}: nothing wider than the screen, nothing to scroll sideways`, async () => {
        await WithPage(async Page => {
          await Page.click(`[data-language=${Language}]`);
          await Fill(Page);
          assert.deepEqual(await Overflowing(Page), []);
          // The outputs table, readable and exact.
          await Page.fill('#crystal', '50e6');
          assert.deepEqual(await Overflowing(Page), []);
          await Page.check('#exact');
          assert.deepEqual(await Overflowing(Page), []);
          await Page.uncheck('#exact');
          await FillPairs(Page, [['10000000', '10000010'], ['1000', '1000.01']], '0.01');
          assert.deepEqual(await Overflowing(Page), []);
          if (Width > 1216) return;
          // A stacked row names each of its values.
          const Labels = await Page.locator('#words tbody tr:first-child td').evaluateAll(Cells => Cells.map(Cell => getComputedStyle(Cell, '::before').content));
          assert.equal(Labels.length, 6);
          assert.ok(Labels.every(Label => Label !== 'none' && Label.length > 2), Labels.join());
        }, { viewport: { width: Width, height: 700 } });
      });
    }
  }

  test('printed, a record: the date, the new file\'s name, no text cursor, no empty field', async () => {
    await WithPage(async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'record.bin', ImageBytes(300, Block125MHz)));
      await Page.fill('#crystal', '50000000');
      await Page.emulateMedia({ media: 'print' });
      await Page.evaluate(() => dispatchEvent(new Event('beforeprint'))); // as the browser does before it prints
      const Record = await TextOf(Page, '#record');
      assert.equal(Record, Said('en', 'Printed on {date}.', { date: Record.slice(11, -1) }));
      assert.match(Record, /\d{4}/);
      assert.equal(await Page.isVisible('#record'), true);
      assert.equal(await Page.isVisible('#download-note'), true);
      assert.equal(await TextOf(Page, '#download-note'), English.downloadReady('record-50MHz.bin'));
      assert.equal(await Page.isVisible('#download'), false);
      assert.equal(await Page.locator('#crystal').evaluate(Input => getComputedStyle(Input).caretColor), 'rgba(0, 0, 0, 0)');
      await Page.emulateMedia({ media: 'screen' });
      assert.equal(await Page.isVisible('#record'), false);
      await Page.check('#mode-calibration');
      for (const Resolution of ['', '0.1']) {
        await Page.fill('#resolution', Resolution);
        await Page.emulateMedia({ media: 'print' });
        assert.equal(await Page.isVisible('#resolution'), Resolution !== '', 'the resolution printed only when given');
        await Page.emulateMedia({ media: 'screen' });
      }
    });
  });

  test('printed on A4: the results with every column, no controls', async () => {
    await WithPage(async Page => {
      await Fill(Page);
      await Page.emulateMedia({ media: 'print' });
      // A4's 210 mm less 10 mm margins on each side, at 96 px per inch.
      await Page.setViewportSize({ width: 718, height: 1000 });
      assert.deepEqual(await Overflowing(Page), []);
      for (const Hidden of ['#download', '.language', '#drop-zone', '.modes']) assert.equal(await Page.isVisible(Hidden), false, Hidden);
      for (const Shown of ['#words thead th:nth-child(7)', '#words tbody tr:last-child td:nth-child(7)', '#blocks tbody tr:last-child td:nth-child(3)', '#fact-name'])
        assert.equal(await Page.isVisible(Shown), true, Shown);
      const Columns = await Page.locator('#words thead th').evaluateAll(All => All.map(Cell => getComputedStyle(Cell).display));
      assert.deepEqual(Columns, Array(7).fill('table-cell'));
    });
  });
});

// ---- The page as a phone user meets it, and Intel HEX ------------------------------------

// The slices of a chosen file the page reads, as [start, end], from now on.
function CountFileSlices() {
  const Slice = Blob.prototype.slice;
  window.Slices = [];
  Blob.prototype.slice = function CountedSlice(...Arguments) {
    if (this instanceof File && this.name.startsWith('slices')) window.Slices.push(Arguments.filter(At => At !== undefined));
    return Slice.apply(this, Arguments);
  };
}

describe('Intel HEX files: shown as inspect shows them, downloaded as patch --output writes them', () => {
  // Records of 16 and 32 bytes, CR LF and LF, a block across records and
  // across a 64 KiB boundary (an extended linear address in between).
  const Forms = [
    ['16-byte records, CR LF', { base: 0x08000000, record: 16, end: '\r\n' }, ImageBytes(2048, Block125MHz)],
    ['32-byte records, LF, the block across a 64 KiB boundary', { base: 0xFFC0, record: 32, end: '\n' }, ImageBytes(80, Block125MHz)],
  ];
  for (const [Name, Form, Image] of Forms) {
    test(`${Name}: the form, the words and a byte-identical download`, async () => {
      const Path = WriteImage(Folder, 'gen.hex', IntelHex(Image, Form));
      const Said = RunTool('inspect', Path).stdout.match(/^Form: +(.+)$/m)[1];
      const Expected = ToolJson('inspect', Path);
      const Out = `${Path}.out`;
      assert.equal(RunTool('patch', Path, '--crystal', '50000000', '--output', Out, '--replace').status, 0);
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        assert.equal(await TextOf(Page, '#fact-form'), Said);
        assert.equal(await Page.isVisible('#fact-form'), true);
        assert.deepEqual((await ShownWords(Page)).map(Word => Word.crystal_min_x80), Expected.words.map(Word => Word.crystal_min_x80));
        await Page.fill('#crystal', '50000000');
        assert.equal(await ShownNewBlock(Page), Block50MHz);
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(FileBytes(Out)), 'the download is what patch --output writes');
        assert.equal(Saved.name, 'gen-50MHz.hex');
        // A binary chosen after it is a binary again.
        await ChooseImage(Page, WriteImage(Folder, 'after.bin', Image));
        assert.equal(await Page.isVisible('.facts div:has(#fact-form)'), false, 'no form named for a binary');
        await Page.fill('#crystal', '50000000');
        assert.ok((await Download(Page)).bytes.equals(Patched(Image, Block50MHz)));
      });
    });
  }

  test('a binary is read in its first byte and its last 36; an Intel HEX file whole', async () => {
    const Image = ImageBytes(5000, Block125MHz);
    const Hex = IntelHex(Image);
    await WithPage(async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'slices.bin', Image));
      assert.deepEqual(await Page.evaluate(() => window.Slices.splice(0)), [[5000 - 36], [0, 1]]);
      await ChooseImage(Page, WriteImage(Folder, 'slices.hex', Hex));
      const Read = await Page.evaluate(() => window.Slices.splice(0));
      assert.deepEqual(Read.slice(0, 2), [[Hex.length - 36], [0, 1]]);
      assert.deepEqual(Read.slice(2), [[0, 1 << 20]], 'the whole file in one part');
    }, { init: CountFileSlices });
  });

  // A checksum that does not match, in a line; a record of the block left
  // out, a gap no line holds.
  const Lines = IntelHex(ImageBytes(256, Block125MHz)).toString('latin1').split('\r\n');
  const Faults = [
    ['a checksum that does not match', Lines.map((Line, At) => (At === 5 ? `${Line.slice(0, -2)}${Line.endsWith('00') ? '01' : '00'}` : Line))],
    ['a gap in the block', Lines.filter((Line, At) => At !== Lines.length - 4)],
  ];
  for (const [Name, Faulty] of Faults) {
    test(`an Intel HEX file with ${Name} is refused where the tool says it is`, async () => {
      const Path = WriteImage(Folder, 'fault.hex', Buffer.from(Faulty.join('\r\n'), 'latin1'));
      const Run = RunTool('inspect', Path);
      assert.equal(Run.status, 2);
      const Line = Run.stderr.match(/line (\d+) of the Intel HEX/)?.[1];
      const Message = Line ? Said('en', 'The file is Intel HEX, but line {line} of it cannot be read or patched safely: the quarzset command names the reason.', { line: Line })
        : Said('en', 'The file is Intel HEX, but its records do not give the whole block: the quarzset command names the reason.');
      await WithPage(async (Page, Downloads) => {
        await ChooseImage(Page, Path);
        await Page.fill('#crystal', '50000000');
        await ExpectRefused(Page, Downloads, '#image-alert', Message);
        assert.equal(await ShownNewBlock(Page), null);
        assert.equal(await Page.isVisible('#inspect'), false);
      });
    });
  }
});

describe('the page as a phone user meets it', () => {
  const Image = ImageBytes(4096, Block125MHz);

  test('one zero too many asks for a confirmation, then gives --force\'s file; a real swap asks nothing', async () => {
    const Path = WriteImage(Folder, 'zero.bin', Image);
    const Refused = RunTool('patch', Path, '--crystal', '1250000000', '--dry-run');
    assert.equal(Refused.status, 1);
    const Reference = Refused.stderr.match(/image's crystal (\S+) Hz/)[1];
    const Out = `${Path}.forced`;
    assert.equal(RunTool('patch', Path, '--crystal', '1250000000', '--force', '--output', Out, '--replace').status, 0);
    await WithPage(async (Page, Downloads) => {
      await ChooseImage(Page, Path);
      await Page.fill('#crystal', '1250000000');
      await Page.keyboard.press('Tab');
      const Message = Said('en', "The crystal {crystal} Hz is about {factor} times the image's crystal {reference} Hz: a zero too many or too few? Check it, or confirm below.",
        { crystal: '1250000000', factor: '10', reference: Reference });
      await ExpectRefused(Page, Downloads, '#crystal-alert', Message);
      assert.equal(await ShownNewBlock(Page), null);
      await Page.check('#force');
      assert.equal(await TextOf(Page, '#crystal-alert'), '');
      const Saved = await Download(Page);
      assert.ok(Saved.bytes.equals(FileBytes(Out)), 'the download is what --force writes');
      assert.equal(Saved.name, 'zero-1250MHz.bin');
      await Page.uncheck('#force');
      assert.equal(await Page.isDisabled('#download'), true);
      for (const Crystal of ['50000000', '100000000']) {
        await Page.fill('#crystal', Crystal);
        assert.equal(await Page.isVisible('#force-field'), false, Crystal);
        assert.equal(await Page.isEnabled('#download'), true, Crystal);
      }
      // Confirmed, then a crystal that asks nothing: the confirmation is gone.
      await Page.fill('#crystal', '1250000000');
      await Page.check('#force');
      await Page.fill('#crystal', '50000000');
      await Page.fill('#crystal', '1250000000');
      assert.equal(await Page.isChecked('#force'), false);
      assert.equal(await Page.isDisabled('#download'), true, 'asked again');
    });
  });

  // No new block for a file that cannot be patched, whatever is typed.
  for (const [Name, Bytes] of [['a JPEG', Buffer.concat([Buffer.from('ffd8ffe000104a464946', 'hex'), ImageBytes(300)])],
    ['an empty file', Buffer.alloc(0)], ['no block frame', ImageBytes(300)]]) {
    test(`${Name}: no new block`, async () => {
      await WithPage(async Page => {
        await ChooseImage(Page, WriteImage(Folder, 'refused.jpg', Bytes));
        await Page.fill('#crystal', '50000000');
        assert.deepEqual(await Page.locator('#blocks tbody tr td:nth-child(3)').allTextContents(), Array(10).fill('—'));
        assert.equal(await Page.isVisible('#outputs'), false);
      });
    });
  }

  // The field and the download come first; the words fold away.
  for (const [Width, Height] of [[360, 740], [320, 640]]) {
    test(`${Width} x ${Height}: the crystal field on the first screen once an image is chosen, the words folded`, async () => {
      await WithPage(async Page => {
        const Bottom = () => Page.evaluate(() => document.getElementById('crystal').getBoundingClientRect().bottom + scrollY);
        assert.ok(await Bottom() <= Height, `field ends at ${await Bottom()} before`);
        await ChooseImage(Page, WriteImage(Folder, 'phone.bin', Image));
        assert.ok(await Bottom() <= Height, `field ends at ${await Bottom()} after`);
        const Download = await Page.evaluate(() => document.getElementById('download').getBoundingClientRect().top + scrollY);
        const Words = await Page.evaluate(() => document.getElementById('words').getBoundingClientRect().top + scrollY);
        assert.ok(Download < Words, 'the download before the words');
        assert.equal(await Page.locator('#words-region').evaluate(Details => Details.open), false);
        assert.equal(await Page.isVisible('#words tbody tr'), false);
        await Page.click('#words-region summary');
        assert.equal(await Page.isVisible('#words tbody tr'), true);
      }, { viewport: { width: Width, height: Height } });
    });
  }

  // 200 % zoom on a phone leaves 180 px; 200 % text (the browser's own
  // setting of its default size) on 360 px.
  for (const [Name, Width, Text] of [['180 px', 180, 16], ['200 % text at 360 px', 360, 32]]) {
    for (const Language of ['en', 'pl']) {
      test(`${Name} in ${Language}: reflows with nothing past the screen`, async () => {
        await WithPage(async Page => {
          const Session = await Page.context().newCDPSession(Page);
          await Session.send('Page.setFontSizes', { fontSizes: { standard: Text, fixed: Text } });
          await Page.reload();
          await Page.waitForSelector('html[data-ready]');
          await Page.click(`[data-language=${Language}]`);
          await ChooseImage(Page, WriteImage(Folder, 'narrow.bin', Image));
          await Page.fill('#crystal', '50000000');
          await Page.click('#words-region summary');
          assert.deepEqual(await Overflowing(Page), []);
        }, { viewport: { width: Width, height: 640 }, loads: 2 });
      });
    }
  }

  test('320 px: no number broken across lines, in either language', async () => {
    await WithPage(async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'numbers.bin', Image));
      await Page.click('#words-region summary');
      await Page.fill('#crystal', '50000000');
      for (const Language of ['en', 'pl']) {
        await Page.click(`[data-language=${Language}]`);
        const Broken = await Page.locator('#outputs td, #words td, #blocks td').evaluateAll(Cells => Cells.flatMap(Cell => {
          // More than one line's height from the first box's top to the last's bottom.
          const Range = document.createRange();
          Range.selectNodeContents(Cell);
          const Boxes = [...Range.getClientRects()];
          const Tall = Math.max(...Boxes.map(Box => Box.bottom)) - Math.min(...Boxes.map(Box => Box.top));
          return Tall > 1.5 * parseFloat(getComputedStyle(Cell).lineHeight) ? [Cell.textContent] : [];
        }));
        assert.deepEqual(Broken, [], Language);
      }
    }, { viewport: { width: 320, height: 640 } });
  });

  test('the calibration\'s note is said once the reading settles, not at every keystroke', async () => {
    await WithPage(async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'said.bin', Image));
      await Page.check('#mode-calibration');
      await Page.fill('#set', '10000000');
      await Page.evaluate(() => {
        const Note = document.getElementById('calibration-result');
        window.Announced = [];
        new MutationObserver(() => { if (Note.ariaLive !== 'off' && Note.textContent) window.Announced.push(Note.textContent); })
          .observe(Note, { childList: true, characterData: true, subtree: true });
      });
      await Page.locator('#measured').pressSequentially('10000008', { delay: 50 });
      assert.notEqual(await TextOf(Page, '#calibration-result'), '', 'shown while typing');
      assert.deepEqual(await Page.evaluate(() => window.Announced), []);
      await Page.waitForTimeout(1100);
      const Announced = await Page.evaluate(() => window.Announced);
      assert.deepEqual(Announced, [await TextOf(Page, '#calibration-result')]);
    });
  });

  test('a sample image to try, the page\'s own 50 MHz block; and a start again that leaves nothing', async () => {
    await WithPage(async Page => {
      await Page.click('#sample');
      await Page.waitForFunction(() => document.documentElement.dataset.filesShown === '1');
      assert.equal(await TextOf(Page, '#fact-name'), 'sample-50MHz.bin');
      assert.equal((await Offered(Page)).oldBlock, Block50MHz);
      await Page.fill('#crystal', '125000000');
      const Saved = await Download(Page);
      assert.ok(Saved.bytes.equals(Buffer.from(Block125MHz, 'hex')));
      assert.equal(Saved.name, 'sample-50MHz-125MHz.bin');
      // Several measurements typed, one refused and said, then start again.
      await FillPairs(Page, [['10000000', 'x'], ['1000', '1000.02']], '0.01');
      await Page.focus('#measured');
      await Page.keyboard.press('Tab');
      assert.notEqual(await TextOf(Page, '#measured-alert'), '');
      await Page.click('#reset');
      assert.deepEqual(await Offered(Page), Nothing);
      assert.equal(await Page.isChecked('#mode-crystal'), true);
      assert.deepEqual(new Set(await Page.evaluate(() => [...document.querySelectorAll('main input[type=text]')].map(Input => Input.value))), new Set(['']));
      assert.deepEqual(await Page.evaluate(() => [...document.querySelectorAll('.alert')].map(Alert => Alert.textContent).join('')), '');
      await Page.waitForTimeout(1000); // past the settle delay: nothing said of the fields emptied
      assert.deepEqual(await Page.evaluate(() => [...document.querySelectorAll('.alert')].map(Alert => Alert.textContent).join('')), '');
      assert.equal(await Page.evaluate(() => document.activeElement.id), 'image');
    });
  });

  // A result bookmarked or shared: the fields in the address's fragment, never the image.
  test('the crystal or the readings in the address: kept as typed, taken back on opening', async () => {
    const Path = WriteImage(Folder, 'kept.bin', Image);
    const Pairs = [['10000000', '10000008'], ['1000', '1000.008']];
    const Expected = ToolJson('patch', Path, '--resolution', '0.01', ...PairArguments(Pairs), '--dry-run');
    const Opened = await OpenPage(Browser);
    const Page = Opened.page;
    try {
      await ChooseImage(Page, Path);
      await Page.fill('#crystal', '50e6');
      assert.equal(await Page.evaluate(() => location.hash), '#crystal=50e6');
      await FillPairs(Page, Pairs, '0.01');
      const Address = await Page.evaluate(() => location.href);
      assert.equal(new URL(Address).hash, '#set=10000000&measured=10000008&set=1000&measured=1000.008&resolution=0.01');
      // A reading's own resolution and the timebase are kept too, each reading's with it.
      await Page.fill('#res-2', '0.001');
      await Page.fill('#timebase', '1');
      const FullerHash = '#set=10000000&measured=10000008&res=&set=1000&measured=1000.008&res=0.001&resolution=0.01&timebase=1';
      await Page.waitForFunction(Hash => location.hash === Hash, FullerHash, { timeout: 5000 });
      const Fuller = await Page.evaluate(() => location.href);
      await Page.goto('about:blank');
      await Page.goto(Fuller);
      await Page.waitForSelector('html[data-ready]');
      assert.deepEqual(await Page.evaluate(() => ['res', 'res-2', 'timebase'].map(Id => document.getElementById(Id).value)), ['', '0.001', '1']);
      assert.ok(!Address.includes('kept'), 'the image is never in the address');
      // Opened again from the address, with the image chosen again.
      await Page.goto('about:blank');
      await Page.goto(Address);
      await Page.waitForSelector('html[data-ready]');
      assert.equal(await Page.isChecked('#mode-calibration'), true);
      assert.deepEqual(await Page.evaluate(() => ['set', 'measured', 'set-2', 'measured-2', 'resolution'].map(Id => document.getElementById(Id).value)),
        [...Pairs.flat(), '0.01']);
      await ChooseImage(Page, Path);
      assert.equal(await ShownNewBlock(Page), Expected.new_block);
      await Page.click('#reset');
      assert.equal(await Page.evaluate(() => location.hash), '');
    } finally {
      await Opened.context.close();
    }
    assert.deepEqual(Opened.requests.filter(Request => Request !== 'about:blank'), [PageUrl, PageUrl, PageUrl], 'requests beyond the page itself');
    assert.deepEqual(Opened.problems, []);
  });

  test('forced colours: the chosen language is marked by more than colour', async () => {
    await WithPage(async Page => {
      await Page.emulateMedia({ forcedColors: 'active' });
      const Marks = await Page.locator('[data-language]').evaluateAll(All => All.map(Button => {
        const Style = getComputedStyle(Button);
        return `${Button.getAttribute('aria-pressed')} ${Style.textDecorationLine} ${Style.fontWeight} ${Style.borderWidth}`;
      }));
      assert.notEqual(Marks[0].slice(Marks[0].indexOf(' ')), Marks[1].slice(Marks[1].indexOf(' ')), Marks.join(' / '));
    });
  });

  test('on a touch screen the hint drops nothing and names the device, in Polish too', async () => {
    await WithPage(async Page => {
      const Touch = 'Choose the file. It stays on this device: nothing is sent anywhere.';
      assert.equal(await TextOf(Page, '#image-hint'), Said('en', Touch));
      await Page.click('[data-language=pl]');
      assert.equal(await TextOf(Page, '#image-hint'), Said('pl', Touch));
    }, { context: { hasTouch: true, isMobile: true }, viewport: { width: 360, height: 740 } });
  });
});

// ---- Accessibility -------------------------------------------------------------------------

describe('no accessibility violation axe-core finds, in every state', () => {
  const States = [
    ['empty', async () => {}],
    ['an image and a crystal', async Page => { await Fill(Page); }],
    ['a refused field', async Page => { await Page.fill('#crystal', '12abc'); await Page.keyboard.press('Tab'); }],
    ['an image without the frame', async Page => { await ChooseImage(Page, WriteImage(Folder, 'axe.bin', ImageBytes(100))); }],
    ['a calibration', async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'axe.bin', ImageBytes(100, Block125MHz)));
      await Page.check('#mode-calibration');
      await Page.fill('#set', '10000000');
      await Page.fill('#measured', '');
      await Page.fill('#measured', '10000010');
    }],
    ['a file being read', async Page => {
      await Page.evaluate(() => { window.HoldReads = true; });
      await Page.setInputFiles('#image', WriteImage(Folder, 'axe.bin', ImageBytes(100, Block125MHz)));
      await Page.waitForFunction(() => window.ReadsHeld() > 0);
    }],
    ['Polish', async Page => { await Page.click('[data-language=pl]'); await Fill(Page); }],
    ['dark', async Page => { await Page.emulateMedia({ colorScheme: 'dark' }); await Fill(Page); }],
    ['320 px', async Page => { await Page.setViewportSize({ width: 320, height: 700 }); await Fill(Page); }],
    ['outputs and exact values', async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'axe.bin', ImageBytes(100, Block125MHz)));
      await Page.fill('#crystal', '50e6');
      await Page.check('#exact');
    }],
    ['a hint', async Page => { await Page.fill('#crystal', '50,5'); await Page.keyboard.press('Tab'); }],
    ['an Intel HEX file, a zero too many to confirm', async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'axe.hex', IntelHex(ImageBytes(100, Block125MHz))));
      await Page.fill('#crystal', '1250000000');
      await Page.keyboard.press('Tab');
    }],
    ['a phone, the words folded, a sample', async Page => {
      await Page.setViewportSize({ width: 360, height: 740 });
      await Page.click('#sample');
      await Page.fill('#crystal', '125e6');
      await Page.evaluate(() => { document.getElementById('words-region').open = false; });
    }],
    ['several measurements, one refused, far', async Page => {
      await ChooseImage(Page, WriteImage(Folder, 'axe.bin', ImageBytes(100, Block125MHz)));
      await FillPairs(Page, [['1', '1.0000001'], ['10', '10.0000012'], ['100', '1O0']], '0,1');
      await Page.keyboard.press('Tab');
      await Page.focus('#measured-3');
      await Page.keyboard.press('Tab');
    }],
    ['several measurements, Polish, 320 px', async Page => {
      await Page.setViewportSize({ width: 320, height: 700 });
      await Page.click('[data-language=pl]');
      await ChooseImage(Page, WriteImage(Folder, 'axe.bin', ImageBytes(100, Block125MHz)));
      await FillPairs(Page, [['10000000', '10000010'], ['1000', '1000.01']], '0.01');
    }],
  ];
  for (const [Name, Reach] of States) {
    test(Name, async () => {
      await WithPage(async Page => {
        await Reach(Page);
        const Found = await new AxeBuilder({ page: Page }).analyze();
        assert.deepEqual(Found.violations.map(Each => `${Each.id}: ${Each.nodes.map(Node => Node.target.join(' ')).join(', ')}`), []);
      }, { init: HoldFileReads });
    });
  }

  test('without WebAssembly', async () => {
    const Jitless = await LaunchBrowser(['--js-flags=--jitless']);
    try {
      const Opened = await OpenPage(Jitless);
      const Found = await new AxeBuilder({ page: Opened.page }).analyze();
      assert.deepEqual(Found.violations.map(Each => `${Each.id}: ${Each.nodes.map(Node => Node.target.join(' ')).join(', ')}`), []);
      await Opened.context.close();
    } finally {
      await Jitless.close();
    }
  });
});
