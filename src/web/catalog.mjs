// The message catalog as node reads it, for the page's build, the template's
// extractor (po/template.mjs) and the tests: the gettext files (the template
// po/quarzset.pot, a translation po/LANGUAGE.po for each language) read into
// entries, and the texts the page names, found in its sources.
//   An entry: { context, id, plural, strings, fuzzy, flags, references }, its
//   texts as they read (the PO escapes undone); context and plural null when
//   it has none; strings the msgstr forms.
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';

// An entry's key: its context and its English text.
export const EntryKey = (Context, Id) => `${Context ?? ''}\u0004${Id}`;

const Unescapes = { n: '\n', t: '\t', r: '\r', '"': '"', '\\': '\\', a: '\x07', b: '\b', f: '\f', v: '\v' };
// A PO string's text (between its quotes) as it reads.
export function Unescape(Text) {
  return Text.replace(/\\(?:([0-7]{1,3})|x([0-9A-Fa-f]+)|(.))/g, (_, Octal, Hex, Letter) =>
    (Octal ? String.fromCharCode(parseInt(Octal, 8)) : Hex ? String.fromCharCode(parseInt(Hex, 16)) : Unescapes[Letter] ?? Letter));
}

// A text as a PO string's content: backslash, quote, line end and tab escaped.
export function Escape(Text) {
  return Text.replace(/[\\"\n\t\r]/g, Char => ({ '\\': '\\\\', '"': '\\"', '\n': '\\n', '\t': '\\t', '\r': '\\r' })[Char]);
}

// A PO file's entries in order; the header (msgid "") first when it has one.
export function ReadPo(Text, Name = 'catalog') {
  const Entries = [];
  let Entry = null, Field = null, HasString = false;
  const Fresh = () => ({ context: null, id: null, plural: null, strings: [], fuzzy: false, flags: [], references: [], comments: [] });
  const Finish = () => {
    if (Entry && Entry.id !== null) Entries.push(Entry);
    Entry = null;
    Field = null;
    HasString = false;
  };
  const Start = () => {
    if (HasString) Finish();
    Entry ??= Fresh();
  };
  Text.split(/\r?\n/).forEach((Raw, Index) => {
    const Line = Raw.trim();
    const Fail = Why => { throw new Error(`${Name}:${Index + 1}: ${Why}: ${Raw}`); };
    if (Line === '') return Finish();
    if (Line.startsWith('#~')) return undefined;
    if (Line.startsWith('#')) {
      Start();
      if (Line.startsWith('#,')) {
        Entry.flags.push(...Line.slice(2).split(',').map(Flag => Flag.trim()).filter(Boolean));
        Entry.fuzzy = Entry.flags.includes('fuzzy');
      } else if (Line.startsWith('#:')) {
        Entry.references.push(...Line.slice(2).trim().split(/\s+/));
      } else if (Line.startsWith('#.') || Line.startsWith('# ') || Line === '#') {
        Entry.comments.push(Line);
      }
      return undefined;
    }
    const Found = Line.match(/^(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)?\s*"(.*)"$/);
    if (!Found) Fail('a line of no PO form');
    const [, Keyword, Form, Quoted] = Found;
    const Value = Unescape(Quoted);
    if (Keyword === undefined) {
      if (Field === null) Fail('a string continued outside an entry');
      Field.append(Value);
      return undefined;
    }
    if (Keyword === 'msgctxt' || Keyword === 'msgid') Start();
    else Entry ??= Fresh();
    const Target = Entry;
    if (Keyword === 'msgctxt') {
      Target.context = Value;
      Field = { append: More => { Target.context += More; } };
    } else if (Keyword === 'msgid') {
      Target.id = Value;
      Field = { append: More => { Target.id += More; } };
    } else if (Keyword === 'msgid_plural') {
      Target.plural = Value;
      Field = { append: More => { Target.plural += More; } };
    } else {
      const At = Form === undefined ? 0 : Number(Form);
      Target.strings[At] = Value;
      HasString = true;
      Field = { append: More => { Target.strings[At] += More; } };
    }
    return undefined;
  });
  Finish();
  return Entries;
}

// The header's fields ("Plural-Forms" ...) of a PO file's entries.
export function HeaderOf(Entries) {
  const Header = Entries.find(Entry => Entry.id === '' && Entry.context === null);
  const Fields = {};
  for (const Line of (Header?.strings[0] ?? '').split('\n')) {
    const At = Line.indexOf(':');
    if (At > 0) Fields[Line.slice(0, At).trim()] = Line.slice(At + 1).trim();
  }
  return Fields;
}

// The plural rule of a Plural-Forms header: its number of forms, and the
// expression (C's, which is JavaScript's too) as text.
export function PluralRule(Header, Name = 'catalog') {
  const Found = (Header['Plural-Forms'] ?? '').match(/nplurals\s*=\s*(\d+)\s*;\s*plural\s*=\s*([^;]+);?/);
  if (!Found) throw new Error(`${Name}: no Plural-Forms header`);
  return { count: Number(Found[1]), expression: Found[2].trim() };
}

// The catalog of the project at Root: the template's entries (without the
// header), and each translation's language: its code, its plural rule (as
// text and as a function) and its texts by entry key (a fuzzy or empty
// translation left out).
export function ReadCatalog(Root) {
  const Folder = join(Root, 'po');
  const Template = ReadPo(readFileSync(join(Folder, 'quarzset.pot'), 'utf8'), 'po/quarzset.pot')
    .filter(Entry => Entry.id !== '');
  const Languages = readdirSync(Folder).filter(Name => Name.endsWith('.po')).sort().map(Name => {
    const Entries = ReadPo(readFileSync(join(Folder, Name), 'utf8'), `po/${Name}`);
    const Rule = PluralRule(HeaderOf(Entries), `po/${Name}`);
    const Texts = new Map();
    for (const Entry of Entries) {
      if (Entry.id === '' || Entry.fuzzy || Entry.strings.some(Text => Text === '') || Entry.strings.length === 0) continue;
      Texts.set(EntryKey(Entry.context, Entry.id), Entry.strings);
    }
    // eslint-disable-next-line no-new-func
    const Plural = new Function('n', `return +(${Rule.expression});`);
    return { code: basename(Name, '.po'), rule: Rule, plural: Plural, texts: Texts, entries: Entries };
  });
  return { template: Template, languages: Languages };
}

// A text as a language says it: its forms (English: the template's), the
// one for Count by the plural rule, its placeholders filled from Values.
export function Say(Catalog, Code, Context, Id, Values = {}, Plural = null, Count = undefined) {
  const Language = Catalog.languages.find(Each => Each.code === Code);
  const English = Plural === null ? [Id] : [Id, Plural];
  const Forms = Language?.texts.get(EntryKey(Context, Id)) ?? English;
  const Form = Count === undefined ? 0 : Language ? Language.plural(Count) : +(Count !== 1);
  const Text = Forms[Form] ?? English[English.length - 1];
  return Text.replace(/\{(\w+)\}/g, (Whole, Name) => (Name in Values ? String(Values[Name]) : Whole));
}

// ---- The texts the page names ------------------------------------------------------

// A JavaScript string literal in quotes, and its value.
const Literal = String.raw`'(?:[^'\\\n]|\\.)*'|"(?:[^"\\\n]|\\.)*"`;
const LiteralValue = Text => new Function(`return ${Text};`)();
// T('text'), TC('context', 'text'), TN('one', 'several') in the page's script.
const ScriptMarker = new RegExp(String.raw`\b(TC|TN|T)\(\s*(${Literal})\s*(?:,\s*(${Literal})\s*)?\)`, 'g');

// Each text the page's script names, where it stands: {start, end, context, id, plural}.
export function ScriptTexts(Source) {
  return [...Source.matchAll(ScriptMarker)].map(Found => {
    const [Whole, Kind, First, Second] = Found;
    if ((Kind === 'T') !== (Second === undefined)) throw new Error(`a text named as ${Kind} with the wrong arguments: ${Whole}`);
    const Texts = [First, Second].filter(Each => Each !== undefined).map(LiteralValue);
    return {
      start: Found.index, end: Found.index + Whole.length,
      context: Kind === 'TC' ? Texts[0] : null,
      id: Kind === 'TC' ? Texts[1] : Texts[0],
      plural: Kind === 'TN' ? Texts[1] : null,
    };
  });
}

// An element of the markup whose text is the page's: data-text, and
// data-context where one text has two meanings; its content is the English
// text (no markup inside).
const MarkupMarker = /(<[a-z][a-z0-9]*\b[^>]*?)\sdata-text(?:="")?((?:\s[^>]*?)?)>([^<]*)(<\/)/g;

// Each text of the markup, where it stands: {start, end, context, id, open, close}.
export function MarkupTexts(Markup) {
  return [...Markup.matchAll(MarkupMarker)].map(Found => {
    const [Whole, Before, After, Content, Close] = Found;
    const Context = (Before + After).match(/\sdata-context="([^"]*)"/)?.[1] ?? null;
    const Id = Content.replace(/\s+/g, ' ').trim()
      .replace(/&(amp|lt|gt|quot|#39);/g, (_, Name) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[Name]);
    return { start: Found.index, end: Found.index + Whole.length, context: Context, id: Id, plural: null,
      open: `${Before.replace(/\sdata-context="[^"]*"/, '')}${After.replace(/\sdata-context="[^"]*"/, '')}`, close: Close };
  });
}
