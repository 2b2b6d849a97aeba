// Assembles quarzset.html from the page's parts: the markup, without the
// indentation of its lines, with the style inlined where it says <!--STYLE-->
// and, where it says <!--SCRIPT-->, the page's first script (boot.js): an
// inflater for a browser without a decompression stream for raw DEFLATE, and
// the core's WebAssembly module with the page's own script (its texts and
// page.js) deflated together (pack.mjs) as text, which the first script
// inflates and puts in the page. The markup is the page's first view in
// English: the texts of the elements shown before a file is chosen stay in
// it (and only there: their English entries in the page's script are 0, which
// it fills from the markup), with the file's state and the download's note
// as the page's script says them then; an element inside a hidden one loses
// its text, which the page's script writes before it is shown.
// The texts come from the message catalog (po/,
// catalog.mjs): each text the markup (data-text) and the script (T, TC, TN)
// name becomes its number in one array of texts a language, a plural entry
// an array of its forms, with each language's plural rule as a function;
// an element marked data-every-language is repeated for each language, in
// its own words. A text the catalog does not hold fails the build. The
// Content-Security-Policy
// allows exactly these scripts and styles (the inline ones and the page's
// script's LateStyle), by their SHA-256 hashes,
// filled in where the markup says <!--SCRIPT-HASH--> and <!--STYLE-HASHES-->.
// The result needs no other file.
// Script and style are minified with esbuild (from node_modules, as npm ci
// installs it), the packed part deflated by zopfli; without either, the page
// is assembled all the same, larger, and a note says so, and says plainly
// when that puts the page over its size budget.
//   node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { EntryKey, MarkupTexts, ReadCatalog, ScriptTexts } from './catalog.mjs';
import { Deflate, ToText } from './pack.mjs';
import { PageSizeBudget } from './page_budget.mjs';

const [Folder, ModulePath, OutputPath] = process.argv.slice(2);
if (!OutputPath) {
  console.error('usage: node assemble_page.mjs PAGE_FOLDER MODULE.wasm OUTPUT.html');
  process.exit(2);
}
const ProjectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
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

// ---- The texts --------------------------------------------------------------------

const Catalog = ReadCatalog(ProjectRoot);
const Known = new Map(Catalog.template.map(Entry => [EntryKey(Entry.context, Entry.id), Entry]));
const Languages = [{ code: 'en', plural: 'n != 1', texts: new Map() },
  ...Catalog.languages.map(Language => ({ code: Language.code, plural: Language.rule.expression, texts: Language.texts }))];
// The entries the page names, numbered in the order they are first named.
const Named = new Map();
const NumberOf = Text => {
  const Key = EntryKey(Text.context, Text.id);
  const Entry = Known.get(Key);
  if (!Entry || Entry.plural !== Text.plural)
    Fail(`"${Text.id}" is not in the message catalog (po/quarzset.pot): make it again with node po/template.mjs`);
  if (!Named.has(Key)) Named.set(Key, Named.size);
  return Named.get(Key);
};
// A language's text of an entry, English where the language has none.
const TextIn = (Language, Entry) => {
  const English = Entry.plural === null ? [Entry.id] : [Entry.id, Entry.plural];
  const Forms = Language.texts.get(EntryKey(Entry.context, Entry.id)) ?? English;
  return Entry.plural === null ? Forms[0] : Forms;
};
const Own = (Language, Context, Id) => TextIn(Language, Known.get(EntryKey(Context, Id)) ?? { context: Context, id: Id, plural: null });

