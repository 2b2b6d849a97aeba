// The template of the message catalog, made from the sources, as xgettext
// makes one: every text the commands name (T, TC and TN in src/commands),
// every host's reason the platforms give them (HostText in
// src/runtime/platform), every text of the page (T, TC and TN in
// src/web/page/page.js, the elements marked data-text in page.html). An
// entry with a placeholder ("{crystal}") is marked python-brace-format, so
// that msgfmt --check holds each translation to the same placeholders.
//   node po/template.mjs > po/quarzset.pot
// Then po/LANGUAGE.po takes the template's changes with
//   msgmerge --update --no-fuzzy-matching po/pl.po po/quarzset.pot
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { EntryKey, Escape, MarkupTexts, ScriptTexts } from '../src/web/catalog.mjs';

export const ProjectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// A C++ source as tokens: identifiers, string literals (the text between the
// quotes, its escapes as written: a C escape is a PO escape) and single
// characters; comments, character literals and blanks dropped.
function CppTokens(Source) {
  const Tokens = [];
  for (let At = 0; At < Source.length;) {
    const Char = Source[At];
    if (Source.startsWith('//', At)) {
      At = Source.indexOf('\n', At);
      if (At < 0) break;
    } else if (Source.startsWith('/*', At)) {
      At = Source.indexOf('*/', At + 2) + 2;
    } else if (Char === '"' || Char === "'") {
      let End = At + 1;
      while (End < Source.length && Source[End] !== Char) End += Source[End] === '\\' ? 2 : 1;
      if (Char === '"') Tokens.push({ kind: 'string', text: Source.slice(At + 1, End) });
      At = End + 1;
    } else if (/[A-Za-z_]/.test(Char)) {
      const Found = Source.slice(At).match(/^[A-Za-z_0-9]+/)[0];
      Tokens.push({ kind: 'word', text: Found });
      At += Found.length;
    } else {
      if (!/\s/.test(Char)) Tokens.push({ kind: 'char', text: Char });
      ++At;
    }
  }
  return Tokens;
}

// The texts a C++ source names: T("..."), TC("context", "..."), TN("one",
// "several"), HostText("..."), each string possibly several literals in a
// row. The texts keep their escapes (PO's and C's are the same).
export function CppTexts(Source) {
  const Tokens = CppTokens(Source);
  const Found = [];
  for (let At = 0; At < Tokens.length; ++At) {
    const Name = Tokens[At];
    if (Name.kind !== 'word' || !['T', 'TC', 'TN', 'HostText'].includes(Name.text)) continue;
    if (Tokens[At + 1]?.text !== '(') continue;
    const Strings = [];
    let Next = At + 2;
    for (;;) {
      let Text = null;
      while (Tokens[Next]?.kind === 'string') Text = (Text ?? '') + Tokens[Next++].text;
      if (Text === null) break;
      Strings.push(Text);
      if (Tokens[Next]?.text !== ',') break;
      ++Next;
    }
    if (Tokens[Next]?.text !== ')' || Strings.length !== (Name.text === 'TC' || Name.text === 'TN' ? 2 : 1)) continue;
    const Unescaped = Strings.map(Text => new Function(`return "${Text}";`)());
    Found.push({
      context: Name.text === 'TC' ? Unescaped[0] : null,
      id: Name.text === 'TC' ? Unescaped[1] : Unescaped[0],
      plural: Name.text === 'TN' ? Unescaped[1] : null,
    });
  }
  return Found;
}

// The sources the texts are named in, in the template's order.
function SourceFiles(Root) {
  const Listed = Folder => readdirSync(join(Root, Folder)).filter(Name => /\.(cpp|h)$/.test(Name)).sort()
    .map(Name => `${Folder}/${Name}`);
  return [
    ...Listed('src/commands'),
    ...Listed('src/runtime/platform'),
    'src/web/page/page.html',
    'src/web/page/page.js',
  ];
}

// Every text the sources name, once, with the files that name it.
export function SourceEntries(Root = ProjectRoot) {
  const Entries = new Map();
  for (const File of SourceFiles(Root)) {
    const Source = readFileSync(join(Root, File), 'utf8');
    const Texts = File.endsWith('.html') ? MarkupTexts(Source) : File.endsWith('.js') ? ScriptTexts(Source) : CppTexts(Source);
    for (const Text of Texts) {
      const Key = EntryKey(Text.context, Text.id);
      const Known = Entries.get(Key);
      if (Known && Known.plural !== Text.plural) throw new Error(`${File}: "${Text.id}" named with two plurals`);
      const Entry = Known ?? { context: Text.context, id: Text.id, plural: Text.plural, files: [] };
      if (!Entry.files.includes(File)) Entry.files.push(File);
      Entries.set(Key, Entry);
    }
  }
  return [...Entries.values()];
}

// A PO string, split after each line end as msgmerge writes long ones.
function PoString(Keyword, Text) {
  const Lines = Text.split(/(?<=\n)/);
  if (Lines.length <= 1) return `${Keyword} "${Escape(Text)}"\n`;
  return `${Keyword} ""\n${Lines.map(Line => `"${Escape(Line)}"\n`).join('')}`;
}

// The template's text.
export function TemplateText(Entries) {
  let Text = `# The messages of quarzset: the texts of its commands and of its page.
# Made from the sources by node po/template.mjs; each language is a
# translation of it, po/LANGUAGE.po (docs/development.md).
msgid ""
msgstr ""
"Project-Id-Version: quarzset\\n"
"Language: \\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\\n"
`;
  for (const Entry of Entries) {
    Text += `\n#: ${Entry.files.join(' ')}\n`;
    if (/\{\w+\}/.test(Entry.id + (Entry.plural ?? ''))) Text += '#, python-brace-format\n';
    if (Entry.context !== null) Text += PoString('msgctxt', Entry.context);
    Text += PoString('msgid', Entry.id);
    if (Entry.plural !== null) Text += `${PoString('msgid_plural', Entry.plural)}msgstr[0] ""\nmsgstr[1] ""\n`;
    else Text += 'msgstr ""\n';
  }
  return Text;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url))
  process.stdout.write(TemplateText(SourceEntries()));
