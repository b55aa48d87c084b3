"""The benchmarks' output read and their figures printed: the host
benchmarks' tables split into labels and numbers, and plain text tables.
Shared by bench/frame_rate.py and bench/web_frame_rate.py."""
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


def split_row(line):
    """A table line as (label words, numbers): the trailing numeric cells
    (a share ending in % dropped) and the text before them."""
    tokens = line.split()
    numbers = []
    while tokens and NUMBER.match(tokens[-1]):
        token = tokens.pop()
        if not token.endswith("%"):
            numbers.insert(0, float(token))
    return tokens, numbers


def run_bench(build_dir, name, *arguments):
    path = os.path.join(build_dir, name)
    if not os.access(path, os.X_OK):
        raise SystemExit("%s is missing: cmake --build %s --target %s" % (path, build_dir, name))
    result = subprocess.run([path] + [str(a) for a in arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s%s" % (path, result.returncode, result.stdout, result.stderr))
    return result.stdout


def timed_rows(output):
    """Rows of a benchmark's first table, each (label, mean or None, best).
    The header line names the columns; with a single time column, that time
    is a best of N (both view benchmarks time that way)."""
    rows, header = [], None
    for line in output.splitlines():
        if not line.strip():
            if rows:
                break  # a second table follows: not ours
            continue
        words, numbers = split_row(line)
        if not numbers:
            if "ms" in line:
                header = line.lower()
            continue
        if header is None:
            continue
        has_mean = "mean" in header
        mean = numbers[-2] if has_mean and len(numbers) >= 2 else None
        best = numbers[-1]
        rows.append((" ".join(words), mean, best))
    return rows


def scene_rows(output):
    """bench_scene_frames' rows: scene, t, view, mean, best."""
    rows = []
    for label, mean, best in timed_rows(output):
        match = re.match(r"^(\d+)\s+(\d+(?:\.\d+)?)\s*(.*)$", label)
        if match:
            rows.append((int(match.group(1)), match.group(2), match.group(3), mean, best))
    return rows


def worst_view(output, prefer=None):
    """The row of a view benchmark whose label contains `prefer`, else its slowest row."""
    rows = timed_rows(output)
    if not rows:
        return None
    for row in rows:
        if prefer and prefer in row[0].lower():
            return row
    return max(rows, key=lambda r: r[2])
