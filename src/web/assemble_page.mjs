// Assembles quarzset.html from the page's parts: the markup, without the
// indentation of its lines and the English texts inside <main>, with the
// style inlined where it says <!--STYLE-->
// and, where it says <!--SCRIPT-->, the page's first script: an inflater for
// a browser without a decompression stream for raw DEFLATE, and the core's
// WebAssembly module with the page's own script (the texts and page.js)
// deflated together (pack.mjs) as base64, which the first script inflates
// and puts in the page. The Content-Security-Policy
// allows exactly these scripts and the inline style, by their SHA-256 hashes,
// filled in where the markup says <!--SCRIPT-HASH--> and <!--STYLE-HASHES-->.
// The result needs no other file.
// Script and style are minified with esbuild (from node_modules, as npm ci
// installs it), the packed part deflated by zopfli; without either, the page
// is assembled all the same, larger, and a note says so, and says plainly
// when that puts the page over its size budget.
//   node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { Deflate } from './pack.mjs';
import { PageSizeBudget } from './page_budget.mjs';

const [Folder, ModulePath, OutputPath] = process.argv.slice(2);
if (!OutputPath) {
  console.error('usage: node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html');
  process.exit(2);
}
const Fail = Message => {
  console.error(`assemble_page: ${Message}`);
  process.exit(1);
};
const Part = Name => readFileSync(join(Folder, Name), 'utf8');

// What the page was made without, each with how to get it.
const Missing = [];
let Minify = async (Text, Loader) => Text;
try {
  const { transform } = await import('esbuild');
  Minify = async (Text, Loader) => (await transform(Text, { loader: Loader, minify: true, target: 'es2022', charset: 'utf8' })).code;
} catch {
  Missing.push('esbuild (run npm ci in the source folder)');
  console.error('assemble_page: esbuild is not installed (run npm ci in the source folder): the script and the style are not minified');
}

const Wasm = readFileSync(ModulePath);
const Style = await Minify(Part('page.css'), 'css');
const PageScript = Buffer.from(await Minify(['messages.js', 'page.js'].map(Part).join('\n'), 'js'), 'utf8');
const Packed = Deflate(Buffer.concat([Wasm, PageScript]));
if (Packed.by !== 'zopfli') {
  Missing.push('zopfli (Debian package zopfli)');
  console.error('assemble_page: zopfli is not installed (Debian package zopfli): the page is deflated by zlib, larger');
}
const Script = `const QuarzsetPacked='${Packed.bytes.toString('base64')}',QuarzsetSizes=[${Wasm.length},${PageScript.length}];\n${
  await Minify(['inflate.js', 'boot.js'].map(Part).join('\n'), 'js')}`;

// Inlined text must not end its element early.
for (const [Name, Text, Closing] of [['style', Style, '</style'], ['script', Script, '</script']]) {
  if (Text.toLowerCase().includes(Closing)) Fail(`the ${Name} holds "${Closing}"`);
}

// Inside <main> the elements' texts are the page's script's to write: the
// texts live once, in messages.js, and <main> is hidden without scripts. The
// script writes them before the page is first painted.
const Markup = Part('page.html').replace(/\n[ \t]+/g, '\n').replace(/<main>[^]*<\/main>/, Main =>
  Main.replace(/(<[a-z0-9]+\b[^>]*\sdata-text="[^"]*"[^>]*>)[^<]*(<\/)/g, '$1$2'));
for (const Marker of ['<!--STYLE-->', '<!--SCRIPT-->', '<!--SCRIPT-HASH-->', '<!--STYLE-HASHES-->']) {
  if (Markup.split(Marker).length !== 2) Fail(`page.html must hold ${Marker} once`);
}
let Page = Markup.replace('<!--STYLE-->', () => `<style>${Style}</style>`)
  .replace('<!--SCRIPT-->', () => `<script>${Script}</script>`);

const Hash = Text => `'sha256-${createHash('sha256').update(Text, 'utf8').digest('base64')}'`;
const Inline = Tag => [...Page.matchAll(new RegExp(`<${Tag}>([^]*?)</${Tag}>`, 'g'))].map(Found => Hash(Found[1]));
const Scripts = Inline('script'), Styles = Inline('style');
if (Scripts.length !== 1) Fail(`the page holds ${Scripts.length} scripts, not one`);
if (/<(script|style)\s[^>]*>|\sstyle=/i.test(Page)) Fail('an inline script or style with attributes, which no hash allows');
Page = Page.replace('<!--SCRIPT-HASH-->', `${Scripts[0]} ${Hash(PageScript)}`).replace('<!--STYLE-HASHES-->', [...new Set(Styles)].join(' '));
writeFileSync(OutputPath, Page);
const Size = Buffer.byteLength(Page, 'utf8');
if (Size > PageSizeBudget) {
  const Why = Missing.length ? `, as it was made without ${Missing.join(' and ')}` : '';
  console.error(`assemble_page: the page is ${Size} bytes, over its budget of ${PageSizeBudget} bytes (${PageSizeBudget / 1024} KiB)${Why}`);
}
