#!/usr/bin/env python3
"""Turns the translation tables (language/*.tsv) into one constant C++ unit per language.

Usage: generate_tables.py en.tsv LANG output.cpp [LANG.tsv]

en.tsv is the key table: every (section, key) pair the screens may ask for, with its English
text and the languages whose tables carry it. LANG.tsv holds one language's texts. For LANG "en"
no table is read: the English unit stays empty (the screens keep their own English texts), but
the key table is still checked, so a fault in it fails the build.

Both files are UTF-8, one row a line, fields separated by one TAB; a line starting with "#" and
an empty line are skipped. In a text \\n, \\r, \\t and \\\\ stand for line feed, carriage
return, tab and backslash; blanks at the end of a text belong to it.

    en.tsv:    section, key, English text, languages ("zh fr de", or "-" for none)
               "!complete<TAB>section": the section holds all its pairs; its count is checked
    LANG.tsv:  section, key, text

Refuses, naming file, line and key: an unknown section, a key outside the key grammar, a pair
given twice (sections and keys compare without letter case, as the lookups do), a pair of a
language table that en.tsv lacks or does not mark for that language, a pair marked for a language
that its table lacks, an empty text, a text whose conversions ("%%" counted apart) differ from
its English text's, a help or message text without its title line and body, a caption holding a
single "&", characters a language's texts never hold, and a complete section whose number of
pairs is not its own, or that lacks the key of its own a split text gained.

kept-english.tsv, beside en.tsv, lists the pairs whose text is the English one on purpose:
language, section, key, reason. A text equal to its English one that the list lacks is refused,
and so is a listed pair whose text is no longer the English one.
"""
import os
import re
import sys

LANGUAGES = {
    'en': 'English',
    'zh': 'Chinese',
    'fr': 'French',
    'de': 'German',
    'it': 'Italian',
    'pt': 'Portuguese',
    'es': 'Spanish',
}

# Every section and its number of distinct pairs.
SECTIONS = {
    'Job Screen': 278,
    'Setup Screen': 294,
    'Tool Screen': 134,
    'Material Screen': 157,
    'Calibration Screen': 133,
    'Diagnostics Screen': 228,
    'Maintenance Screen': 39,
    'Frame Screen': 28,
    'Tool Details': 42,
    'Calibrate Tool Size': 43,
    'Spindle Ref To Chuck': 8,
    'Spindle Warmup': 10,
    'Select Frame': 5,
    'Add Material': 4,
    'LMATID': 5,
    'Password Form': 9,
    'Keypad': 18,
    'Internet Update': 7,
    'Update Software': 4,
    'Download Progress': 2,
    'Restore Backup': 6,
    'Communications Log': 3,
    'Busy Box': 2,
    'Shutdown': 4,
    'Splash Screen': 8,
    'Shelf Adjustment': 2,
    'Bevel Adjustment': 14,
}
# The two sections that gained a key of their own for a text that used to share one.
SPLIT_KEYS = {'Setup Screen': 1, 'Calibration Screen': 1}
# Those keys, each with the key it was split from, whose languages it carries.
SPLIT_KEY_NAMES = {
    ('Setup Screen', 'STR_BACKING_UP_SYSTEM_FILES'): 'STR_INITIALIZING_COMMUNICATIONS',
    ('Calibration Screen', 'MSG_MANUAL_LOAD_CLOSE_TOOL_STORE'): 'MSG_MANUAL_LOAD_INSERT_TOOL',
}
# The list of pairs whose text is the English one on purpose, beside en.tsv.
KEPT_ENGLISH = 'kept-english.tsv'

PREFIXES = ('FRM', 'LBL', 'BTN', 'CHK', 'GBX', 'TAB', 'PNL', 'EDT', 'LST', 'HNT', 'HLP', 'MSG',
            'WARN', 'STR')