// The markup's texts: each element's number in data-text; an element marked
// data-every-language once for each language, with its text in it.
const Escaped = Text => Text.replace(/[&<>"]/g, Char => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[Char]);
let Markup = Part('page.html');
const MarkupNamed = MarkupTexts(Markup);
const Elements = MarkupNamed.map(Text => {
  if (!/\sdata-every-language\b/.test(Text.open))
    return `${Text.open} data-text="${NumberOf(Text)}">${Escaped(Text.id)}${Text.close}`;
  // Each language's element but the last closed here; the last by the
  // closing tag that follows in the markup.
  const Open = Text.open.replace(/\sdata-every-language\b/, '');
  const Tag = Open.match(/^<([a-z0-9]+)/)[1];
  if (!Known.has(EntryKey(Text.context, Text.id))) Fail(`"${Text.id}" is not in the message catalog (po/quarzset.pot)`);
  return Languages.map(Language => {
    const Attributes = Tag === 'button' ? ` data-language="${Language.code}" aria-pressed="${Language.code === 'en'}"` : '';
    return `${Open} lang="${Language.code}"${Attributes}>${Escaped(Own(Language, Text.context, Text.id))}${Text.close}`;
  }).join(`${Tag}>\n`);
});
for (let At = MarkupNamed.length - 1; At >= 0; --At)
  Markup = Markup.slice(0, MarkupNamed[At].start) + Elements[At] + Markup.slice(MarkupNamed[At].end);
// The script's texts: each named by its number.
let Script = Part('page.js');
const ScriptNamed = ScriptTexts(Script);
const Numbers = ScriptNamed.map(Text => NumberOf(Text));
for (let At = ScriptNamed.length - 1; At >= 0; --At)
  Script = Script.slice(0, ScriptNamed[At].start) + Numbers[At] + Script.slice(ScriptNamed[At].end);
const Entries = [...Named.keys()].map(Key => Known.get(Key));
const English = Entry => TextIn(Languages[0], Entry);
const EnglishOf = Id => English(Known.get(EntryKey(null, Id)) ?? Fail(`"${Id}" is not in the message catalog`));

// ---- The first view ---------------------------------------------------------------

// Where each element with a hidden attribute begins and ends in the markup Text.
function HiddenSpans(Text) {
  return [...Text.matchAll(/<([a-z0-9]+)\b[^>]*\shidden[\s>]/g)].map(Found => {
    const Tag = new RegExp(`<(/?)${Found[1]}\\b`, 'g');
    Tag.lastIndex = Found.index + 1;
    for (let Depth = 1, Next; (Next = Tag.exec(Text));)
      if ((Depth += Next[1] ? -1 : 1) === 0) return [Found.index, Next.index];
    return Fail(`page.html: <${Found[1]} hidden> is not closed`);
  });
}
const Hidden = HiddenSpans(Markup);
const Shown = new Set(); // the entries whose English text the markup keeps
Markup = Markup.replace(/(<[a-z0-9]+\b[^>]*\sdata-text="(\d+)"[^>]*>)([^<]*)(<\/)/g, (Whole, Open, Index, Content, Close, At) => {
  if (!Hidden.some(([Start, End]) => At > Start && At < End)) {
    Shown.add(Index);
    return Whole;
  }
  return `${Open}${Close}`;
});
// What the page's script shows in them before a file is chosen.
const Before = { 'image-status': EnglishOf('No file chosen'),
  'download-note': EnglishOf('Nothing to download: {reason}').replace('{reason}', EnglishOf('choose a firmware image first.')) };
for (const [Id, Text] of Object.entries(Before)) {
  const Empty = new RegExp(`(<[a-z]+ id="${Id}"[^>]*>)(</)`);
  if (!Empty.test(Markup)) Fail(`page.html: no empty element with id ${Id}`);
  Markup = Markup.replace(Empty, (Whole, Open, Close) => `${Open}${Escaped(Text)}${Close}`);
}

const Messages = `const Messages=${JSON.stringify(Languages.map((Language, At) => Entries.map((Entry, Index) =>
  (At === 0 && Shown.has(String(Index)) ? 0 : TextIn(Language, Entry)))))},Plurals=[${
  Languages.map(Language => `n=>+(${Language.plural})`).join(',')}];`;

// Without the end tags the parser infers as it is (a term's before its
// description, a description's at the end of its group), and, as the page
// has no form, without the buttons' type "button": outside a form a button
// does nothing of its own, whatever its type.
if (/<form\b/.test(Markup)) Fail('page.html: a form, in which a button\'s type matters');
Markup = Markup.replace(/<\/dt>(?=<dd\b)/g, '').replace(/<\/dd>(?=<\/div>)/g, '').replace(/(<button\b[^>]*?) type="button"/g, '$1');
// Without the indentation of its lines, and an attribute's quotes where its
// value needs none (no blank, quote, "=", "<", ">" or "`" in it).
Markup = Markup.replace(/\n[ \t]+/g, '\n').replace(/<[a-z][^>]*>/g, Tag => Tag.replace(/(\s[a-z-]+)="([^\s"'=<>`]+)"/g, '$1=$2'));
// The insides of the outermost elements with an id that the first view
// hides travel packed in the page's script as LaterMarkup, by id, which it
// puts in place as it starts: the first view is the same, and only the
// markup it shows is carried as it is.
const LaterMarkup = {};
{
  const Outermost = HiddenSpans(Markup).filter(([Start, End], _, All) => !All.some(([Outer, OuterEnd]) => Outer < Start && End < OuterEnd));
  for (const [Start, End] of Outermost.reverse()) {
    const Open = Markup.slice(Start, Markup.indexOf('>', Start) + 1);
    const Id = Open.match(/\sid=([^\s>]+)/)?.[1];
    if (!Id) continue;
    LaterMarkup[Id] = Markup.slice(Start + Open.length, End);
    Markup = Markup.slice(0, Start + Open.length) + Markup.slice(End);
  }
}

// ---- The parts --------------------------------------------------------------------

const Wasm = readFileSync(ModulePath);
const Style = await Minify(Part('page.css'), 'css');
// The style of what the first view does not show, and of print, travels
// packed in the page's script as LateStyle, which it puts in the page.
const LateStyle = await Minify(Part('page_later.css'), 'css');
const PageScript = Buffer.from(await Minify(`${Messages}const LateStyle=${JSON.stringify(LateStyle)},LaterMarkup=${
  JSON.stringify(LaterMarkup)};\n${Script}`, 'js'), 'utf8');
const Packed = Deflate(Buffer.concat([Wasm, PageScript]));
if (Packed.by !== 'zopfli') {
  Missing.push('zopfli (Debian package zopfli)');
  console.error('assemble_page: zopfli is not installed (Debian package zopfli): the page is deflated by zlib, larger');
}
// The first script's texts are the English ones, as the markup's. Its code
// is one function's, whose names are its own (and so are minified): what the
// page's script takes of it, it sets on the window.
let Boot = Part('boot.js');
for (const Text of ScriptTexts(Boot).reverse())
  Boot = Boot.slice(0, Text.start) + JSON.stringify(English(Known.get(EntryKey(Text.context, Text.id)) ?? Fail(`"${Text.id}" is not in the message catalog`))) + Boot.slice(Text.end);
const FirstScript = `const QuarzsetPacked='${ToText(Packed.bytes)}',QuarzsetSizes=[${Wasm.length},${PageScript.length},${
  Packed.bytes.length}],Languages=${JSON.stringify(Languages.map(Language => Language.code))};\n${
  await Minify(`(() => {\n${[Part('text_bytes.js'), Part('inflate.js'), Boot].join('\n')}\n})();`, 'js')}`;

// Inlined text must not end its element early.
for (const [Name, Text, Closing] of [['style', Style, '</style'], ['script', FirstScript, '</script']]) {
  if (Text.toLowerCase().includes(Closing)) Fail(`the ${Name} holds "${Closing}"`);
}

for (const Marker of ['<!--STYLE-->', '<!--SCRIPT-->', '<!--SCRIPT-HASH-->', '<!--STYLE-HASHES-->']) {
  if (Markup.split(Marker).length !== 2) Fail(`page.html must hold ${Marker} once`);
}
let Page = Markup.replace('<!--STYLE-->', () => `<style>${Style}</style>`)
  .replace('<!--SCRIPT-->', () => `<script>${FirstScript}</script>`);

const Hash = Text => `'sha256-${createHash('sha256').update(Text, 'utf8').digest('base64')}'`;
const Inline = Tag => [...Page.matchAll(new RegExp(`<${Tag}>([^]*?)</${Tag}>`, 'g'))].map(Found => Hash(Found[1]));
const Scripts = Inline('script'), Styles = [...Inline('style'), Hash(LateStyle)];
if (Scripts.length !== 1) Fail(`the page holds ${Scripts.length} scripts, not one`);
if (/<(script|style)\s[^>]*>|\sstyle=/i.test(Page)) Fail('an inline script or style with attributes, which no hash allows');
Page = Page.replace('<!--SCRIPT-HASH-->', `${Scripts[0]} ${Hash(PageScript)}`).replace('<!--STYLE-HASHES-->', [...new Set(Styles)].join(' '));
writeFileSync(OutputPath, Page);
const Size = Buffer.byteLength(Page, 'utf8');
if (Size > PageSizeBudget) {
  const Why = Missing.length ? `, as it was made without ${Missing.join(' and ')}` : '';
  console.error(`assemble_page: the page is ${Size} bytes, over its budget of ${PageSizeBudget} bytes (${PageSizeBudget / 1024} KiB)${Why}`);
}
