# Makes the C++ table of the message catalog from its gettext files, for
# src/commands/catalog.h: run as a script, so that a build needs CMake alone
# (no gettext tools, no Python, no node) and a cross build makes the same
# table on the build machine.
#   cmake -DTemplate=po/quarzset.pot -DCatalogs="po/pl.po;..." -DOutput=catalog_table.h -P GenerateCatalog.cmake
# The template gives the entries, in its order, with their English texts (the
# msgids); each catalog PO/LANGUAGE.po a language, named by its file, with the
# translation of each entry it holds (a fuzzy or empty one counts as none:
# the English text stands in) and its plural rule (the Plural-Forms header, a
# C expression in n). The strings are written as the files write them: a PO
# string's escapes are C's.
cmake_minimum_required(VERSION 3.25)

# Bytes the list commands would take apart: ";" separates a list's items, and
# "[" and "]" group them. Each stands in for its byte until the table is written.
string(ASCII 1 Semicolon)
string(ASCII 2 OpenBracket)
string(ASCII 3 CloseBracket)
string(ASCII 4 ContextEnd) # between an entry's context and its msgid in a key

# Reads File's entries: the variables Prefix_COUNT and, for each entry N,
# Prefix_N_CONTEXT, _HAS_CONTEXT, _ID, _PLURAL, _HAS_PLURAL, _FUZZY and
# _STR_0 .. _STR_9 (set only where given), in the caller's scope.
function(read_po File Prefix)
  file(READ "${File}" Content)
  string(REPLACE "\r" "" Content "${Content}")
  string(REPLACE ";" "${Semicolon}" Content "${Content}")
  string(REPLACE "[" "${OpenBracket}" Content "${Content}")
  string(REPLACE "]" "${CloseBracket}" Content "${Content}")
  string(REPLACE "\n" ";" Lines "${Content};")
  set(Count 0)
  set(Open FALSE)     # an entry is being read
  set(HasStr FALSE)   # it has a msgstr already: the next keyword starts another
  set(Key "")
  set(Fuzzy FALSE)
  macro(finish_entry)
    if(Open)
      set(${Prefix}_${Count}_FUZZY ${Fuzzy} PARENT_SCOPE)
      math(EXPR Count "${Count} + 1")
    endif()
    set(Open FALSE)
    set(HasStr FALSE)
    set(Fuzzy FALSE)
    set(Key "")
  endmacro()
  # A field starts with the text of the line, in Quoted (a variable, never a
  # macro's argument, so that its escapes stay as written).
  macro(start_field Name)
    set(Open TRUE)
    set(Key ${Name})
    set(${Prefix}_${Count}_${Name} "${Quoted}" PARENT_SCOPE)
    set(Value_${Name} "${Quoted}")
  endmacro()
  foreach(Line IN LISTS Lines)
    string(STRIP "${Line}" Line)
    if(Line STREQUAL "")
      finish_entry()
      continue()
    endif()
    if(Line MATCHES "^#~")
      continue() # an obsolete entry
    endif()
    if(Line MATCHES "^#,")
      if(HasStr)
        finish_entry()
      endif()
      if(Line MATCHES "fuzzy")
        set(Fuzzy TRUE)
      endif()
      continue()
    endif()
    if(Line MATCHES "^#")
      continue()
    endif()
    # The quoted text of the line, as written (its escapes kept).
    set(Quoted "")
    if(Line MATCHES "^[^\"]*\"(.*)\"$")
      set(Quoted "${CMAKE_MATCH_1}")
    endif()
    if(Line MATCHES "^msgctxt[ \t]")
      if(HasStr)
        finish_entry()
      endif()
      start_field(CONTEXT)
      set(${Prefix}_${Count}_HAS_CONTEXT TRUE PARENT_SCOPE)
    elseif(Line MATCHES "^msgid_plural[ \t]")
      start_field(PLURAL)
      set(${Prefix}_${Count}_HAS_PLURAL TRUE PARENT_SCOPE)
    elseif(Line MATCHES "^msgid[ \t]")
      if(HasStr)
        finish_entry()
      endif()
      start_field(ID)
    elseif(Line MATCHES "^msgstr${OpenBracket}([0-9])${CloseBracket}[ \t]")
      set(HasStr TRUE)
      start_field(STR_${CMAKE_MATCH_1})
    elseif(Line MATCHES "^msgstr[ \t]")
      set(HasStr TRUE)
      start_field(STR_0)
    elseif(Line MATCHES "^\"")
      if(Key STREQUAL "")
        message(FATAL_ERROR "${File}: a string continued outside an entry: ${Line}")
      endif()
      string(APPEND Value_${Key} "${Quoted}")
      set(${Prefix}_${Count}_${Key} "${Value_${Key}}" PARENT_SCOPE)
    else()
      message(FATAL_ERROR "${File}: a line of no PO form: ${Line}")
    endif()
  endforeach()
  finish_entry()
  set(${Prefix}_COUNT ${Count} PARENT_SCOPE)
endfunction()

# The text of a C string literal for a PO string as read.
function(literal Text Variable)
  string(REPLACE "${Semicolon}" ";" Text "${Text}")
  string(REPLACE "${OpenBracket}" "[" Text "${Text}")
  string(REPLACE "${CloseBracket}" "]" Text "${Text}")
  set(${Variable} "\"${Text}\"" PARENT_SCOPE)
endfunction()

if(NOT Template OR NOT Output)
  message(FATAL_ERROR "usage: cmake -DTemplate=POT -DCatalogs=PO;... -DOutput=HEADER -P GenerateCatalog.cmake")
endif()