KEY = re.compile(r'^(' + '|'.join(PREFIXES) + r')_[A-Za-z0-9]+(?:_[A-Za-z0-9]+)*$')
# Captions: a single "&" would make the next letter an accelerator and vanish.
CAPTIONS = ('FRM', 'LBL', 'BTN', 'CHK', 'GBX', 'TAB', 'PNL')
SHAPED = ('HLP', 'MSG', 'WARN')
# The cycle parameters whose hint line and help item share their hint key and its help text.
HELP_SHAPED_HINTS = {
    'HNT_COOLING_METHOD', 'HNT_TAKE_OFF', 'HNT_SPIRAL_METHOD', 'HNT_SPIRAL_SPEED',
    'HNT_TWO_PHASES_SKIM_CUT_TAKE_OFF', 'HNT_TWO_PHASES_SKIM_CUT_Z_OFFSET',
    'HNT_TWO_PHASES_FIRST_CUT_FEED', 'HNT_TWO_PHASES_FIRST_CUT_SPEED',
    'HNT_TWO_PHASES_SKIM_CUT_FEED', 'HNT_TWO_PHASES_SKIM_CUT_SPEED', 'HNT_WIDENING_FEED',
    'HNT_SPIRAL_IN_DISTANCE', 'HNT_SPIRAL_IN_SPEED', 'HNT_SPIRAL_IN_ANGLE',
    'HNT_SPIRAL_IN_CONTACT_ANGLE', 'HNT_SPIRAL_OUT_DISTANCE', 'HNT_SPIRAL_OUT_SPEED',
    'HNT_SPIRAL_OUT_ANGLE', 'HNT_SPIRAL_OUT_LIFT_OFF', 'HNT_SEGMENTED_SHELF_CW_FEED',
    'HNT_SEGMENTED_SHELF_CW_SPEED', 'HNT_SEGMENTED_SHELF_FEED_Z_OFFSET',
    'HNT_SEGMENTED_SHELF_CCW_FEED', 'HNT_SEGMENTED_SHELF_CCW_SPEED',
    'HNT_SEGMENTED_SHELF_PATH_EXTENSION',
}
# The German two-line buttons that carry a carriage return beside their line feed.
GERMAN_CR = {('DIAGNOSTICS SCREEN', 'BTN_ARM_IN'), ('DIAGNOSTICS SCREEN', 'BTN_ARM_OUT'),
             ('DIAGNOSTICS SCREEN', 'BTN_FINISHED_CUP_DOWN'),
             ('DIAGNOSTICS SCREEN', 'BTN_UNCUT_CUP_DOWN')}
# The conversions the safe formatter takes; "%%" is a literal percent sign, "%%0.%df" the
# first pass of a two-pass format.
CONVERSION = re.compile(r'%(?:%|0?2?d|s|c|0?\.[0-9]f)')
NBSP = '\u00a0'


class DataError(Exception):
    pass


def fail(where, key, message):
    raise DataError(f'{where}: {key}: {message}' if key else f'{where}: {message}')


def unescape(where, key, field):
    out = []
    i = 0
    while i < len(field):
        ch = field[i]
        if ch == '\\':
            nxt = field[i + 1:i + 2]
            mapped = {'n': '\n', 'r': '\r', 't': '\t', '\\': '\\'}.get(nxt)
            if mapped is None:
                fail(where, key, f'unknown escape "\\{nxt}"')
            out.append(mapped)
            i += 2
            continue
        if ord(ch) < 0x20 or ch == '\x7f':
            fail(where, key, 'a control character must be written as an escape')
        out.append(ch)
        i += 1
    return ''.join(out)


def conversions(text):
    """The text's conversions in order, and apart the number of literal percent signs "%%"."""
    kinds = []
    literal = 0
    for match in CONVERSION.finditer(text):
        if match.group(0) == '%%':
            literal += 1
        else:
            kinds.append(match.group(0))
    return kinds, literal


def fold(text):
    """ASCII-only upper case, as the lookups compare sections and keys."""
    return ''.join(chr(ord(c) - 32) if 'a' <= c <= 'z' else c for c in text)


def read_rows(path, width):
    """Yields (where, fields) of every data row; directives ("!...") come through as well."""
    try:
        f = open(path, encoding='utf-8', newline='')
    except OSError as e:
        raise DataError(f'{path}: cannot read: {e.strerror}')
    with f:
        try:
            lines = f.read().split('\n')
        except UnicodeDecodeError as e:
            raise DataError(f'{path}: not UTF-8 ({e.reason} at byte {e.start})')
    if lines and lines[-1] == '':
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f'{path}:{number}'
        if not line or line.startswith('#'):
            continue
        fields = line.split('\t')
        if fields[0].startswith('!'):
            yield where, fields
            continue
        if len(fields) != width:
            key = fields[1] if len(fields) > 1 else ''
            fail(where, key, f'expected {width} fields separated by TAB, found {len(fields)}')
        yield where, fields


def check_pair(where, section, key):
    if section not in SECTIONS:
        fail(where, key, f'unknown section "{section}"')
    if not KEY.match(key):
        fail(where, key, 'not a key: a prefix such as "LBL", "_", then words of letters and '
                         'digits joined by "_"')


