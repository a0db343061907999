"""The lab day's random source, recorded step by step so that a day can be walked again with some
of its steps left out (labday.py --replay FILE --drop I..J, and labday_shrink.py).

Each draw of a step is kept as what it chose, not as the number drawn: a widget by its name, text,
class and kind, a key or a job or a wait as its value, a coin as its number. Walked again, a step
asks for the same things in the same order, and each draw gives what was recorded where the
screen still offers it; where it does not (a widget no longer shown, a step that now draws
something else), the step draws from a source of its own, seeded by the day's seed and the
step's place, so that a replay is repeated by its file and its drops alone."""
import json
import random


def drawn(value):
    """What a draw chose, as JSON can keep it: a widget by its identity, anything else as is."""
    if isinstance(value, dict):
        return ["widget"] + [value.get(key) for key in ("name", "text", "class", "kind")]
    if isinstance(value, tuple):
        return list(value)
    return value


class RecordingRandom:
    """Draws from the seed and records each step's draws."""

    def __init__(self, seed):
        self.source = random.Random(seed)
        self.seed = seed
        self.steps = []

    def begin_step(self):
        self.steps.append([])

    def keep(self, kind, value):
        if self.steps:
            self.steps[-1].append([kind, value])

    def random(self):
        value = self.source.random()
        self.keep("random", value)
        return value

    def choice(self, sequence):
        value = self.source.choice(sequence)
        self.keep("choice", drawn(value))
        return value

    def choices(self, population, weights=None, k=1):
        values = self.source.choices(population, weights, k=k)
        self.keep("choices", [drawn(value) for value in values])
        return values

    def randrange(self, start, stop=None):
        value = self.source.randrange(start, stop)
        self.keep("randrange", value)
        return value

    def save(self, path):
        with open(path, "w") as file:
            json.dump({"seed": self.seed, "steps": self.steps}, file)


class ReplayRandom(RecordingRandom):
    """Gives the recorded draws of the steps kept, in order; records what it gave, so a replay's
    own file can be replayed and shrunk again."""

    def __init__(self, recorded, kept):
        super().__init__(recorded["seed"])
        self.planned = [recorded["steps"][index] for index in kept]
        self.pending = []

    def begin_step(self):
        super().begin_step()
        place = len(self.steps)
        self.pending = list(self.planned[place - 1]) if place <= len(self.planned) else []
        self.source = random.Random(self.seed * 100003 + place)

    def recorded(self, kind):
        """The next recorded draw when it is of this kind; a draw of another kind is left for the
        call it was made by."""
        if self.pending and self.pending[0][0] == kind:
            return True, self.pending.pop(0)[1]
        return False, None

    def random(self):
        found, value = self.recorded("random")
        value = value if found else self.source.random()
        self.keep("random", value)
        return value

    def choice(self, sequence):
        found, value = self.recorded("choice")
        matches = [item for item in sequence if drawn(item) == value] if found else []
        chosen = matches[0] if matches else self.source.choice(sequence)
        self.keep("choice", drawn(chosen))
        return chosen

    def randrange(self, start, stop=None):
        found, value = self.recorded("randrange")
        low, high = (0, start) if stop is None else (start, stop)
        value = value if found and low <= value < high else self.source.randrange(start, stop)
        self.keep("randrange", value)
        return value

    def choices(self, population, weights=None, k=1):
        found, values = self.recorded("choices")
        chosen = []
        if found and len(values) == k:
            for value in values:
                matches = [item for item in population if drawn(item) == value]
                if not matches:
                    break
                chosen.append(matches[0])
        if len(chosen) != k:
            chosen = self.source.choices(population, weights, k=k)
        self.keep("choices", [drawn(item) for item in chosen])
        return chosen


def parse_drops(texts):
    """The steps that --drop names, by their numbers in steps.txt (the first step is 1): "3",
    "5..9" (both included), several joined by commas or given apart."""
    dropped = set()
    for text in texts:
        for part in filter(None, text.split(",")):
            first, _, last = part.partition("..")
            dropped.update(range(int(first), int(last or first) + 1))
    return dropped


def recorded_seed(path):
    with open(path) as file:
        return json.load(file)["seed"]


def walk_random(args):
    """The day's random source: recording from the seed, or replaying args.replay without the
    steps of args.drop, whose count then becomes the day's steps (args.steps and args.seed are
    set from the file)."""
    if not getattr(args, "replay", None):
        return RecordingRandom(args.seed)
    with open(args.replay) as file:
        recorded = json.load(file)
    dropped = parse_drops(args.drop or [])
    kept = [index for index in range(len(recorded["steps"])) if index + 1 not in dropped]
    args.seed = recorded["seed"]
    args.steps = len(kept)
    return ReplayRandom(recorded, kept)
