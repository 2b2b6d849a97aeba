// Assembles quarzset.html from the page's parts: the markup with the style
// inlined where it says <!--STYLE--> and, where it says <!--SCRIPT-->, one
// script holding the WebAssembly module as base64, the texts and the page's
// script. The result needs no other file.
//   node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [Folder, ModulePath, OutputPath] = process.argv.slice(2);
if (!OutputPath) {
  console.error('usage: node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html');
  process.exit(2);
}
const Part = Name => readFileSync(join(Folder, Name), 'utf8');

const Style = Part('page.css');
const Script = [
  `const QuarzsetWasm = '${readFileSync(ModulePath).toString('base64')}';`,
  Part('messages.js'),
  Part('page.js'),
].join('\n');

// Inlined text must not end its element early.
for (const [Name, Text, Closing] of [['style', Style, '</style'], ['script', Script, '</script']]) {
  if (Text.toLowerCase().includes(Closing)) {
    console.error(`assemble_page: the ${Name} holds "${Closing}"`);
    process.exit(1);
  }
}

const Markup = Part('page.html');
for (const Marker of ['<!--STYLE-->', '<!--SCRIPT-->']) {
  if (Markup.split(Marker).length !== 2) {
    console.error(`assemble_page: page.html must hold ${Marker} once`);
    process.exit(1);
  }
}
const Page = Markup.replace('<!--STYLE-->', () => `<style>\n${Style}</style>`)
  .replace('<!--SCRIPT-->', () => `<script>\n${Script}</script>`);
writeFileSync(OutputPath, Page);
