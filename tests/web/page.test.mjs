// The browser page in Debian's chromium, headless: its downloads and what it
// shows against the native tool on the same images, its refusals, its
// requests (none beyond the page itself), and its use by keyboard, in Polish
// and at a phone's width.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  Block125MHz, Block50MHz, FileBytes, ImageBytes, LaunchBrowser, OpenPage, PagePath, PageUrl, ProjectRoot, RunTool,
  TemporaryFolder, ToolJson, WriteImage,
} from './support.mjs';

const Messages = new Function(`${readFileSync(join(ProjectRoot, 'src/web/page/messages.js'), 'utf8')}; return Messages;`)();
const English = Messages.en;

let Browser;
let Folder;
before(async () => {
  Browser = await LaunchBrowser();
  Folder = TemporaryFolder();
});
after(async () => { await Browser?.close(); });

// ---- Driving the page -------------------------------------------------------------

// Opens the page, runs Body with it, then checks that the page asked for
// nothing but itself and reported no script error.
async function WithPage(Body, Options = {}) {
  const Opened = await OpenPage(Browser, Options);
  const Downloads = [];
  Opened.page.on('download', Download => Downloads.push(Download));
  try {
    await Body(Opened.page, Downloads);
  } finally {
    await Opened.context.close();
  }
  assert.deepEqual(Opened.requests, [Options.url ?? PageUrl], 'requests beyond the page itself');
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

async function ShownWords(Page) {
  return Page.locator('#words tbody tr').evaluateAll(Rows => Rows.map(Row => {
    const Cells = Row.querySelectorAll('td');
    return {
      word: Cells[0].textContent, hex: Cells[1].textContent,
      crystal_min: Cells[2].textContent, crystal_min_x80: Cells[2].dataset.x80,
      crystal_max: Cells[3].textContent, crystal_max_x80: Cells[3].dataset.x80,
      output_hz: Cells[4].textContent, error_ppm: Cells[5].textContent,
    };
  }));
}

async function Download(Page) {
  const [Saved] = await Promise.all([Page.waitForEvent('download'), Page.click('#download')]);
  return { name: Saved.suggestedFilename(), bytes: FileBytes(await Saved.path()) };
}

function Patched(Image, NewBlock) {
  const Bytes = Buffer.from(Image);
  Buffer.from(NewBlock, 'hex').copy(Bytes, Bytes.length - 36);
  return Bytes;
}

// ---- The same bytes as the native tool ------------------------------------------------

describe('the page gives the bytes and the words the native tool gives', () => {
  const Image = ImageBytes(4096, Block125MHz);

  // Crystals typed into the page and given to `patch --crystal`.
  const Crystals = [
    // the reference crystals, positive and negative
    '125000000', '50000000', '-125000000',
    // just above the smallest crystal whose 10 MHz word fits 32 bits, and
    // its negative mirror, whose word is exactly the smallest 32-bit integer
    '20000001', '20000000.0047', '-20000000',
    // 2^33: the 1 Hz word is exactly a half and rounds to the even 0
    '8589934592',
    // large and small words
    '1e30', '1.18e4932', '123456789.123456789', '4294967296',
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
        assert.equal(Saved.name, 'crystal.bin');
        assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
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
            assert.equal(Words[Step][Key], Word[Key] ?? (Key.endsWith('_x80') ? '' : '—'), `step ${Step} ${Key}`);
        });
        assert.equal(await TextOf(Page, '#fact-size'), `${Expected.size} bytes`);
        assert.match(await TextOf(Page, '#fact-offset'), new RegExp(`^${Expected.offset} `));
        const MadeFor = await TextOf(Page, '#made-for');
        if (Expected.crystal_min === null) {
          assert.ok(MadeFor.startsWith(English.noCrystal), MadeFor);
        } else {
          assert.ok(MadeFor.includes(`${Expected.crystal_min} to ${Expected.crystal_max} Hz`), MadeFor);
        }
      });
    });
  }

  // Calibrations on the image made for 125 MHz.
  const Calibrations = [
    ['10000000', '10000010'],
    ['12345678', '12345600.5'],
    ['1', '1.0000001'],
    ['99999999', '100000000'],
    ['10', '9.99999'],
  ];
  for (const [SetHz, MeasuredHz] of Calibrations) {
    test(`calibration at ${SetHz} measured ${MeasuredHz}: download equals patch --at --measured --dry-run`, async () => {
      const Path = WriteImage(Folder, 'calibration.bin', Image);
      const Expected = ToolJson('patch', Path, '--at', SetHz, '--measured', MeasuredHz, '--dry-run');
      await WithPage(async Page => {
        await ChooseImage(Page, Path);
        await Page.check('#mode-calibration');
        await Page.fill('#set', SetHz);
        await Page.fill('#measured', MeasuredHz);
        assert.equal(await ShownNewBlock(Page), Expected.new_block);
        assert.ok((await TextOf(Page, '#calibration-result')).includes(`${Expected.crystal} Hz`));
        const Saved = await Download(Page);
        assert.ok(Saved.bytes.equals(Patched(Image, Expected.new_block)), 'downloaded bytes');
      });
      assert.ok(FileBytes(Path).equals(Image), 'the chosen file is unchanged');
    });
  }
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
    ['125 000 000', English.notNumber('125 000 000')],
    ['1'.repeat(65), English.notNumber(`${'1'.repeat(39)}…`)],
    // no block: below the range, zero, the negative side's mirror
    ['20000000', English.belowRange('20000000.0046566128767')],
    ['1', English.belowRange('20000000.0046566128767')],
    ['1e-4940', English.belowRange('20000000.0046566128767')],
    ['0', English.zeroCrystal],
    ['-19999999', English.aboveRange('-19999999.9953433871287')],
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
    ['0', '10000000', '#set-alert', English.setMalformed, Block125MHz],
    ['1.5', '10000000', '#set-alert', English.setMalformed, Block125MHz],
    ['100000000', '10000000', '#set-alert', English.setMalformed, Block125MHz],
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
      assert.equal((await Download(Page)).name, 'dropped.bin');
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
        if (Focused.id === 'download') break;
      }
      for (const Control of ['en', 'pl', 'image', 'words-region', 'mode-crystal', 'crystal', 'download'])
        assert.ok(Reached.includes(Control), `${Control} not reached: ${Reached.join(' ')}`);
      const [Saved] = await Promise.all([Page.waitForEvent('download'), Page.keyboard.press('Enter')]);
      assert.ok(FileBytes(await Saved.path()).equals(Patched(ImageBytes(100, Block125MHz), Block50MHz)));
      // The mode by arrow keys, as radio buttons go.
      await Page.focus('#mode-crystal');
      await Page.keyboard.press('ArrowDown');
      assert.equal(await Page.isChecked('#mode-calibration'), true);
      assert.equal(await Page.isVisible('#set'), true);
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
      assert.equal(await TextOf(Page, '#image-alert'), Messages.pl.unframed);
      assert.equal(await Page.getAttribute('[data-language=pl]', 'aria-pressed'), 'true');
      await Page.click('[data-language=en]');
      assert.equal(await Page.getAttribute('html', 'lang'), 'en');
      assert.equal(await TextOf(Page, '#image-alert'), English.unframed);
    });
    // Every text has its Polish counterpart.
    assert.deepEqual(Object.keys(Messages.pl).sort(), Object.keys(English).sort());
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