def check_shape(where, key, text):
    prefix = key.split('_', 1)[0]
    if prefix in SHAPED or key in HELP_SHAPED_HINTS:
        title, lf, body = text.partition('\n')
        if not lf or not title.strip() or not body.strip():
            fail(where, key, 'a help or message text is a title line, a line feed and a body')
    if prefix in CAPTIONS:
        for run in re.findall(r'&+', text):
            if len(run) % 2:
                fail(where, key, 'a caption shows "&" only written doubled ("&&")')


def check_characters(where, lang, section, key, text):
    if lang == 'zh':
        for ch in text:
            if ord(ch) > 0xFFFF:
                fail(where, key, f'U+{ord(ch):X} lies outside the Basic Multilingual Plane')
            if ch in '\t\r' + NBSP:
                fail(where, key, 'a Chinese text holds no tab, carriage return or no-break space')
    elif lang == 'fr':
        for i, ch in enumerate(text):
            if ch == NBSP and text[i + 1:i + 2] not in (':', '?', '!'):
                fail(where, key, 'a no-break space stands only before ":", "?" or "!"')
        if '\r' in text or '\t' in text:
            fail(where, key, 'a French text holds no tab or carriage return')
    elif lang == 'de':
        if '\r' in text and (fold(section), fold(key)) not in GERMAN_CR:
            fail(where, key, 'only the four two-line diagnostics buttons hold a carriage return')
        if '\t' in text or NBSP in text or '\u00ad' in text:
            fail(where, key, 'a German text holds no tab, no-break space or soft hyphen')
    elif '\t' in text:
        fail(where, key, 'a text holds no tab')


def read_english(path):
    """(folded section, folded key) -> (where, section, key, text, languages), and the sections
    marked complete."""
    pairs = {}
    complete = {}
    for where, fields in read_rows(path, 4):
        if fields[0].startswith('!'):
            if fields[0] != '!complete' or len(fields) != 2 or fields[1] not in SECTIONS:
                fail(where, '', 'a directive is "!complete<TAB>section" with a known section')
            complete[fields[1]] = where
            continue
        section, key, text, marks = fields
        check_pair(where, section, key)
        folded = (fold(section), fold(key))
        if folded in pairs:
            fail(where, key, f'pair given twice in "{section}" (first at {pairs[folded][0]})')
        text = unescape(where, key, text)
        if not text:
            fail(where, key, 'the English text is empty')
        languages = set() if marks == '-' else set(marks.split(' '))
        unknown = languages - (set(LANGUAGES) - {'en'})
        if unknown or (marks != '-' and '' in marks.split(' ')):
            fail(where, key, f'languages are "-" or codes among {sorted(set(LANGUAGES) - {"en"})}'
                             ' separated by one blank')
        check_shape(where, key, text)
        pairs[folded] = (where, section, key, text, languages)
    for section, where in complete.items():
        count = sum(1 for p in pairs.values() if p[1] == section)
        expected = SECTIONS[section] + SPLIT_KEYS.get(section, 0)
        if count != expected:
            fail(where, '', f'section "{section}" holds {count} pairs, not its {expected}')
    check_split_keys(pairs, complete)
    return pairs


def check_split_keys(pairs, complete):
    """A complete section that gained a key of its own holds it, for the same languages as the
    key it was split from."""
    for (section, key), origin in SPLIT_KEY_NAMES.items():
        if section not in complete:
            continue
        where = complete[section]
        entry = pairs.get((fold(section), fold(key)))
        if entry is None:
            fail(where, key, f'section "{section}" lacks its key "{key}"')
        source = pairs.get((fold(section), fold(origin)))
        if source is not None and source[4] != entry[4]:
            fail(entry[0], key, f'marked for other languages than "{origin}", from which it was '
                                'split')


def read_kept_english(path, english):
    """(language, folded section, folded key) -> where, of the pairs whose text equals the
    English one on purpose; a missing list holds none."""
    kept = {}
    if not os.path.exists(path):
        return kept
    for where, fields in read_rows(path, 4):
        if fields[0].startswith('!'):
            fail(where, '', 'the list of texts kept in English has no directives')
        lang, section, key, reason = fields
        if lang not in LANGUAGES or lang == 'en':
            fail(where, key, f'unknown language "{lang}"')
        check_pair(where, section, key)
        entry = english.get((fold(section), fold(key)))
        if entry is None or lang not in entry[4]:
            fail(where, key, f'pair not in en.tsv for "{lang}" ("{section}")')
        if not reason.strip():
            fail(where, key, 'a text kept in English needs its reason')
        folded = (lang, fold(section), fold(key))
        if folded in kept:
            fail(where, key, f'pair listed twice for "{lang}" (first at {kept[folded]})')
        kept[folded] = where
    return kept


