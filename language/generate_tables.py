#!/usr/bin/env python3
"""Turns the translation tables (language/*.tsv) into one constant C++ unit per language.

Usage: generate_tables.py en.tsv LANG output.cpp [LANG.tsv]

en.tsv is the key table: every (section, key) pair the screens may ask for, with its English
text and the languages whose tables carry it. LANG.tsv holds one language's texts. For LANG "en"
and "ko" no table is read: the English unit stays empty (the screens keep their own English
texts), and so does the Korean one (Korean has texts for the error messages only); the key
table is still checked, so a fault in it fails the build.

Both files are UTF-8, one row a line, fields separated by one TAB; a line starting with "#" and
an empty line are skipped. In a text \\n, \\r, \\t and \\\\ stand for line feed, carriage
return, tab and backslash; blanks at the end of a text belong to it.

    en.tsv:    section, key, English text, languages ("zh fr de", or "-" for none)
               "!complete<TAB>section": the section holds all its pairs; its count is checked
    LANG.tsv:  section, key, text

The Italian, Portuguese and Spanish tables hold a set of pairs of their own, smaller than the
key table's: a pair is marked for all three of them or for none, and a section's marks land
whole, section by section. A section holding marks for them must hold exactly its number of
their pairs (IT_PT_ES_SECTIONS), none of the pairs they have no row for (ABSENT_IT_PT_ES).

Refuses, naming file, line and key: an unknown section, a key outside the key grammar, a pair
given twice (sections and keys compare without letter case, as the lookups do), a pair of a
language table that en.tsv lacks or does not mark for that language, a pair marked for a language
that its table lacks, an empty text, a text whose conversions ("%%" counted apart) differ from
its English text's, a help or message text without its title line and body, a caption holding a
single "&", characters a language's texts never hold, a complete section whose number of pairs
is not its own or that lacks the key of its own a split text gained, and Italian, Portuguese and
Spanish marks that break the rules above.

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
    'ko': 'Korean',
}
# The units without rows: the screens carry their English texts themselves, and Korean has
# texts for the error messages only.
EMPTY_UNITS = ('en', 'ko')
# The languages a pair of en.tsv may be marked for.
MARKS = ('zh', 'fr', 'de', 'it', 'pt', 'es')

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

# The Italian, Portuguese and Spanish tables: the languages, then their sections in the order of
# their rows with each section's number of distinct pairs (the split keys come on top).
IT_PT_ES = ('it', 'pt', 'es')
IT_PT_ES_SECTIONS = {
    'Add Material': 4,
    'Spindle Ref To Chuck': 8,
    'Calibration Screen': 133,
    'Maintenance Screen': 38,
    'Tool Details': 42,
    'Password Form': 9,
    'Shutdown': 4,
    'LMATID': 5,
    'Communications Log': 3,
    'Busy Box': 2,
    'Splash Screen': 1,
    'Shelf Adjustment': 2,
    'Spindle Warmup': 10,
    'Select Frame': 5,
    'Job Screen': 266,
    'Diagnostics Screen': 228,
    'Keypad': 18,
    'Update Software': 4,
    'Internet Update': 7,
    'Calibrate Tool Size': 43,
    'Restore Backup': 5,
    'Frame Screen': 24,
    'Material Screen': 114,
    'Tool Screen': 69,
    'Setup Screen': 235,
}
# The pairs of the key table that the Italian, Portuguese and Spanish tables have no row for:
# their screens keep the English texts (the splash screen's start-up steps among them).
ABSENT_IT_PT_ES = {
    'Maintenance Screen': ('STR_PERCENT_OF_MATERIAL',),
    'Splash Screen': ('STR_INIT_COMMUNICATIONS', 'STR_INIT_ERROR_SYSTEM',
        'STR_INIT_FRAME_DATABASE', 'STR_INIT_FRAME_EDITOR', 'STR_INIT_MACHINE',
        'STR_INIT_TOOLS', 'STR_STARTING_UI'),
    'Job Screen': ('GBX_SHELF', 'LST_CUTTER_FENDALL', 'LST_CUTTER_HILCO_A2',
        'LST_CUTTER_HILCO_RX', 'LST_CUTTER_LIBERTY', 'LST_CUTTER_NBA', 'LST_CUTTER_NBA_FLAT',
        'LST_MILL_DIA_1_8in_3Flute', 'LST_MILL_DIA_3_8in', 'PNL_SHELF', 'STR_BEVEL',
        'STR_GROOVE'),
    'Restore Backup': ('MSG_UNABLE_TO_LOAD_DLL',),
    'Frame Screen': ('EDT_FRAME1_NAME', 'EDT_FRAME2_NAME', 'EDT_FRAME3_NAME',
        'EDT_FRAME4_NAME'),
    'Material Screen': ('GBX_Drilling', 'BTN_RESTORE_DEFAULTS', 'BTN_UNDO_RESTORE',
        'GBX_CHUCK', 'GBX_CORVAN_FINISHING', 'GBX_CORVAN_ROUGHING', 'GBX_CORVAN_SAFETY_BEVEL',
        'GBX_DCS_OMA', 'GBX_FINISH_MILL_FINISHING', 'GBX_MATERIAL_DEFAULT_OPTIONS',
        'GBX_MILL_FINISHING', 'GBX_MILL_SHELVING', 'GBX_POLISHING', 'GBX_ROUGH_MILL_ROUGHING',
        'HLP_GROOVING_MOTOR_RPM', 'HNT_BITE_DEPTH', 'HNT_ENDMILL_FEED',
        'HNT_GROOVING_MOTOR_RPM', 'HNT_PLUNGE_FEED', 'LBL_BITE_DEPTH',
        'LBL_CORVAN_FINISHING_FEED', 'LBL_CORVAN_FINISHING_LENS_RPM',
        'LBL_CORVAN_FINISHING_MOTOR_RPM', 'LBL_CORVAN_ROUGHING_FEED',
        'LBL_CORVAN_ROUGHING_LENS_RPM', 'LBL_CORVAN_ROUGHING_MOTOR_RPM', 'LBL_ENDMILL_FEED',
        'LBL_FINISH_MILL_FEED', 'LBL_FINISH_MILL_LENS_RPM', 'LBL_FINISH_MILL_MOTOR_RPM',
        'LBL_MILL_FINISHING_FEED', 'LBL_MILL_FINISHING_LENS_RPM',
        'LBL_MILL_FINISHING_MOTOR_RPM', 'LBL_MILL_SHELVING_FEED', 'LBL_MILL_SHELVING_LENS_RPM',
        'LBL_MILL_SHELVING_MIST', 'LBL_MILL_SHELVING_MOTOR_RPM', 'LBL_PLUNGE_FEED',
        'LBL_ROUGH_MILL_ROUGHING_DEPTH', 'LBL_ROUGH_MILL_ROUGHING_LENS_RPM',
        'LBL_ROUGH_MILL_ROUGHING_MOTOR_RPM', 'LBL_SB_CORVAN_LENS_RPM',
        'LBL_SB_CORVAN_MOTOR_RPM'),
    'Tool Screen': ('BTN_CALIBRATE_PROBE', 'BTN_CALIBRATE_RADIUS', 'BTN_CALIBRATE_TILT',
        'BTN_CALIBRATE_Z', 'BTN_GET_VALUE', 'BTN_ORIGINS_DISABLE_REMOTE',
        'BTN_ORIGINS_ENABLE_REMOTE', 'BTN_STORE_DISABLE_REMOTE', 'BTN_STORE_ENABLE_REMOTE',
        'GBX_PROBE_SPEED', 'HLP_A', 'HLP_C', 'HLP_PROBE_SPEED', 'HLP_PROBE_X', 'HLP_PROBE_Y',
        'HLP_PROBE_Z', 'HLP_RADIUS', 'HLP_STORE_WIDTH', 'HLP_STORE_X', 'HLP_STORE_Y',
        'HLP_STORE_Z', 'HLP_TILT', 'HNT_A', 'HNT_C', 'HNT_PROBE_SPEED', 'HNT_PROBE_X',
        'HNT_PROBE_Y', 'HNT_PROBE_Z', 'HNT_RADIUS', 'HNT_STORE_WIDTH', 'HNT_STORE_X',
        'HNT_STORE_Y', 'HNT_STORE_Z', 'HNT_TILT', 'LBL_C', 'LBL_DEFAULT_TOOL',
        'LBL_FINISH_AND_SHELF_ONLY', 'LBL_PROBE_X', 'LBL_PROBE_Y', 'LBL_PROBE_Z', 'LBL_RADIUS',
        'LBL_STORE_WIDTH', 'LBL_STORE_X', 'LBL_STORE_Y', 'LBL_STORE_Z', 'LBL_TILT',
        'LST_CUTTER_FENDALL', 'LST_CUTTER_HILCO_A2', 'LST_CUTTER_HILCO_RX',
        'LST_CUTTER_LIBERTY', 'LST_CUTTER_NBA', 'LST_CUTTER_NBA_FLAT', 'LST_TOOL_CORVAN',
        'MSG_CALIBRATE_AXIS', 'MSG_CALIBRATE_BEVEL', 'MSG_CALIBRATE_PROBE',
        'MSG_CALIBRATE_RADIUS', 'MSG_CALIBRATE_SIZE', 'MSG_CALIBRATE_TILT',
        'MSG_CALIBRATE_ZDEPTH', 'MSG_CALIBRATE_ZDEPTH_HOLD_BUTTON',
        'MSG_START_TOOL_STORE_CALIBRATION', 'MSG_TOOL_STORE_CALIBRATION_POSITION',
        'MSG_Z_CALIBRATION_POSITION', 'STR_USE_CURRENT_POSITION'),
    'Setup Screen': ('HLP_CONVEYOR_DELAY', 'HLP_DISABLE_VACUUM', 'HLP_FLUSH_TRAY',
        'HLP_IONIZER_TOOL_CALIB', 'HLP_LENS_CLAMP', 'HLP_LOADER_DOWN', 'HLP_LOADER_TAP',
        'HLP_LOADER_TAP_DELAY', 'HLP_MISTER', 'HLP_MOVE_TOOL_STORAGE_TIMEOUT',
        'HLP_PIVOT_LENS_CLAMP_TIMEOUT', 'HLP_PROBE_TIMEOUT', 'HLP_PROBE_TIPS_CLOSE_M_FUNC',
        'HLP_THICK_POLY', 'HLP_TRANS_OLD_TRAY_FROM_CONVEYOR', 'HLP_TRAY_CLAMP_DELAY',
        'HLP_VACUUM_OFF_BLOW', 'HLP_VACUUM_OK_TIMEOUT', 'HLP_VACUUM_ON', 'HLP_WAIT_FOR_TRAY',
        'HNT_CONVEYOR_DELAY', 'HNT_DISABLE_VACUUM', 'HNT_FLUSH_TRAY', 'HNT_IONIZER_TOOL_CALIB',
        'HNT_LENS_CLAMP', 'HNT_LOADER_DOWN', 'HNT_LOADER_TAP', 'HNT_LOADER_TAP_DELAY',
        'HNT_MISTER', 'HNT_MOVE_TOOL_STORAGE_TIMEOUT', 'HNT_PIVOT_LENS_CLAMP_TIMEOUT',
        'HNT_PROBE_TIMEOUT', 'HNT_PROBE_TIPS_CLOSE_M_FUNC', 'HNT_TRANS_OLD_TRAY_FROM_CONVEYOR',
        'HNT_TRAY_CLAMP_DELAY', 'HNT_VACUUM_OFF_BLOW', 'HNT_VACUUM_OK_TIMEOUT',
        'HNT_VACUUM_ON', 'HNT_WAIT_FOR_TRAY', 'LBL_CONVEYOR_DELAY', 'LBL_DISABLE_VACUUM',
        'LBL_FLUSH_TRAY', 'LBL_IONIZER_TOOL_CALIB', 'LBL_LENS_CLAMP', 'LBL_LOADER_DOWN',
        'LBL_LOADER_TAP', 'LBL_LOADER_TAP_DELAY', 'LBL_MISTER',
        'LBL_MOVE_TOOL_STORAGE_TIMEOUT', 'LBL_PIVOT_LENS_CLAMP_TIMEOUT', 'LBL_PROBE_TIMEOUT',
        'LBL_PROBE_TIPS_CLOSE_M_FUNC', 'LBL_THICK_POLY', 'LBL_TRANS_OLD_TRAY_FROM_CONVEYOR',
        'LBL_TRAY_CLAMP_DELAY', 'LBL_VACUUM_OFF_BLOW', 'LBL_VACUUM_OK_TIMEOUT',
        'LBL_VACUUM_ON', 'LBL_WAIT_FOR_TRAY'),
}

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
# The Italian, Portuguese and Spanish texts that hold a carriage return; no other text of these
# tables holds one.
IT_PT_ES_CR = {
    'it': {('DIAGNOSTICS SCREEN', 'BTN_UNCUT_CUP_DOWN'),
           ('MATERIAL SCREEN', 'STR_OUT_OF_RANGE_MSG')},
    'pt': set(),
    'es': {('DIAGNOSTICS SCREEN', 'BTN_ARM_IN'), ('DIAGNOSTICS SCREEN', 'BTN_ARM_OUT'),
           ('MATERIAL SCREEN', 'STR_OUT_OF_RANGE_MSG')},
}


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
    elif lang in IT_PT_ES:
        if '\r' in text and (fold(section), fold(key)) not in IT_PT_ES_CR[lang]:
            fail(where, key, f'this "{lang}" text holds no carriage return')
        if '\t' in text or '\\' in text:
            fail(where, key, 'a text holds no tab or backslash')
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
        unknown = languages - set(MARKS)
        if unknown or (marks != '-' and '' in marks.split(' ')):
            fail(where, key, f'languages are "-" or codes among {sorted(MARKS)} separated by one '
                             'blank')
        check_shape(where, key, text)
        pairs[folded] = (where, section, key, text, languages)
    for section, where in complete.items():
        count = sum(1 for p in pairs.values() if p[1] == section)
        expected = SECTIONS[section] + SPLIT_KEYS.get(section, 0)
        if count != expected:
            fail(where, '', f'section "{section}" holds {count} pairs, not its {expected}')
    check_split_keys(pairs, complete)
    check_it_pt_es(pairs)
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


def check_it_pt_es(pairs):
    absent = {(fold(s), fold(k)) for s, keys in ABSENT_IT_PT_ES.items() for k in keys}
    marked = {}
    for folded, (where, section, key, _, languages) in pairs.items():
        mine = languages & set(IT_PT_ES)
        if not mine:
            continue
        if mine != set(IT_PT_ES):
            fail(where, key, 'a pair is marked for "it pt es" together or for none of them')
        if section not in IT_PT_ES_SECTIONS:
            fail(where, key, f'the "it pt es" tables have no section "{section}"')
        if folded in absent:
            fail(where, key, f'the "it pt es" tables have no row for this pair of "{section}"')
        marked.setdefault(section, []).append(where)
    for section, wheres in marked.items():
        expected = IT_PT_ES_SECTIONS[section] + SPLIT_KEYS.get(section, 0)
        if len(wheres) != expected:
            fail(wheres[0], '', f'section "{section}" holds {len(wheres)} pairs marked "it pt es",'
                                f' not its {expected}')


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
    rows = [] if lang in EMPTY_UNITS else read_language(table_path, lang, english)
    kept = read_kept_english(os.path.join(os.path.dirname(english_path), KEPT_ENGLISH), english)
    if lang not in EMPTY_UNITS and table_path is not None:
        check_kept_english(lang, table_path, english, kept)
    name = LANGUAGES[lang]
    source = 'en.tsv' if lang in EMPTY_UNITS else f'{lang}.tsv'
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
