#!/usr/bin/env python3
"""The translation tables' generator refuses faulty tables with the file, line and key of the
fault, and turns sound ones into rows in their order.

Usage: generate_tables_test.py path/to/generate_tables.py
"""
import importlib.util
import os
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..', 'language', 'generate_tables.py')
generator_module = importlib.util.spec_from_file_location('generate_tables', GENERATOR)
gen = importlib.util.module_from_spec(generator_module)
generator_module.loader.exec_module(gen)

ENGLISH = ('Tool Screen\tFRM_TOOL_SCREEN\tTool Screen\tde\n'
           'Tool Screen\tSTR_FEED_RATE\tFeed: %d%%\tde\n'
           'Job Screen\tSTR_CYCLE_TIME\tCycle Time: %d:%02d\tde\n'
           'Job Screen\tMSG_HOME_CARRIAGES\tHome Carriages\\nPress OK to home.\tde\n'
           'Calibration Screen\tLBL_PROBE_XY\tProbe X && Y\tde\n'
           'Diagnostics Screen\tBTN_ARM_IN\tArm\\r\\nIn\tde\n')
GERMAN = ('Tool Screen\tFRM_TOOL_SCREEN\tWerkzeug \n'
          'Tool Screen\tSTR_FEED_RATE\tVorschub: %d%%\n'
          'Job Screen\tSTR_CYCLE_TIME\tZykluszeit: %d:%02d\n'
          'Job Screen\tMSG_HOME_CARRIAGES\tReferenzfahrt\\nOK drücken.\n'
          'Calibration Screen\tLBL_PROBE_XY\tMesstaster X && Y\n'
          'Diagnostics Screen\tBTN_ARM_IN\tArm ein\\r\\nschw.\n')


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, 'w', encoding='utf-8', newline='') as f:
            f.write(text)
        return path

    def generate(self, english=ENGLISH, table=GERMAN, lang='de'):
        en = self.write('en.tsv', english)
        tsv = self.write(f'{lang}.tsv', table)
        out = os.path.join(self.dir.name, 'out.cpp')
        gen.generate(en, lang, out, tsv)
        with open(out, encoding='utf-8') as f:
            return f.read()

    def assertRefused(self, fragments, **kwargs):
        with self.assertRaises(gen.DataError) as caught:
            self.generate(**kwargs)
        for fragment in fragments:
            self.assertIn(fragment, str(caught.exception))

    def test_a_sound_table_becomes_rows_in_order_with_its_blanks_and_escapes(self):
        out = self.generate()
        self.assertIn('{"Tool Screen", "FRM_TOOL_SCREEN", "Werkzeug "}', out)
        self.assertIn('"Arm ein\\r\\nschw."', out)
        self.assertLess(out.index('FRM_TOOL_SCREEN'), out.index('BTN_ARM_IN'))
        self.assertIn('namespace German {', out)

    def test_english_and_korean_are_checked_and_stay_empty(self):
        en = self.write('en.tsv', ENGLISH)
        for lang, name in (('en', 'English'), ('ko', 'Korean')):
            with self.subTest(lang):
                out = os.path.join(self.dir.name, f'{lang}.cpp')
                gen.generate(en, lang, out)
                with open(out, encoding='utf-8') as f:
                    text = f.read()
                self.assertIn(f'namespace {name} {{', text)
                self.assertNotIn('kRows', text)
        self.assertRefused(['en.tsv:1', 'languages'],
                           english=ENGLISH.replace('Tool Screen\tde\n', 'Tool Screen\tko\n'))

    def test_faulty_language_tables_are_refused_with_file_line_and_key(self):
        cases = [
            ('conversions differ', GERMAN.replace('Zykluszeit: %d:%02d', 'Zykluszeit: %d:%d'),
             ['de.tsv:3', 'STR_CYCLE_TIME', 'conversions']),
            ('conversions reordered', GERMAN.replace('Vorschub: %d%%', 'Vorschub: %%%d'),
             []),  # same conversions, same literal count: allowed
            ('a literal percent lost', GERMAN.replace('Vorschub: %d%%', 'Vorschub: %d'),
             ['de.tsv:2', 'STR_FEED_RATE', '"%%"']),
            ('a message without its body', GERMAN.replace('Referenzfahrt\\nOK drücken.',
                                                          'Referenzfahrt'),
             ['de.tsv:4', 'MSG_HOME_CARRIAGES', 'title line']),
            ('a single ampersand in a caption', GERMAN.replace('X && Y', 'X & Y'),
             ['de.tsv:5', 'LBL_PROBE_XY', '"&&"']),
            ('a carriage return outside the four buttons',
             GERMAN.replace('Werkzeug ', 'Werk\\r\\nzeug'),
             ['de.tsv:1', 'FRM_TOOL_SCREEN', 'carriage return']),
            ('an empty text', GERMAN.replace('Werkzeug ', ''),
             ['de.tsv:1', 'FRM_TOOL_SCREEN', 'empty']),
            ('a pair given twice', GERMAN + 'Tool Screen\tFRM_Tool_Screen\tWerkzeuge\n',
             ['de.tsv:7', 'FRM_Tool_Screen', 'twice', 'de.tsv:1']),
            ('a pair en.tsv lacks', GERMAN + 'Tool Screen\tLBL_TYPE\tTyp\n',
             ['de.tsv:7', 'LBL_TYPE', 'not in en.tsv']),
            ('a marked pair left out', GERMAN.replace('Tool Screen\tSTR_FEED_RATE\tVorschub: %d%%\n', ''),
             ['en.tsv:2', 'STR_FEED_RATE', 'has no text']),
            ('an unknown section', GERMAN + 'Tool Screens\tLBL_TYPE\tTyp\n',
             ['de.tsv:7', 'LBL_TYPE', 'unknown section']),
            ('a key outside the grammar', GERMAN + 'Tool Screen\tLABEL_TYPE\tTyp\n',
             ['de.tsv:7', 'LABEL_TYPE', 'not a key']),
            ('an unknown escape', GERMAN.replace('Werkzeug ', 'Werk\\zeug'),
             ['de.tsv:1', 'FRM_TOOL_SCREEN', 'escape']),
            ('a raw tab', GERMAN.replace('Werkzeug ', 'Werk\tzeug'),
             ['de.tsv:1', 'FRM_TOOL_SCREEN', 'fields']),
        ]
        for name, table, fragments in cases:
            with self.subTest(name):
                if fragments:
                    self.assertRefused(fragments, table=table)
                else:
                    self.generate(table=table)

    def test_language_rules_of_characters(self):
        en = ENGLISH.replace('\tde\n', '\tzh fr\n')
        zh = GERMAN.replace('Diagnostics Screen\tBTN_ARM_IN\tArm ein\\r\\nschw.\n',
                            'Diagnostics Screen\tBTN_ARM_IN\t臂\\n进\n')
        self.generate(english=en, table=zh, lang='zh')
        self.assertRefused(['zh.tsv:1', 'FRM_TOOL_SCREEN', 'no-break'], english=en,
                           table=zh.replace('Werkzeug ', '工具\u00a0'), lang='zh')
        self.assertRefused(['zh.tsv:1', 'FRM_TOOL_SCREEN', 'Basic Multilingual'], english=en,
                           table=zh.replace('Werkzeug ', '工具\U00020000'), lang='zh')
        fr = zh.replace('Werkzeug ', 'Outil\u00a0:')
        self.generate(english=en, table=fr, lang='fr')
        self.assertRefused(['fr.tsv:1', 'FRM_TOOL_SCREEN', 'no-break'], english=en,
                           table=zh.replace('Werkzeug ', 'Ecran\u00a0outil'), lang='fr')

    def test_faulty_key_tables_are_refused(self):
        cases = [
            ('a help text without its title', ENGLISH.replace(
                'Home Carriages\\nPress OK to home.', 'Press OK to home.'),
             ['en.tsv:4', 'MSG_HOME_CARRIAGES', 'title line']),
            ('an unknown language', ENGLISH.replace('Tool Screen\tde\n', 'Tool Screen\tdk\n'),
             ['en.tsv:1', 'FRM_TOOL_SCREEN', 'languages']),
            ('an incomplete section', '!complete\tShutdown\n' + ENGLISH +
             'Shutdown\tBTN_EXIT\tExit\t-\n',
             ['en.tsv:1', '"Shutdown" holds 1 pairs, not its 4']),
        ]
        for name, english, fragments in cases:
            with self.subTest(name):
                self.assertRefused(fragments, english=english)

    def test_texts_equal_to_english_only_where_the_list_says_why(self):
        kept = 'de\tDiagnostics Screen\tBTN_ARM_IN\tthe same words in German\n'
        english_arm = GERMAN.replace('Arm ein\\r\\nschw.', 'Arm\\r\\nIn')
        self.write('kept-english.tsv', kept)
        self.generate(table=english_arm)
        cases = [
            ('an equal text not listed', '', english_arm,
             ['de.tsv:6', 'BTN_ARM_IN', 'kept-english.tsv']),
            ('a listed text no longer equal', kept, GERMAN,
             ['kept-english.tsv:1', 'BTN_ARM_IN', 'no longer the English one']),
            ('a listed pair without its reason', kept.replace('the same words in German', ' '),
             english_arm, ['kept-english.tsv:1', 'BTN_ARM_IN', 'reason']),
            ('a listed pair en.tsv lacks', kept + 'de\tTool Screen\tLBL_TYPE\tTyp\n',
             english_arm, ['kept-english.tsv:2', 'LBL_TYPE', 'not in en.tsv']),
            ('a pair listed for a language en.tsv does not mark', kept.replace('de\t', 'fr\t'),
             english_arm, ['kept-english.tsv:1', 'BTN_ARM_IN', 'not in en.tsv for "fr"']),
            ('a pair listed twice', kept + kept.replace('BTN_ARM_IN', 'BTN_Arm_In'), english_arm,
             ['kept-english.tsv:2', 'twice', 'kept-english.tsv:1']),
            ('an unknown language', kept.replace('de\t', 'en\t'), english_arm,
             ['kept-english.tsv:1', 'unknown language "en"']),
        ]
        for name, listed, table, fragments in cases:
            with self.subTest(name):
                self.write('kept-english.tsv', listed)
                self.assertRefused(fragments, table=table)

    def test_a_complete_section_holds_its_split_key_for_the_languages_of_its_origin(self):
        origin = ('Calibration Screen\tMSG_MANUAL_LOAD_INSERT_TOOL\tLoad Tool\\nHold it.\tde\n')
        split = ('Calibration Screen\tMSG_MANUAL_LOAD_CLOSE_TOOL_STORE\tClose Tool Store\\n'
                 'Press OK.\t-\n')
        others = ''.join(f'Calibration Screen\tLBL_K{i}\tK{i}\t-\n' for i in range(132))
        complete = '!complete\tCalibration Screen\n'
        self.assertRefused(['en.tsv:1', 'MSG_MANUAL_LOAD_CLOSE_TOOL_STORE', 'lacks'],
                           english=complete + others + origin + 'Calibration Screen\tLBL_K132'
                           '\tK\t-\n' + ENGLISH.replace('Calibration Screen\tLBL_PROBE_XY',
                                                          'Tool Screen\tLBL_PROBE_XY'))
        self.assertRefused(['MSG_MANUAL_LOAD_CLOSE_TOOL_STORE', 'other languages', 'split'],
                           english=complete + others + origin + split + ENGLISH.replace(
                               'Calibration Screen\tLBL_PROBE_XY', 'Tool Screen\tLBL_PROBE_XY'),
                           table=GERMAN.replace('Calibration Screen\tLBL_PROBE_XY',
                                                'Tool Screen\tLBL_PROBE_XY') +
                           'Calibration Screen\tMSG_MANUAL_LOAD_INSERT_TOOL\tWerkzeug\\nHalten.\n')

    def test_italian_portuguese_and_spanish_sections_land_whole(self):
        def section(name, count, marks='it pt es', first=1):
            return ''.join(f'{name}\tLBL_K{i}\tText {i}\t{marks}\n'
                           for i in range(first, first + count))

        busy_box = section('Busy Box', 2)
        cases = [
            ('a section with its number of pairs', busy_box, []),
            ('the split key on top of its number', section('Calibration Screen', 134), []),
            ('a pair short', section('Busy Box', 1) + section('Busy Box', 1, '-', 2),
             ['en.tsv:1', '"Busy Box" holds 1 pairs marked "it pt es", not its 2']),
            ('the split key missing', section('Calibration Screen', 133),
             ['en.tsv:1', 'not its 134']),
            ('a section the key table completes but these tables do not',
             '!complete\tSplash Screen\n' + section('Splash Screen', 1) +
             ''.join(f'Splash Screen\tSTR_INIT_{w}\tStep\t-\n' for w in 'ABCDEFG'), []),
            ('marked for two of the three',
             section('Busy Box', 1) + section('Busy Box', 1, 'it pt', 2),
             ['en.tsv:2', 'LBL_K2', 'together']),
            ('a section these tables lack', section('Bevel Adjustment', 14),
             ['en.tsv:1', 'no section "Bevel Adjustment"']),
            ('a start-up step', 'Splash Screen\tSTR_INIT_MACHINE\tMachine\tit pt es\n',
             ['en.tsv:1', 'STR_INIT_MACHINE', 'no row']),
            ('a pair without a row, in other letter case',
             'Material Screen\tGBX_DRILLING\tDrill\tzh it pt es\n',
             ['en.tsv:1', 'GBX_DRILLING', 'no row']),
        ]
        for name, english, fragments in cases:
            with self.subTest(name):
                marked = [line.split('\t') for line in english.splitlines()
                          if line.endswith('it pt es')]
                table = ''.join(f'{s}\t{k}\t{t} (it)\n' for s, k, t, _ in marked)
                if fragments:
                    self.assertRefused(fragments, english=english, table=table, lang='it')
                else:
                    out = self.generate(english=english, table=table, lang='it')
                    self.assertEqual(out.count('(it)"},'), len(marked))
        self.assertRefused(['en.tsv:2', 'LBL_K2', 'has no text'], english=busy_box,
                           table='Busy Box\tLBL_K1\tAttendere\n', lang='es')

    def test_italian_portuguese_and_spanish_characters(self):
        cases = [
            ('it', 'Diagnostics Screen', 'BTN_UNCUT_CUP_DOWN', 'Nn ta.\n\rCa. giù', None),
            ('it', 'material screen', 'str_out_of_range_msg', 'Fuori.\r\n', None),
            ('es', 'Diagnostics Screen', 'BTN_ARM_IN', 'Pivotar brazo\r\nent.', None),
            ('es', 'Diagnostics Screen', 'BTN_ARM_OVER_BELT', 'Carg. sobre\r\ncta.',
             'carriage return'),
            ('it', 'Diagnostics Screen', 'BTN_ARM_IN', 'Brac. perno\r\ndentro', 'carriage return'),
            ('pt', 'Material Screen', 'STR_OUT_OF_RANGE_MSG', 'Fora.\r\n', 'carriage return'),
            ('pt', 'Job Screen', 'LST_MILL_DIA_1_4in_2Flute', '1/4\\" (2 nav.)', 'backslash'),
            ('es', 'Job Screen', 'LST_MILL_DIA_1_4in_2Flute', '1/4" (2 canal.)', None),
            ('it', 'Job Screen', 'HLP_JOB', 'Numero\tlavoro', 'tab'),
        ]
        for lang, section, key, text, fault in cases:
            with self.subTest(f'{lang} {key} {fault}'):
                if fault is None:
                    gen.check_characters('t.tsv:1', lang, section, key, text)
                else:
                    with self.assertRaises(gen.DataError) as caught:
                        gen.check_characters('t.tsv:1', lang, section, key, text)
                    self.assertIn(fault, str(caught.exception))
                    self.assertIn(key, str(caught.exception))

    def test_the_command_line_names_the_fault_and_fails(self):
        import subprocess
        en = self.write('en.tsv', ENGLISH)
        tsv = self.write('de.tsv', GERMAN.replace('%02d', '%s'))
        run = subprocess.run([sys.executable, GENERATOR, en, 'de',
                              os.path.join(self.dir.name, 'o.cpp'), tsv],
                             capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('de.tsv:3: STR_CYCLE_TIME: conversions', run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, 'o.cpp')))


if __name__ == '__main__':
    unittest.main()
