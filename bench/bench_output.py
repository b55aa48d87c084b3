"""The benchmarks' output read and their figures printed: the host
benchmarks' tables split into labels and numbers, and plain text tables.
Shared by bench/frame_rate.py and bench/web_frame_rate.py."""
import collections
import os
import re
import subprocess
import sys

TICK_MS = 1000.0 / 60


def print_table(headers, rows, right, groups=()):
    """Plain text, columns padded to their widest cell; right[i] aligns column i right.
    groups: (label, first column, columns) spans named on a line above the headers."""
    cells = [[str(c) for c in row] for row in rows]
    widths = [max([len(h)] + [len(r[i]) for r in cells]) for i, h in enumerate(headers)]
    for label, first, count in groups:
        spanned = sum(widths[first:first + count]) + 2 * (count - 1)
        if spanned < len(label) + 2:
            widths[first + count - 1] += len(label) + 2 - spanned

    def line(values):
        parts = [v.rjust(w) if right[i] else v.ljust(w) for i, (v, w) in enumerate(zip(values, widths))]
        return "  ".join(parts).rstrip()

    if groups:
        text = ""
        for label, first, count in groups:
            start = sum(widths[:first]) + 2 * first
            spanned = sum(widths[first:first + count]) + 2 * (count - 1)
            text = text.ljust(start) + (" " + label + " ").center(spanned, "-")
        print(text)
    print(line(headers))
    print(line(["-" * w for w in widths]))
    for r in cells:
        print(line(r))
    sys.stdout.flush()


def fmt(value, digits=3):
    return "-" if value is None else "%.*f" % (digits, value)


# Times and shares are printed with a decimal point; a whole number at the
# end of a label ("facing box 1") is part of the label.
NUMBER = re.compile(r"^-?\d+\.\d+%?$|^-?\d+%$")

# One row of a benchmark's table: its label and its times in ms, None where
# the table has no such column; over_tick is the share (0..1) of the runs
# longer than a tick.
Timing = collections.namedtuple("Timing", "label mean best slowest over_tick")


def split_row(line):
    """A table line as (label words, numbers, percentages): the trailing
    numeric cells, those ending in % apart, and the text before them."""
    tokens = line.split()
    numbers, percentages = [], []
    while tokens and NUMBER.match(tokens[-1]):
        token = tokens.pop()
        if token.endswith("%"):
            percentages.insert(0, float(token[:-1]))
        else:
            numbers.insert(0, float(token))
    return tokens, numbers, percentages


def run_bench(build_dir, name, *arguments):
    path = os.path.join(build_dir, name)
    if not os.access(path, os.X_OK):
        raise SystemExit("%s is missing: cmake --build %s --target %s" % (path, build_dir, name))
    result = subprocess.run([path] + [str(a) for a in arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s%s" % (path, result.returncode, result.stdout, result.stderr))
    return result.stdout


def timed_rows(output):
    """The rows of a benchmark's first table, as Timing. The header line
    names the columns: a table of frames (bench/timing.h) has mean, best and
    slowest ms and the share over a tick; a table of steps a best alone."""
    rows, header = [], None
    for line in output.splitlines():
        if not line.strip():
            if rows:
                break  # a second table follows: not ours
            continue
        words, numbers, percentages = split_row(line)
        if not numbers:
            if "ms" in line:
                header = line.lower()
            continue
        if header is None:
            continue
        label = " ".join(words)
        if "slowest" in header and len(numbers) >= 3 and percentages:
            mean, best, slowest = numbers[-3:]
            rows.append(Timing(label, mean, best, slowest, percentages[0] / 100))
        elif "mean" in header and len(numbers) >= 2:
            rows.append(Timing(label, numbers[-2], numbers[-1], None, None))
        else:
            rows.append(Timing(label, None, numbers[-1], None, None))
    return rows


def scene_rows(output):
    """bench_scene_frames' rows: (scene, t, view, Timing)."""
    rows = []
    for timing in timed_rows(output):
        match = re.match(r"^(\d+)\s+(\d+(?:\.\d+)?)\s*(.*)$", timing.label)
        if match:
            rows.append((int(match.group(1)), match.group(2), match.group(3), timing._replace(label=match.group(3))))
    return rows


def worst_view(output, prefer=None):
    """The Timing of a view benchmark's row whose label contains `prefer`,
    else its slowest view (by the mean where there is one)."""
    rows = timed_rows(output)
    if not rows:
        return None
    for row in rows:
        if prefer and prefer in row.label.lower():
            return row
    return max(rows, key=lambda r: r.mean if r.mean is not None else r.best)
