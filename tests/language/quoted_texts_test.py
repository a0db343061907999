#!/usr/bin/env python3
"""Every quoted text of the golden files tests/language/quoted-*.tsv is its table's text byte for
byte: the whole text, or its first line where only the title is quoted.

Usage: quoted_texts_test.py path/to/language path/to/tests/language
"""
import glob
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = sys.argv.pop(2) if len(sys.argv) > 2 else HERE
LANGUAGE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', 'language')
generator_module = importlib.util.spec_from_file_location(
    'generate_tables', os.path.join(LANGUAGE, 'generate_tables.py'))
gen = importlib.util.module_from_spec(generator_module)
generator_module.loader.exec_module(gen)


def table_texts(lang):
    """(folded section, folded key) -> text of one table; English from the key table."""
    if lang == 'en':
        path, width = os.path.join(LANGUAGE, 'en.tsv'), 4
    else:
        path, width = os.path.join(LANGUAGE, f'{lang}.tsv'), 3
    texts = {}
    for where, fields in gen.read_rows(path, width):
        if fields[0].startswith('!'):
            continue
        texts[(gen.fold(fields[0]), gen.fold(fields[1]))] = gen.unescape(where, fields[1], fields[2])
    return texts


def mismatches(golden_path):
    """The faults of one golden file against its table, one line each."""
    faults = []
    tables = {}
    for where, fields in gen.read_rows(golden_path, 5):
        lang, section, key, match, quoted = fields
        if lang not in tables:
            tables[lang] = table_texts(lang)
        quoted = gen.unescape(where, key, quoted)
        text = tables[lang].get((gen.fold(section), gen.fold(key)))
        if text is None:
            faults.append(f'{where}: {key}: "{section}" has no {lang} text')
            continue
        if match == 'title':
            title, lf, _ = text.partition('\n')
            if not lf or title != quoted:
                faults.append(f'{where}: {key}: title {title!r}, quoted {quoted!r}')
        elif match == 'whole':
            if text != quoted:
                faults.append(f'{where}: {key}: text {text!r}, quoted {quoted!r}')
        else:
            faults.append(f'{where}: {key}: "whole" or "title", not "{match}"')
    return faults


class QuotedTextsTest(unittest.TestCase):
    def test_every_quoted_text_is_its_tables_text(self):
        files = sorted(glob.glob(os.path.join(GOLDEN, 'quoted-*.tsv')))
        self.assertEqual([os.path.basename(f) for f in files],
                         ['quoted-de.tsv', 'quoted-en.tsv', 'quoted-es.tsv', 'quoted-fr.tsv',
                          'quoted-it.tsv', 'quoted-pt.tsv', 'quoted-zh.tsv'])
        for path in files:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(mismatches(path), [])

    def test_a_quote_the_table_does_not_hold_is_reported(self):
        cases = [
            ('a text one character off', 'de\tJob Screen\tSTR_CYCLE_TIME\twhole\tZykluszeit %d:%02d',
             'STR_CYCLE_TIME: text'),
            ('a blank at the end lost', 'zh\tSplash Screen\tSTR_STARTING_UI\twhole\t启动用户接口',
             'STR_STARTING_UI: text'),
            ('a title that is not the first line', 'en\tCalibration Screen\t'
             'MSG_MANUAL_LOAD_INSERT_TOOL\ttitle\tLoad Tool', 'MSG_MANUAL_LOAD_INSERT_TOOL: title'),
            ('a pair the table lacks', 'fr\tShutdown\tBTN_OK\twhole\tOK', 'has no fr text'),
            ('an unknown kind of quote', 'fr\tKeypad\tBTN_0\tpart\t0', 'not "part"'),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, row, fault in cases:
                with self.subTest(name):
                    path = os.path.join(folder, 'quoted-xx.tsv')
                    with open(path, 'w', encoding='utf-8') as f:
                        f.write(row + '\n')
                    faults = mismatches(path)
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn('quoted-xx.tsv:1: ', faults[0])
                    self.assertIn(fault, faults[0])


if __name__ == '__main__':
    unittest.main()
