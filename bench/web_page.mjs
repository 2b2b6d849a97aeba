// The browser page's budgets, in Debian's chromium, headless, in one run:
//   - the page file is at most 56 KiB;
//   - from navigation to usable (the first view in place, nothing of the
//     page's holding its first paint, and a file can be chosen) takes at most
//     1.35 times what an empty page takes to load, both opened from disk side
//     by side, round by round; the core's module ready after it (reported,
//     with the Polish page's usable, at the frame after its module is ready,
//     and the browser's first contentful paint);
//   - choosing an image (the first on fresh pages too) and typing a crystal
//     each update the preview within one frame of the browser.
// Each time is reported as its median with its spread (the quartiles).
// A figure over its budget is reported, not a failure: the exit status says
// only whether the page loaded and computed what it should. With --against,
// another build of the page is loaded in the same rounds too, and its figures
// reported beside, paired round by round (a page of before the first view
// was in the markup is usable when it is ready).
//   node bench/web_page.mjs [--rounds N] [--smoke] [--against OTHER.html]
import { statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import {
  Block125MHz, Block50MHz, ImageBytes, LaunchBrowser, PagePath, PageUrl, TemporaryFolder,
} from '../tests/web/support.mjs';
import { PageSizeBudget } from '../src/web/page_budget.mjs';

const Arguments = process.argv.slice(2);
let Rounds = 30;
if (Arguments.includes('--smoke')) Rounds = 3;
const RoundsAt = Arguments.indexOf('--rounds');
if (RoundsAt >= 0) Rounds = Number(Arguments[RoundsAt + 1]);
const AgainstAt = Arguments.indexOf('--against');
const Against = AgainstAt >= 0 ? pathToFileURL(resolve(Arguments[AgainstAt + 1] ?? '')).href : null;
if (!(Rounds >= 1) || (AgainstAt >= 0 && !Arguments[AgainstAt + 1])) {
  console.error('usage: node bench/web_page.mjs [--rounds N] [--smoke] [--against OTHER.html]');
  process.exit(2);
}

const Median = Values => {
  const Sorted = [...Values].sort((A, B) => A - B);
  const Middle = Sorted.length >> 1;
  return Sorted.length % 2 ? Sorted[Middle] : (Sorted[Middle - 1] + Sorted[Middle]) / 2;
};
const Quartiles = Values => {
  const Sorted = [...Values].sort((A, B) => A - B);
  return [Sorted[Math.floor((Sorted.length - 1) / 4)], Sorted[Math.ceil((Sorted.length - 1) * 3 / 4)]];
};
const Spread = Values => `quartiles ${Quartiles(Values).map(Value => Value.toFixed(2)).join(' to ')} ms`;
const Verdict = IsWithin => (IsWithin ? 'within budget' : 'OVER BUDGET');
const Ms = Value => `${Value.toFixed(2)} ms`;

// ---- Size ------------------------------------------------------------------------------

const Size = statSync(PagePath).size;
console.log(`page size          ${(Size / 1024).toFixed(1)} KiB (${Size} bytes), budget ${PageSizeBudget / 1024} KiB: ${Verdict(Size <= PageSizeBudget)}`);

// ---- Navigation to usable and to the module ready, beside an empty page -------------------

const Folder = TemporaryFolder();
const EmptyUrl = pathToFileURL(join(Folder, 'empty.html')).href;
writeFileSync(join(Folder, 'empty.html'), '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>empty</title></head><body></body></html>\n');

const Browser = await LaunchBrowser();
let Failed = false;
try {
  const Context = await Browser.newContext();
  // The time origin of a page is the start of its navigation.
  async function EmptyLoad() {
    const Page = await Context.newPage();
    await Page.goto(EmptyUrl, { waitUntil: 'load' });
    const Time = await Page.evaluate(() => new Promise(Done => setTimeout(() => Done(performance.getEntriesByType('navigation')[0].loadEventEnd))));
    await Page.close();
    return Time;
  }
  const Polish = await Browser.newContext({ locale: 'pl-PL' });
  // The page's times: usable, the module ready, the first contentful paint.
  async function PageLoad(Url = PageUrl, In = Context) {
    const Page = await In.newPage();
    await Page.goto(Url);
    await Page.waitForSelector('html[data-ready]');
    // A page shown in another language than its markup's is shown at the frame after ready.
    await Page.evaluate(() => new Promise(Done => requestAnimationFrame(() => setTimeout(Done))));
    const [State, Usable, Ready] = await Page.evaluate(() => [document.documentElement.dataset.ready,
      window.QuarzsetUsableAt ?? window.QuarzsetReadyAt, window.QuarzsetReadyAt]);
    const Painted = await Page.evaluate(() => new Promise(Done => {
      const Seen = () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime;
      const Wait = Left => (Seen() !== undefined || Left === 0 ? Done(Seen() ?? NaN) : setTimeout(() => Wait(Left - 1), 10));
      Wait(100);
    }));
    await Page.close();
    if (State !== 'true') throw new Error(`the page is not ready: ${State}`);
    return { usable: Usable, ready: Ready, painted: Painted };
  }
  const Loads = [['empty', EmptyLoad], ['page', () => PageLoad()], ['polish', () => PageLoad(PageUrl, Polish)],
    ...(Against ? [['against', () => PageLoad(Against)], ['against-polish', () => PageLoad(Against, Polish)]] : [])];
  // One of each unmeasured first, then rounds turning which goes first.
  for (const [, Load] of Loads) await Load();
  const Times = Object.fromEntries(Loads.map(([Name]) => [Name, []]));
  for (let Round = 0; Round < Rounds; ++Round) {
    for (let Each = 0; Each < Loads.length; ++Each) {
      const [Name, Load] = Loads[(Round + Each) % Loads.length];
      Times[Name].push(await Load());
    }
  }
  const Empty = Times.empty;
  const Of = (Name, Key) => Times[Name].map(Each => Each[Key]);
  // A figure's median and spread, and its median's ratio to the empty page's with the ratios round by round.
  const Beside = (Values, Base = Empty) => {
    const Ratios = Values.map((Time, Round) => Time / Base[Round]);
    return `${Ms(Median(Values))} (${Spread(Values)}): ${(Median(Values) / Median(Base)).toFixed(2)} x (round by round ${Quartiles(Ratios).map(Value => Value.toFixed(2)).join(' to ')} x)`;
  };
  const Usable = Of('page', 'usable'), Ready = Of('page', 'ready');
  const Ratio = Median(Usable) / Median(Empty);
  const After = Ready.map((Time, Round) => Time - Usable[Round]);
  console.log(`empty page load    median ${Ms(Median(Empty))} (${Spread(Empty)}) over ${Rounds} rounds`);
  console.log(`page usable        median ${Beside(Usable)} the empty page, budget 1.35 x: ${Verdict(Ratio <= 1.35)}`);
  console.log(`module ready       median ${Beside(Ready)} the empty page; ${Ms(Median(After))} after usable (${Spread(After)})`);
  console.log(`first paint        median ${Beside(Of('page', 'painted'))} the empty page (the browser's first contentful paint, in steps of 4 ms)`);
  console.log(`Polish page usable median ${Beside(Of('polish', 'usable'))} the empty page (shown in Polish at the frame after the module is ready); first paint ${Beside(Of('polish', 'painted'))}`);
  if (Against) {
    for (const [Name, Key] of [['usable', 'usable'], ['module ready', 'ready'], ['first paint', 'painted']]) {
      const Other = Of('against', Key), Own = Of('page', Key);
      const Differences = Own.map((Time, Round) => Time - Other[Round]);
      console.log(`against: ${Name.padEnd(12)} ${Beside(Other)} the empty page; this page's minus it, paired: median ${Ms(Median(Differences))} (${Spread(Differences)})`);
    }
    const Other = Of('against-polish', 'painted'), Own = Of('polish', 'painted');
    const Differences = Own.map((Time, Round) => Time - Other[Round]);
    console.log(`against, Polish: first paint ${Beside(Other)} the empty page; this page's minus it, paired: median ${Ms(Median(Differences))} (${Spread(Differences)})`);
  }

  // ---- Choosing an image, typing a crystal --------------------------------------------

  const Images = [ImageBytes(65536, Block125MHz), ImageBytes(65536, Block50MHz)].map(Bytes => Bytes.toString('base64'));
  // Rounds of a choice and a keystroke on a page that is ready.
  const Measure = (Page, Rounds) => Page.evaluate(async ([Images, Rounds]) => {
    const Frame = () => new Promise(Done => requestAnimationFrame(Done));
    const Input = document.getElementById('image');
    const Crystal = document.getElementById('crystal');
    const NewBlock = () => [...document.querySelectorAll('#blocks tbody td:nth-child(3)')].map(Cell => Cell.textContent).join('');
    const Files = Images.map((Encoded, Index) => {
      const Bytes = Uint8Array.from(atob(Encoded), Char => Char.charCodeAt(0));
      const Chosen = new DataTransfer();
      Chosen.items.add(new File([Bytes], `image-${Index}.bin`));
      return Chosen.files;
    });
    const Crystals = ['50000000', '125000000', '100e6', '20000001'];
    const Choose = [], ChooseFrames = [], ChooseShown = [], Type = [], TypeInFrame = [];
    for (let Round = 0; Round < Rounds; ++Round) {
      // Choose: from the change of the input to the image shown; counted in
      // frames. The change is made at the start of a frame: the first frame
      // after the page has been idle often runs late against its own time
      // (on an empty page by 4.5 to 17.7 ms in 7 of 15 loads), and a change
      // made in it would have less than a frame; the second runs on time.
      await Frame();
      await Frame();
      const Shown = Number(document.documentElement.dataset.filesShown ?? 0);
      let ShownAt = 0;
      const Watch = new MutationObserver(() => { ShownAt ||= performance.now(); });
      Watch.observe(document.documentElement, { attributes: true, attributeFilter: ['data-files-shown'] });
      const Start = performance.now();
      Input.files = Files[Round % 2];
      Input.dispatchEvent(new Event('change'));
      let Frames = 0;
      while (Number(document.documentElement.dataset.filesShown ?? 0) === Shown) {
        await Frame();
        ++Frames;
      }
      Choose.push(performance.now() - Start);
      ChooseFrames.push(Frames);
      Watch.disconnect();
      ChooseShown.push(ShownAt - Start);

      // Type: one input event; the preview must be there before the next frame.
      await Frame();
      const Before = NewBlock();
      const Typed = performance.now();
      Crystal.value = Crystals[Round % Crystals.length];
      Crystal.dispatchEvent(new Event('input', { bubbles: true }));
      const Updated = performance.now();
      const Changed = NewBlock() !== Before || Round === 0;
      await Frame();
      Type.push(Updated - Typed);
      TypeInFrame.push(Changed);
    }
    return { Choose, ChooseFrames, ChooseShown, Type, TypeInFrame };
  }, [Images, Rounds]);
  const Fresh = async () => {
    const Page = await Context.newPage();
    await Page.goto(PageUrl);
    await Page.waitForSelector('html[data-ready="true"]');
    return Page;
  };
  const Page = await Fresh();
  const Measured = await Measure(Page, Rounds);
  // The first choice on fresh pages, each as the rounds above make it.
  const First = [];
  for (let Round = 0; Round < Rounds; ++Round) {
    const Other = await Fresh();
    First.push(await Measure(Other, 1));
    await Other.close();
  }
  const FirstFrames = First.map(Each => Each.ChooseFrames[0]), FirstShown = First.map(Each => Each.ChooseShown[0]);
  const FirstInFrame = FirstFrames.filter(Frames => Frames <= 1).length;
  const TypedInFrame = Measured.TypeInFrame.filter(Each => Each).length;
  const ChooseFrames = Median(Measured.ChooseFrames);
  const ChosenInFrame = Measured.ChooseFrames.filter(Frames => Frames <= 1).length;
  console.log(`choose an image    median ${Ms(Median(Measured.Choose))} (${Spread(Measured.Choose)}), shown at frame ${ChooseFrames} after the change (64 KiB image; its last 36 bytes read by the browser, then inspected); by the next frame in ${ChosenInFrame} of ${Rounds} (frames: ${Measured.ChooseFrames.join(' ')}): ${Verdict(ChosenInFrame === Rounds)}`);
  console.log(`                   from the change to the image shown: the first choice ${Ms(Measured.ChooseShown[0])}, then median ${Ms(Median(Measured.ChooseShown.slice(1)))} (${Spread(Measured.ChooseShown.slice(1))})`);
  console.log(`first choice       on ${Rounds} fresh pages: by the next frame in ${FirstInFrame} of ${Rounds} (frames: ${FirstFrames.join(' ')}), from the change to the image shown median ${Ms(Median(FirstShown))} (${Spread(FirstShown)}): ${Verdict(FirstInFrame === Rounds)}`);
  console.log(`type a crystal     median ${Ms(Median(Measured.Type))} (${Spread(Measured.Type)}, max ${Ms(Math.max(...Measured.Type))}) per update; in place before the next frame in ${TypedInFrame} of ${Rounds}: ${Verdict(TypedInFrame === Rounds && Median(Measured.Type) < 1000 / 60)}`);
  await Page.close();
  await Polish.close();
  await Context.close();
} catch (Problem) {
  console.error(`web_page: ${Problem.message}`);
  Failed = true;
} finally {
  await Browser.close();
}
process.exit(Failed ? 1 : 0);
