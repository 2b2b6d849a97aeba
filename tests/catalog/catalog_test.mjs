// The message catalog (po/): the template is what the sources name, no more
// and no less; every translation holds every entry of it, translated, with
// its language's forms and the English text's placeholders; and the table
// the build makes of it for the commands (cmake/catalog/GenerateCatalog.cmake)
// holds exactly the catalog's texts.
//   node tests/catalog/catalog_test.mjs CMAKE
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { ProjectRoot, SourceEntries, TemplateText } from '../../po/template.mjs';
import { EntryKey, HeaderOf, ReadCatalog, Unescape } from '../../src/web/catalog.mjs';

const [Cmake = 'cmake'] = process.argv.slice(2);
const Catalog = ReadCatalog(ProjectRoot);
const Placeholders = Text => [...new Set(Text.match(/\{\w+\}/g) ?? [])].sort();
const Described = Entry => `${Entry.context === null ? '' : `[${Entry.context}] `}"${Entry.id}"`;

test('the template holds every text the sources name, and no other', () => {
  const Named = new Map(SourceEntries().map(Entry => [EntryKey(Entry.context, Entry.id), Entry]));
  const Held = new Map(Catalog.template.map(Entry => [EntryKey(Entry.context, Entry.id), Entry]));
  const Missing = [...Named.values()].filter(Entry => !Held.has(EntryKey(Entry.context, Entry.id))).map(Described);
  const Unused = [...Held.values()].filter(Entry => !Named.has(EntryKey(Entry.context, Entry.id))).map(Described);
  assert.deepEqual(Missing, [], 'named in the sources, not in po/quarzset.pot (node po/template.mjs > po/quarzset.pot)');
  assert.deepEqual(Unused, [], 'in po/quarzset.pot, named nowhere');
  for (const Entry of Catalog.template) {
    assert.equal(Entry.plural, Named.get(EntryKey(Entry.context, Entry.id)).plural, `${Described(Entry)}: its plural`);
    // A text with placeholders is checked by msgfmt as one.
    assert.equal(Entry.flags.includes('python-brace-format'), Placeholders(Entry.id + (Entry.plural ?? '')).length > 0,
                 `${Described(Entry)}: python-brace-format`);
  }
  // As the extractor writes it: so that a change of the sources is a change of the template.
  assert.equal(readFileSync(join(ProjectRoot, 'po', 'quarzset.pot'), 'utf8'), TemplateText(SourceEntries()));
});

test('every translation holds every entry, translated, with the English placeholders', () => {
  assert.ok(Catalog.languages.length >= 1, 'no translation in po/');
  for (const Language of Catalog.languages) {
    const File = `po/${Language.code}.po`;
    const Header = HeaderOf(Language.entries);
    assert.equal(Header.Language, Language.code, `${File}: its Language header`);
    assert.match(Header['Content-Type'] ?? '', /charset=UTF-8/, `${File}: UTF-8`);
    const Held = new Map(Language.entries.filter(Entry => Entry.id !== '').map(Entry => [EntryKey(Entry.context, Entry.id), Entry]));
    assert.equal(Held.size, Catalog.template.length, `${File}: not the template's entries (msgmerge it)`);
    for (const Entry of Catalog.template) {
      const Translated = Held.get(EntryKey(Entry.context, Entry.id));
      assert.ok(Translated, `${File}: no ${Described(Entry)}`);
      assert.ok(!Translated.fuzzy, `${File}: ${Described(Entry)} is fuzzy`);
      assert.equal(Translated.plural, Entry.plural, `${File}: ${Described(Entry)}: its plural`);
      assert.equal(Translated.strings.length, Entry.plural === null ? 1 : Language.rule.count, `${File}: ${Described(Entry)}: its forms`);
      for (const Text of Translated.strings) {
        assert.notEqual(Text, '', `${File}: ${Described(Entry)} is not translated`);
        assert.deepEqual(Placeholders(Text), Placeholders(Entry.id + (Entry.plural ?? '')), `${File}: ${Described(Entry)}: its placeholders`);
      }
      // A text of several lines (the help) keeps its line ends.
      assert.equal(Translated.strings[0].endsWith('\n'), Entry.id.endsWith('\n'), `${File}: ${Described(Entry)}: its last line end`);
    }
    const Extra = [...Held.values()].filter(Entry => !Catalog.template.some(Each => Each.id === Entry.id && Each.context === Entry.context));
    assert.deepEqual(Extra.map(Described), [], `${File}: entries the template does not have`);
  }
});

test('Polish counts in three forms: one, a few, many', () => {
  const Polish = Catalog.languages.find(Language => Language.code === 'pl');
  assert.equal(Polish.rule.count, 3);
  const Forms = [1, 2, 3, 4, 5, 11, 12, 14, 21, 22, 25, 101, 102, 112, 122, 0].map(Count => Polish.plural(Count));
  assert.deepEqual(Forms, [0, 1, 1, 1, 2, 2, 2, 2, 2, 1, 2, 2, 1, 2, 1, 2]);
});

