#!/usr/bin/env python3
"""Turns the message catalogue (catalogue.tsv) into constant C++ tables.

Usage: generate_catalogue.py catalogue.tsv output.cpp

Refuses a catalogue that breaks its rules: a row given twice, a code whose severity differs
between languages, a translation of a code that has no English entry, a title or text missing
where the other is given, a conversion a text may not hold, or a translation whose conversions
are not those of its English text (it may show fewer, never others).
"""
import re
import sys

LANGS = {'en': 0, 'fr': 1, 'de': 2, 'it': 3, 'es': 4, 'pt': 5, 'zh': 6, 'ko': 7}
# The order in which the handler fills its store: English, French, German, Italian,
# Portuguese, Spanish, Chinese, Korean.
FILL_ORDER = ['en', 'fr', 'de', 'it', 'pt', 'es', 'zh', 'ko']
SEVERITIES = {'error': -1, 'warning': -2, 'information': -3, 'question': -4}
CONVERSION = re.compile(r'%(?:s|d|0?\.[0-9]f)')


def fail(where, message):
    sys.exit(f'{where}: {message}')


def unescape(where, field):
    out = []
    i = 0
    while i < len(field):
        ch = field[i]
        if ch == '\\':
            nxt = field[i + 1:i + 2]
            if nxt == 'n':
                out.append('\n')
            elif nxt == '\\':
                out.append('\\')
            else:
                fail(where, f'unknown escape "\\{nxt}"')
            i += 2
            continue
        if ch in '\r\t' or (ord(ch) < 0x20):
            fail(where, 'control character in a field')
        out.append(ch)
        i += 1
    return ''.join(out)


def conversions(where, text):
    kinds = []
    pos = 0
    while True:
        i = text.find('%', pos)
        if i < 0:
            return kinds
        m = CONVERSION.match(text, i)
        if not m:
            fail(where, f'unsupported conversion at "{text[i:i + 6]}"')
        kinds.append(m.group(0)[-1])
        pos = m.end()


def c_literal(text):
    out = ['"']
    for byte in text.encode('utf-8'):
        ch = chr(byte)
        if byte == 0x5C:
            out.append('\\\\')
        elif byte == 0x22:
            out.append('\\"')
        elif byte == 0x0A:
            out.append('\\n')
        elif byte == 0x3F:
            out.append('\\?')  # no trigraphs
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append('\\%03o' % byte)
    out.append('"')
    return ''.join(out)


def main():
    source, output = sys.argv[1], sys.argv[2]
    prefixes = {}     # (name, lang) -> text
    rows = {}         # (code, lang) -> (severity, title, text)
    pending = []
    with open(source, encoding='utf-8', newline='') as f:
        for number, line in enumerate(f, 1):
            where = f'{source}:{number}'
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('\t')
            if fields[0] == '!prefix':
                if len(fields) != 4 or fields[2] not in LANGS:
                    fail(where, 'a prefix row is "!prefix<TAB>name<TAB>language<TAB>text"')
                key = (fields[1], fields[2])
                if key in prefixes:
                    fail(where, f'prefix {key} given twice')
                prefixes[key] = unescape(where, fields[3])
                continue
            if len(fields) != 5:
                fail(where, f'expected 5 fields, found {len(fields)}')
            code_text, severity_text, lang, title, text = fields
            try:
                code = int(code_text)
            except ValueError:
                fail(where, f'bad code "{code_text}"')
            if lang not in LANGS:
                fail(where, f'unknown language "{lang}"')
            if severity_text == '-':
                if code not in (-1, -2, -3, -4):
                    fail(where, 'only the severity names -1 to -4 have no severity')
                severity = 0
            elif severity_text in SEVERITIES:
                if code <= 0:
                    fail(where, 'a severity name has no severity')
                severity = SEVERITIES[severity_text]
            else:
                fail(where, f'unknown severity "{severity_text}"')
            if (code, lang) in rows:
                fail(where, f'code {code} in {lang} given twice')
            rows[(code, lang)] = None
            pending.append((where, code, lang, severity, title, unescape(where, text)))

    def expand_title(where, lang, title):
        if not title.startswith('@'):
            return unescape(where, title)
        name, _, number = title[1:].partition(' ')
        if (name, lang) not in prefixes:
            fail(where, f'no prefix "{name}" in {lang}')
        prefix = prefixes[(name, lang)]
        if not number:
            return prefix
        if not number.isdigit():
            fail(where, f'bad number in rule title "{title}"')
        return prefix + ('' if lang == 'zh' else ' ') + number

    for where, code, lang, severity, title, text in pending:
        rows[(code, lang)] = (severity, expand_title(where, lang, title), text, where)

    severity_of = {}
    for (code, lang), (severity, title, text, where) in rows.items():
        if ('%' in title):
            fail(where, 'a title holds no conversion')
        if code < 0:
            if text:
                fail(where, 'a severity name has no text')
            if not title:
                fail(where, 'a severity name needs its title')
            continue
        if not title or not text:
            fail(where, 'an entry needs both its title and its text')
        english = rows.get((code, 'en'))
        if english is None:
            fail(where, f'code {code} has no English entry')
        if english[0] != severity:
            fail(where, f'code {code} has severity {severity} here, {english[0]} in English')
        severity_of[code] = severity
        mine = conversions(where, text)
        theirs = conversions(english[3], english[2])
        if mine != theirs[:len(mine)]:
            fail(where, f'conversions {mine} are not a prefix of English {theirs}')
    for s in (-1, -2, -3, -4):
        if (s, 'en') not in rows:
            fail(source, f'the severity name {s} needs an English title')

    # The fill order: ascending code, but the loader's 20000-20036 after the camera's 29xxx.
    def fill_key(code):
        return (1, 29999, code) if 20000 <= code <= 20036 else (0, code, 0)

    codes = sorted(severity_of, key=fill_key)
    out = [
        '// Generated from errors/catalogue.tsv by errors/generate_catalogue.py. Do not edit.',
        '#include "errors/NCatalogueData.h"',
        '',
        'namespace NCatalogueData {',
        '',
        'const NSeverityRow kSeverities[] = {',
    ]
    out += [f'    {{{code}, {severity_of[code]}}},' for code in codes]
    out += ['};', f'const size_t kSeverityCount = {len(codes)};', '', 'const NTextRow kTexts[] = {']
    count = 0
    for lang in FILL_ORDER:
        order = [-1, -2, -3, -4] + codes
        for code in order:
            row = rows.get((code, lang))
            if row is None:
                continue
            out.append(f'    {{{LANGS[lang]}, {code}, 0, {c_literal(row[1])}}},')
            count += 1
            if code > 0:
                out.append(f'    {{{LANGS[lang]}, {code}, 1, {c_literal(row[2])}}},')
                count += 1
    out += ['};', f'const size_t kTextCount = {count};', '', '}  // namespace NCatalogueData', '']
    with open(output, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
