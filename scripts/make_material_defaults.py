#!/usr/bin/env python3
"""Writes data/setup/MaterialDefaults.xml, the factory material catalogue a fresh machine starts
from: each "Type" holds one group per material with its own values and its settings for every
tool of the built-in tool catalogue, in the setup-file form the setup system reads.

Run from the repository root: python3 scripts/make_material_defaults.py
"""
from xml.sax.saxutils import escape

# (type name, profile name, type code) of the built-in tools, in catalogue order.
TOOLS = [
    ("Drill-Mill", "_1.0mm", 6), ("Polish20mm", "SB.F", 3), ("Mill", "_1-4in_2Flute", 8),
    ("Polish20mm", "SB.M", 3), ("Cutter20mm", "Bevel", 9), ("Cutter20mm", "Steep-Bend_1", 9),
    ("Cutter20mm", "Steep-Bend_2", 9), ("Cutter20mm", "Shallow", 9), ("Corvan", "Bevel", 12),
    ("Cutter20mm", "T-Bevel", 9), ("Groove", "_8.0mm", 5), ("Mill", "_1-8in_2Flute", 8),
    ("Polish20mm", "Steep-Bend_2", 3), ("Polish20mm", "Shallow", 3),
    ("Mill", "_1-4in_2Flute_Stratum", 8), ("Groove", "_8.0mm_Stratum", 5),
    ("SafetyBevel", "SB_Stratum", 13), ("Mill", "_1-8in_2Flute_Stratum", 8),
    ("Cutter20mm", "Stratum_Cutter_Blade", 9), ("Cutter20mm", "BevelLong11mm", 9),
]

# name, speed factor (softer or gummier materials are cut slower), wet cutting, polishing on.
# The names fit the material screen's name rows (at most 10 characters) and differ.
MATERIALS = [
    ("CR-39", 1.0, 1, 1), ("Polycarb", 0.8, 0, 1), ("Trivex", 0.85, 0, 1),
    ("Index 1.60", 0.9, 1, 1), ("Index 1.67", 0.85, 1, 1), ("Index 1.74", 0.8, 1, 1),
    ("Index 1.56", 0.95, 1, 1), ("Pattern", 1.2, 0, 0),
]
NAME_LENGTH = 10

D, I, B = "d", "i", "b"


def element(indent, name, kind, value, lo=None, hi=None):
    tab = "\t" * indent
    if kind == B:
        return f'{tab}<{name} valid="yes" empty="no">{"true" if value else "false"}</{name}>\n'
    if kind == I:
        return (f'{tab}<{name} valid="yes" empty="no" min="{int(lo)}" max="{int(hi)}">'
                f'{int(value)}</{name}>\n')
    return (f'{tab}<{name} valid="yes" empty="no" min="{lo:f}" max="{hi:f}">'
            f'{value:f}</{name}>\n')


def clamp(value, lo, hi):
    return max(lo, min(hi, value))


def material_values(number, f, wet, polish, name):
    base = 11 + 3 * (number - 1)
    chuck = [6, 5, 4, 3.5, 7, 6]
    rows = [(k, D, v, 1, 20) for k, v in zip(
        ["RoughChuck", "FinishChuck", "ARRoughChuck", "ARFinishChuck", "ThickRoughChuck",
         "ThickFinishChuck"], chuck)]
    rows += [(k, I, polish if "Polish" in k else 0, 0, 1) for k in
             ["Polish", "BackSB", "FrontSB", "ThickPolish", "ThickBackSB", "ThickFrontSB",
              "ARPolish", "ARBackSB", "ARFrontSB"]]
    rows += [(k, I, 0, 0, 2) for k in
             ["PolishMethod", "Polish1Method", "Polish2Method", "ARPolishMethod",
              "ThickPolishMethod"]]
    rows += [("Lmatid", D, base, 0, 65535), ("ARLmatid", D, base + 1, 0, 65535),
             ("ThickLmatid", D, base + 2, 0, 65535), ("ThickTrigger", D, 0, 0, 30)]
    for prefix, pct in (("", 100), ("AR", 80), ("Thick", 90)):
        for k in ("RoughFeedPercent", "RoughSpeedPercent", "CarveSpeedPercent"):
            rows.append((prefix + k, D, pct, 0, 100))
    rows += [("Lmattype", I, 0, 0, 127), ("Cpid", I, 0, 0, 1)]
    rows.append(("CanDelete", B, name != "Pattern"))
    return rows