read_po("${Template}" POT)
set(Entries "")
set(EntryCount 0)
set(English "")
math(EXPR Last "${POT_COUNT} - 1")
foreach(At RANGE 0 ${Last})
  if(POT_${At}_ID STREQUAL "")
    continue() # the header
  endif()
  set(Context "nullptr")
  if(POT_${At}_HAS_CONTEXT)
    literal("${POT_${At}_CONTEXT}" Context)
  endif()
  literal("${POT_${At}_ID}" Id)
  set(Plural "nullptr")
  if(POT_${At}_HAS_PLURAL)
    literal("${POT_${At}_PLURAL}" Plural)
  endif()
  string(APPEND Entries "    {${Context}, ${Id}, ${Plural}},\n")
  string(APPEND English "        {${Id}, ${Plural}, nullptr},\n")
  list(APPEND EntryKeys "${POT_${At}_CONTEXT}${ContextEnd}${POT_${At}_ID}")
  if(POT_${At}_HAS_PLURAL)
    list(APPEND EntryIsPlural TRUE)
  else()
    list(APPEND EntryIsPlural FALSE)
  endif()
  math(EXPR EntryCount "${EntryCount} + 1")
endforeach()

# Each language: its forms of every entry, in the template's order, and its
# plural rule.
set(Codes "\"en\"")
set(Forms "    {\n${English}    },\n")
set(Rules "")
set(LanguageCount 1)
list(SORT Catalogs)
foreach(Catalog IN LISTS Catalogs)
  get_filename_component(Code "${Catalog}" NAME_WE)
  # Nothing of the catalog read before stays.
  get_cmake_property(Names VARIABLES)
  foreach(Name IN LISTS Names)
    if(Name MATCHES "^(PO_|Translated_)")
      unset(${Name})
    endif()
  endforeach()
  read_po("${Catalog}" PO)
  set(Plural "")
  math(EXPR CatalogLast "${PO_COUNT} - 1")
  foreach(At RANGE 0 ${CatalogLast})
    if(PO_${At}_ID STREQUAL "" AND NOT PO_${At}_HAS_CONTEXT)
      if(PO_${At}_STR_0 MATCHES "Plural-Forms: *nplurals=[0-9]+${Semicolon} *plural=([^${Semicolon}]*)")
        set(Plural "${CMAKE_MATCH_1}")
      endif()
      continue()
    endif()
    string(MD5 Hash "${PO_${At}_CONTEXT}${ContextEnd}${PO_${At}_ID}")
    if(NOT PO_${At}_FUZZY)
      foreach(Form RANGE 0 9)
        if(DEFINED PO_${At}_STR_${Form} AND NOT PO_${At}_STR_${Form} STREQUAL "")
          set(Translated_${Hash}_${Form} "${PO_${At}_STR_${Form}}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(Plural STREQUAL "")
    message(FATAL_ERROR "${Catalog}: no Plural-Forms header")
  endif()
  string(APPEND Codes ", \"${Code}\"")
  string(APPEND Forms "    {\n")
  set(Index 0)
  foreach(Key IN LISTS EntryKeys)
    string(MD5 Hash "${Key}")
    list(GET EntryIsPlural ${Index} IsPlural)
    set(Line "")
    foreach(Form 0 1 2)
      set(Text "nullptr")
      if(DEFINED Translated_${Hash}_${Form})
        literal("${Translated_${Hash}_${Form}}" Text)
      endif()
      string(APPEND Line "${Text}")
      if(NOT Form EQUAL 2)
        string(APPEND Line ", ")
      endif()
    endforeach()
    string(APPEND Forms "        {${Line}},\n")
    math(EXPR Index "${Index} + 1")
  endforeach()
  string(APPEND Forms "    },\n")
  string(APPEND Rules "    case ${LanguageCount}:\n        return static_cast<uint32_t>(${Plural});\n")
  math(EXPR LanguageCount "${LanguageCount} + 1")
endforeach()
string(REPLACE "${Semicolon}" ";" Rules "${Rules}")

file(CONFIGURE OUTPUT "${Output}.new" @ONLY CONTENT [=[
// Made by cmake/catalog/GenerateCatalog.cmake from the message catalog
// (po/quarzset.pot and the translations po/LANGUAGE.po): change those, not this.
#pragma once

#include <cstdint>

// Language 0 is English, the template's own texts; then one for each catalog.
inline constexpr uint32_t CatalogLanguageCount = @LanguageCount@;
inline constexpr const char* CatalogLanguageCodes[CatalogLanguageCount] = {@Codes@};

// Each entry as the code names it: its context (nullptr for none), its
// English text and, for a number counted, the English plural.
struct CatalogEntry {
    const char* context;
    const char* id;
    const char* plural;
};
inline constexpr uint32_t CatalogEntryCount = @EntryCount@;
inline constexpr CatalogEntry CatalogEntries[CatalogEntryCount] = {
@Entries@};

// The forms of each entry in each language, [language][entry][form]: one,
// or for a number counted one for each form the language's plural rule
// gives; nullptr where the language has no translation.
inline constexpr uint32_t CatalogFormCount = 3;
inline constexpr const char* CatalogForms[CatalogLanguageCount][CatalogEntryCount][CatalogFormCount] = {
@Forms@};

// The form of an entry counted n times in Language, by its plural rule.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
inline uint32_t CatalogPluralForm(uint32_t Language, unsigned long n)
{
    switch (Language) {
@Rules@    default:
        return n != 1 ? 1 : 0;
    }
}
#pragma GCC diagnostic pop
]=])
file(RENAME "${Output}.new" "${Output}")