// The C++ table the build makes, its strings read back as C reads them.
test('the commands\' table holds the catalog\'s texts, in the template\'s order', () => {
  const Folder = mkdtempSync(join(tmpdir(), 'quarzset-catalog-'));
  try {
    const Output = join(Folder, 'catalog_table.h');
    const Catalogs = readdirSync(join(ProjectRoot, 'po')).filter(Name => Name.endsWith('.po')).map(Name => join(ProjectRoot, 'po', Name));
    const Made = spawnSync(Cmake, [`-DTemplate=${join(ProjectRoot, 'po', 'quarzset.pot')}`, `-DCatalogs=${Catalogs.join(';')}`,
      `-DOutput=${Output}`, '-P', join(ProjectRoot, 'cmake', 'catalog', 'GenerateCatalog.cmake')], { encoding: 'utf8' });
    assert.equal(Made.status, 0, Made.stderr);
    const Table = readFileSync(Output, 'utf8');
    // Each row's strings: "..." or nullptr, in order.
    const Strings = Row => [...Row.matchAll(/nullptr|"((?:[^"\\]|\\.)*)"/g)].map(Found => (Found[0] === 'nullptr' ? null : Unescape(Found[1])));
    const Block = Name => Table.slice(Table.indexOf(`${Name}[`), Table.indexOf('};\n', Table.indexOf(`${Name}[`)));
    const EntryRows = Block('CatalogEntries').split('\n').filter(Line => Line.startsWith('    {')).map(Strings);
    assert.deepEqual(EntryRows, Catalog.template.map(Entry => [Entry.context, Entry.id, Entry.plural]));
    const Codes = Strings(Table.match(/CatalogLanguageCodes\[CatalogLanguageCount\] = \{([^}]*)\}/)[1]);
    assert.deepEqual(Codes, ['en', ...Catalog.languages.map(Language => Language.code)]);
    const FormRows = Block('CatalogForms').split('\n').filter(Line => Line.startsWith('        {')).map(Strings);
    Codes.forEach((Code, Language) => {
      Catalog.template.forEach((Entry, At) => {
        const Expected = Language === 0 ? [Entry.id, Entry.plural, null]
          : [0, 1, 2].map(Form => Catalog.languages[Language - 1].texts.get(EntryKey(Entry.context, Entry.id))?.[Form] ?? null);
        assert.deepEqual(FormRows[Language * Catalog.template.length + At], Expected, `${Code}: ${Described(Entry)}`);
      });
    });
    // Each language's plural rule, as its header gives it.
    for (const Language of Catalog.languages)
      assert.ok(Table.includes(`static_cast<uint32_t>(${Language.rule.expression})`), `${Language.code}: its plural rule`);
  } finally {
    rmSync(Folder, { recursive: true, force: true });
  }
});

// What a translator's tools write: strings over several lines, a fuzzy or an
// empty translation (none: the English text stands in), a context, the
// bytes CMake's lists would take apart (";", "[" and "]"), escapes.
test('the table is made from any PO file a translator\'s tools write', () => {
  const Folder = mkdtempSync(join(tmpdir(), 'quarzset-catalog-'));
  try {
    const Header = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"'];
    const Template = [...Header, '', '#, fuzzy', 'msgid "a; [b]"', 'msgstr ""', '', 'msgid ""', '"two\\n"', '"lines \\"quoted\\""',
      'msgstr ""', '', 'msgid "empty"', 'msgstr ""', '', 'msgctxt "c"', 'msgid "d"', 'msgstr ""', '',
      'msgid "{n} e"', 'msgid_plural "{n} es"', 'msgstr[0] ""', 'msgstr[1] ""', ''];
    const Translation = [...Header, '"Plural-Forms: nplurals=2; plural=(n > 1);\\n"', '', 'msgid "a; [b]"', 'msgstr "A; [B]"',
      '#, fuzzy', 'msgid ""', '"two\\n"', '"lines \\"quoted\\""', 'msgstr "fuzzy"', '', 'msgid "empty"', 'msgstr ""', '',
      'msgctxt "c"', 'msgid "d"', 'msgstr ""', '"D"', '', 'msgid "{n} e"', 'msgid_plural "{n} es"', 'msgstr[0] "{n} E"',
      'msgstr[1] "{n} Es"', '', '#~ msgid "old"', '#~ msgstr "gone"', ''];
    writeFileSync(join(Folder, 't.pot'), Template.join('\n'));
    writeFileSync(join(Folder, 'xx.po'), Translation.join('\n'));
    const Output = join(Folder, 'table.h');
    const Made = spawnSync(Cmake, [`-DTemplate=${join(Folder, 't.pot')}`, `-DCatalogs=${join(Folder, 'xx.po')}`, `-DOutput=${Output}`,
      '-P', join(ProjectRoot, 'cmake', 'catalog', 'GenerateCatalog.cmake')], { encoding: 'utf8' });
    assert.equal(Made.status, 0, Made.stderr);
    const Table = readFileSync(Output, 'utf8');
    assert.ok(Table.includes('{nullptr, "a; [b]", nullptr},'), Table);
    assert.ok(Table.includes('{nullptr, "two\\nlines \\"quoted\\"", nullptr},'), Table);
    assert.ok(Table.includes('{"c", "d", nullptr},'), Table);
    assert.ok(Table.includes('{nullptr, "{n} e", "{n} es"},'), Table);
    const Forms = Table.slice(Table.lastIndexOf('    {\n'));
    assert.deepEqual(Forms.split('\n').filter(Line => Line.startsWith('        {')),
                     ['        {"A; [B]", nullptr, nullptr},', '        {nullptr, nullptr, nullptr},', '        {nullptr, nullptr, nullptr},',
                      '        {"D", nullptr, nullptr},', '        {"{n} E", "{n} Es", nullptr},']);
    assert.ok(Table.includes('return static_cast<uint32_t>((n > 1));'), Table);
  } finally {
    rmSync(Folder, { recursive: true, force: true });
  }
});
