// Makes docs/page.png: the page in headless chromium with an image made for a
// 125 MHz crystal loaded and 50 MHz typed, so that the words, the ranges and
// the changed bytes of the new block show.
//   node tests/web/screenshot.mjs [OUTPUT.png [WIDTH]]     (WIDTH in px, 1280 unless given)
// The page, the browser and the tool are found as the tests find them.
import { join } from 'node:path';

import { Block125MHz, ImageBytes, LaunchBrowser, OpenPage, ProjectRoot, TemporaryFolder, WriteImage } from './support.mjs';

const Output = process.argv[2] ?? join(ProjectRoot, 'docs', 'page.png');
const Width = Number(process.argv[3] ?? 1280);
const Image = WriteImage(TemporaryFolder(), 'generator-fw.bin', ImageBytes(32768, Block125MHz));

const Browser = await LaunchBrowser();
try {
  const { page: Page } = await OpenPage(Browser, { viewport: { width: Width, height: 800 } });
  // The light scheme whatever the machine prefers, so the picture stays the same.
  await Page.emulateMedia({ colorScheme: 'light' });
  await Page.setInputFiles('#image', Image);
  await Page.waitForFunction(() => document.documentElement.dataset.filesShown === '1');
  await Page.fill('#crystal', '50000000');
  await Page.screenshot({ path: Output, fullPage: true });
  console.log(`wrote ${Output}`);
} finally {
  await Browser.close();
}