def spiral_rows(f, feed, rate, rpm, wet, type_max=4):
    return [
        ("Feed", D, feed, 0.001, 20), ("FeedRate", D, clamp(rate * f, 0.1, 15), 0.1, 15),
        ("MotorRPM", D, rpm, 5, 30), ("NeedMister", I, wet, 0, 1), ("NeedAirOnly", I, 0, 0, 1),
        ("CoolingMethod", I, 1 if wet else 0, 0, 2), ("SpiralType", I, 0, 0, type_max),
        ("StartDistance", D, 3, 0, 10), ("StartAngle", D, 90, 0, 720),
        ("StartSpeed", D, 0, 0, 15), ("EntryAngle", D, 0, 0, 360), ("EndDistance", D, 3, 0, 10),
        ("EndAngle", D, 90, 0, 720), ("EndSpeed", D, 0, 0, 15),
        ("FinalShapeBuffer", D, 0.5, 0, 20), ("PhaseOneSpeed", D, clamp(5 * f, 0, 15), 0, 15),
        ("PhaseOneFeed", D, 2, 0.001, 20), ("PhaseTwoSpeed", D, clamp(3 * f, 0, 15), 0, 15),
        ("PhaseTwoFeed", D, 0.5, 0.001, 20),
    ]


def edging(kind, tool_type, f, wet):
    mill = tool_type == "Mill"
    if kind == "Roughing":
        rows = spiral_rows(f, 10 if mill else 1.5, 4 if mill else 6, 18, wet)
    elif kind == "Finishing":
        rows = spiral_rows(f, 3 if mill else 0.5, 4, 20, wet)
    elif kind == "Shelving":
        rows = spiral_rows(f, 3 if mill else 0.3, 3, 20, wet)
    else:
        rows = spiral_rows(f, 0.2, 2, 25, wet)
    if mill:
        rows[0] = ("Feed", D, rows[0][2], 0.1, 27)
    if kind == "Finishing":
        rows.append(("RoughDifferential", D, 1.5, 0, 35))
    if kind != "Shelving":
        rows.append(("SpiralClockwise", B, True))
    if kind == "Grooving":
        rows.append(("WideningFeed", D, 0.1, 0.01, 1))
    if kind == "Shelving":
        rows += [("FinalShapeZBuffer", D, 0.2, 0, 35), ("ForwardFeed", D, 0.3, 0.001, 20),
                 ("BackwardFeed", D, 0.3, -20, 20), ("ForwardSpeed", D, 3, 0.1, 15),
                 ("BackwardSpeed", D, 3, 0.1, 15), ("ZFeed", D, 0.2, -5, 5),
                 ("ShelfEndExt", D, 1, 0.1, 15), ("EndZDistance", D, 0.5, 0, 5)]
    if kind == "Roughing" and mill:
        rows.append(("CarvingFragments", I, 4, 1, 10))
    return rows


def polishing(kind, tool_type, f, polish):
    fast = tool_type == "SafetyBevel" or (tool_type == "Corvan" and kind == "SafetyBevel")
    rows = []
    if kind == "DryPolish":
        rows.append(("PolishUse", I, polish, 0, 1))
    if kind in ("DryPolish", "WetPolish"):
        rows.append(("TakeOff", D, 0.1 if kind == "DryPolish" else 0.05, 0.01, 10))
    spiral = spiral_rows(f, 0.2 if kind == "SafetyBevel" else 0.1, 3, 15, 1 if kind == "WetPolish" else 0,
                         4 if kind == "SafetyBevel" else 3)
    spiral[1] = ("FeedRate", D, clamp(3 * f, 0.1, 50), 0.1, 50)
    spiral[2] = ("MotorRPM", D, 15, 5, 30 if fast else 20)
    spiral[16] = ("PhaseOneFeed", D, 0.1, 0.001, 20)
    spiral[18] = ("PhaseTwoFeed", D, 0.1, 0.001, 20)
    return rows + spiral


