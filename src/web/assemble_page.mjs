// Assembles quarzset.html from the page's parts: the markup with the style
// inlined where it says <!--STYLE--> and, where it says <!--SCRIPT-->, one
// script holding the WebAssembly module (deflated, as base64), its inflater,
// the texts and the page's script. The Content-Security-Policy allows exactly these inline
// elements, by their SHA-256 hashes, filled in where the markup says
// <!--SCRIPT-HASH--> and <!--STYLE-HASHES-->. The result needs no other file.
// Script and style are minified with esbuild (from node_modules, as npm ci
// installs it); without it they are inlined as written, and a note says so.
//   node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';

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

let Minify = async (Text, Loader) => Text;
try {
  const { transform } = await import('esbuild');
  Minify = async (Text, Loader) => (await transform(Text, { loader: Loader, minify: true, target: 'es2022', charset: 'utf8' })).code;
} catch {
  console.error('assemble_page: esbuild is not installed (npm ci): the page is not minified');
}

const Wasm = readFileSync(ModulePath);
const Module = deflateRawSync(Wasm, { level: 9 }).toString('base64');
const Style = await Minify(Part('page.css'), 'css');
const Script = `const QuarzsetWasm='${Module}',QuarzsetWasmSize=${Wasm.length};\n${
  await Minify(['inflate.js', 'messages.js', 'page.js'].map(Part).join('\n'), 'js')}`;

// Inlined text must not end its element early.
for (const [Name, Text, Closing] of [['style', Style, '</style'], ['script', Script, '</script']]) {
  if (Text.toLowerCase().includes(Closing)) Fail(`the ${Name} holds "${Closing}"`);
}

const Markup = Part('page.html');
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
Page = Page.replace('<!--SCRIPT-HASH-->', Scripts[0]).replace('<!--STYLE-HASHES-->', [...new Set(Styles)].join(' '));
writeFileSync(OutputPath, Page);