def check_kept_english(lang, table_path, english, kept):
    """A text equals its English one only where the list says why, and a listed text still
    does, so the list cannot outlive the texts."""
    texts = {}
    for where, (section, key, text) in read_rows(table_path, 3):
        folded = (fold(section), fold(key))
        text = unescape(where, key, text)
        texts[folded] = text
        equal = text == english[folded][3]
        if equal and (lang, *folded) not in kept:
            fail(where, key, f'the text is the English one: translate it, or list the pair in '
                             f'{KEPT_ENGLISH} with its reason')
    for (kept_lang, *folded), where in kept.items():
        folded = tuple(folded)
        if kept_lang == lang and texts.get(folded) != english[folded][3]:
            fail(where, english[folded][2], f'listed as kept in English, but the "{lang}" text '
                                            'is no longer the English one')


def read_language(path, lang, english):
    rows = []
    seen = {}
    for where, fields in read_rows(path, 3):
        if fields[0].startswith('!'):
            fail(where, '', 'a language table has no directives')
        section, key, text = fields
        check_pair(where, section, key)
        folded = (fold(section), fold(key))
        if folded in seen:
            fail(where, key, f'pair given twice in "{section}" (first at {seen[folded]}); keep '
                             'only the text that is answered')
        seen[folded] = where
        entry = english.get(folded)
        if entry is None:
            fail(where, key, f'pair not in en.tsv ("{section}")')
        if lang not in entry[4]:
            fail(where, key, f'en.tsv ({entry[0]}) does not mark this pair for "{lang}"')
        text = unescape(where, key, text)
        if not text:
            fail(where, key, 'an empty text: leave the pair out of the table instead')
        mine, theirs = conversions(text), conversions(entry[3])
        if mine != theirs:
            fail(where, key, f'conversions {mine[0]} with {mine[1]} "%%" differ from the English '
                             f'{theirs[0]} with {theirs[1]} "%%"')
        check_shape(where, key, text)
        check_characters(where, lang, section, key, text)
        rows.append((section, key, text))
    for folded, (where, section, key, _, languages) in english.items():
        if lang in languages and folded not in seen:
            fail(where, key, f'marked for "{lang}" but {path} has no text for it')
    return rows


def c_literal(text):
    out = ['"']
    for byte in text.encode('utf-8'):
        if byte == 0x5C:
            out.append('\\\\')
        elif byte == 0x22:
            out.append('\\"')
        elif byte == 0x0A:
            out.append('\\n')
        elif byte == 0x0D:
            out.append('\\r')
        elif byte == 0x3F:
            out.append('\\?')  # no trigraphs
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append('\\%03o' % byte)
    out.append('"')
    return ''.join(out)


def generate(english_path, lang, output, table_path=None):
    if lang not in LANGUAGES:
        raise DataError(f'unknown language "{lang}"')
    english = read_english(english_path)
    rows = [] if lang == 'en' else read_language(table_path, lang, english)
    kept = read_kept_english(os.path.join(os.path.dirname(english_path), KEPT_ENGLISH), english)
    if lang != 'en' and table_path is not None:
        check_kept_english(lang, table_path, english, kept)
    name = LANGUAGES[lang]
    source = 'en.tsv' if lang == 'en' else f'{lang}.tsv'
    out = [
        f'// Generated from language/{source} by language/generate_tables.py. Do not edit.',
        '#include "language/NTranslationTables.h"',
        '',
        f'namespace {name} {{',
        '',
        'namespace {',
        '',
    ]
    if rows:
        out.append('const NTranslation::TRow kRows[] = {')
        out += [f'    {{{c_literal(s)}, {c_literal(k)}, {c_literal(t)}}},' for s, k, t in rows]
        out += ['};', '', 'const std::span<const NTranslation::TRow> kSpan(kRows);']
    else:
        out.append('const std::span<const NTranslation::TRow> kSpan;')
    out += [
        '',
        '}  // namespace',
        '',
        'NTranslation::LanguageTable Table;',
        'int32_t NeedsBuilding = 1;',
        '',
        'void BuildTable() {',
        '    NTranslation::Build(Table, NeedsBuilding, kSpan);',
        '}',
        '',
        'const char* Lookup(const char* section, const char* key) {',
        '    if (NeedsBuilding != 0) {',
        '        BuildTable();',
        '    }',
        '    return NTranslation::Find(Table, section, key);',
        '}',
        '',
        f'}}  // namespace {name}',
        '',
    ]
    text = '\n'.join(out)
    try:
        with open(output, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit('usage: generate_tables.py en.tsv LANG output.cpp [LANG.tsv]')
    try:
        generate(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) == 5 else None)
    except DataError as e:
        sys.exit(f'error: {e}')


if __name__ == '__main__':
    main()