def drilling_milling(f):
    return [("PlungeFeed", D, 0.5, 0.1, 15), ("MotorRPM", D, 25, 5, 30),
            ("NeedAirOnly", I, 1, 0, 1), ("NeedMister", I, 0, 0, 1),
            ("CoolingMethod", I, 2, 0, 2), ("StartDistance", D, 2, 0, 15),
            ("EntrySpeed", D, 0.5, 0, 15), ("EntryRPM", D, 20, 5, 30),
            ("EntryDistance", D, 0.5, 0, 15), ("DrillSpeed", D, round(0.3 * f, 3), 0, 15),
            ("DrillRPM", D, 25, 5, 30), ("Pullback", I, 1, 0, 1),
            ("PullbackDistance", D, 1, 0, 15), ("PullbackSpeed", D, 2, 0, 15),
            ("ExitSpeed", D, 0.3, 0, 15), ("ExitRPM", D, 20, 5, 30),
            ("ExitDistance", D, 0.5, 0, 15), ("PunchThruDistance", D, 0.3, 0, 15),
            ("MillingType", I, 0, 0, 1), ("WidePullback", I, 0, 0, 1),
            ("WidePullbackDistance", D, 50, 0, 500), ("WidePullbackSpeed", D, 2, 0, 15),
            ("WideFeed", D, 25, 0, 500), ("SlotEntrySpeed", D, 0.3, 0, 15),
            ("WideSpeed", D, 0.5, 0, 15), ("SmoothingOffset", D, 0.05, 0, 30),
            ("SmoothingSpeed", D, 0.5, 0, 15)]


def tool_settings(tool_type, code, f, wet, polish):
    if code in (8, 9):
        return [(k, edging(k, tool_type, f, wet)) for k in ("Roughing", "Finishing", "Shelving")]
    if code == 5:
        return [("Grooving", edging("Grooving", tool_type, f, wet))]
    if code == 6:
        return [("DrillingMilling", drilling_milling(f))]
    if code == 3:
        return [(k, polishing(k, tool_type, f, polish))
                for k in ("DryPolish", "WetPolish", "SafetyBevel")]
    if code == 12:
        return [("Roughing", edging("Roughing", tool_type, f, wet)),
                ("Finishing", edging("Finishing", tool_type, f, wet)),
                ("SafetyBevel", polishing("SafetyBevel", tool_type, f, polish))]
    if code == 13:
        return [("SafetyBevel", polishing("SafetyBevel", tool_type, f, polish))]
    return []


def write_rows(out, indent, rows):
    for row in rows:
        out.append(element(indent, *row))


def defaults_type(name, scale):
    out = [f'\t<Type name="{escape(name)}">\n']
    for number, (mname, f, wet, polish) in enumerate(MATERIALS, start=1):
        f = f * scale
        group = f"Material{number:03d}"
        out.append(f"\t\t<{group}>\n")
        out.append(element(3, "ID", I, number, 0, 65535))
        out.append(f'\t\t\t<Name valid="yes" empty="no">{escape(mname)}</Name>\n')
        write_rows(out, 3, material_values(number, f, wet, polish, mname))
        by_type = {}
        for tool_type, profile, code in TOOLS:
            by_type.setdefault(tool_type, []).append((profile, code))
        for tool_type, profiles in by_type.items():
            out.append(f"\t\t\t<{tool_type}>\n")
            for profile, code in profiles:
                out.append(f"\t\t\t\t<{profile}>\n")
                for kind, rows in tool_settings(tool_type, code, f, wet, polish):
                    out.append(f"\t\t\t\t\t<{kind}>\n")
                    write_rows(out, 6, rows)
                    out.append(f"\t\t\t\t\t</{kind}>\n")
                out.append(f"\t\t\t\t</{profile}>\n")
            out.append(f"\t\t\t</{tool_type}>\n")
        out.append(f"\t\t</{group}>\n")
    out.append("\t</Type>\n")
    return "".join(out)


def main():
    names = [m[0] for m in MATERIALS]
    if len(set(names)) != len(names) or any(len(n) > NAME_LENGTH for n in names):
        raise SystemExit(f"material names must differ and hold at most {NAME_LENGTH} characters")
    text = '<?xml version="1.0"?>\n<root>\n'
    text += defaults_type("Standard", 1.0)
    text += defaults_type("Gentle", 0.75)
    text += "</root>\n"
    with open("data/setup/MaterialDefaults.xml", "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
