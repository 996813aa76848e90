#!/usr/bin/python3
"""Draws the economy of one run from its timeline: gold over time with every purchase marked,
the income rate, and a table of the simulated time to each purchase.

    scripts/economy_report.py TIMELINE.csv OUT.png

The timeline is what `beantobar --headless --autopilot --timeline TIMELINE.csv` writes: a header,
then one row per simulated second ("second") and one per milestone ("milestone"), with the
columns below. A designer reads the longest gap between two purchases off the report: a long one
is a dead stretch in the game.
"""

import csv
import sys

COLUMNS = ["time", "row", "gold", "earned", "spent", "trees", "lines", "shelves", "counters",
           "workers", "served", "cocoa", "chocolate", "event"]
NUMBERS = COLUMNS[2:13]
# Milestones that spend gold on something the player keeps.
PURCHASE_WORDS = ("bought", "hired", "upgraded")


class TimelineError(Exception):
    pass


def read_timeline(path):
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        raise TimelineError(f"cannot read the timeline {path}: {e.strerror}")
    except (UnicodeDecodeError, csv.Error) as e:
        raise TimelineError(f"{path} is not a timeline: {e}")
    if not rows:
        raise TimelineError(f"{path} is empty: a timeline starts with the header {','.join(COLUMNS)}")
    header = rows[0]
    missing = [c for c in COLUMNS if c not in header]
    if missing:
        raise TimelineError(f"{path} line 1: the header lacks {', '.join(missing)}")
    index = {name: header.index(name) for name in COLUMNS}
    seconds, milestones = [], []
    for number, cells in enumerate(rows[1:], start=2):
        if len(cells) < len(header):
            # A run killed while writing leaves a cut last line; anything earlier is damage.
            if number == len(rows):
                print(f"{path} line {number}: cut short, ignored", file=sys.stderr)
                break
            raise TimelineError(f"{path} line {number}: {len(cells)} cells, expected {len(header)}")
        try:
            row = {"time": float(cells[index["time"]]), "row": cells[index["row"]],
                   "event": cells[index["event"]]}
            for name in NUMBERS:
                row[name] = float(cells[index[name]])
        except ValueError as e:
            raise TimelineError(f"{path} line {number}: {e}")
        if row["row"] == "second":
            seconds.append(row)
        elif row["row"] == "milestone":
            milestones.append(row)
        else:
            raise TimelineError(f"{path} line {number}: row kind {row['row']!r} is neither "
                                "'second' nor 'milestone'")
    if not seconds:
        raise TimelineError(f"{path} holds no rows of play")
    return seconds, milestones


def purchases(milestones):
    return [m for m in milestones if m["event"].lower().startswith(PURCHASE_WORDS)]


def longest_gap(bought, end_time):
    """The longest stretch between two purchases (or from the start to the first one)."""
    best = (0.0, 0.0, 0.0)
    previous = 0.0
    for t in [m["time"] for m in bought] + ([end_time] if not bought else []):
        if t - previous > best[0]:
            best = (t - previous, previous, t)
        previous = t
    return best


def income_rate(seconds, window=60.0):
    """Gold earned per minute over the trailing window, at every second."""
    times = [r["time"] for r in seconds]
    earned = [r["earned"] for r in seconds]
    rates, start = [], 0
    for i, t in enumerate(times):
        while times[start] < t - window:
            start += 1
        span = t - times[start]
        rates.append((earned[i] - earned[start]) / span * 60.0 if span > 0 else 0.0)
    return times, rates


def clock(t):
    t = int(round(t))
    return f"{t // 3600}:{t // 60 % 60:02d}:{t % 60:02d}"


def draw(seconds, milestones, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    bought = purchases(milestones)
    minutes = [r["time"] / 60.0 for r in seconds]
    fig = plt.figure(figsize=(11, 12))
    grid = fig.add_gridspec(3, 1, height_ratios=[3, 2, 3])

    gold = fig.add_subplot(grid[0])
    gold.plot(minutes, [r["gold"] for r in seconds], color="#c8961e", label="gold in the wallet")
    for m in bought:
        gold.axvline(m["time"] / 60.0, color="#7a7a7a", linewidth=0.6, alpha=0.6)
    gold.set_ylabel("gold")
    gold.set_title("Gold over time (grey lines: purchases)")
    gold.grid(alpha=0.3)
    gold.legend(loc="upper left")

    times, rates = income_rate(seconds)
    rate = fig.add_subplot(grid[1], sharex=gold)
    rate.plot([t / 60.0 for t in times], rates, color="#3b7dd8")
    rate.set_ylabel("gold earned per minute")
    rate.set_xlabel("simulated minutes")
    rate.set_title("Income rate (trailing minute)")
    rate.grid(alpha=0.3)

    table = fig.add_subplot(grid[2])
    table.axis("off")
    gap, gap_from, gap_to = longest_gap(bought, seconds[-1]["time"])
    shown = bought[:40]
    cells = [[clock(m["time"]), m["event"]] for m in shown]
    if len(bought) > len(shown):
        cells.append(["...", f"{len(bought) - len(shown)} more"])
    if cells:
        t = table.table(cellText=cells, colLabels=["time", "purchase"], loc="upper center",
                        cellLoc="left", colWidths=[0.15, 0.75])
        t.auto_set_font_size(False)
        t.set_fontsize(7)
        t.scale(1, 0.9)
    table.set_title(f"Time to each purchase; longest gap {clock(gap)} "
                    f"({clock(gap_from)} to {clock(gap_to)})")
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    return gap, gap_from, gap_to


def main(argv):
    if len(argv) != 3:
        print("usage: economy_report.py TIMELINE.csv OUT.png", file=sys.stderr)
        return 2
    try:
        seconds, milestones = read_timeline(argv[1])
    except TimelineError as e:
        print(f"economy_report: {e}", file=sys.stderr)
        return 1
    try:
        gap, start, end = draw(seconds, milestones, argv[2])
    except OSError as e:
        print(f"economy_report: cannot write {argv[2]}: {e.strerror}", file=sys.stderr)
        return 1
    except ImportError:
        print("economy_report: matplotlib is missing (Debian: python3-matplotlib; "
              "bash scripts/setup.sh installs it)", file=sys.stderr)
        return 1
    print(f"{len(purchases(milestones))} purchases in {clock(seconds[-1]['time'])} of play; "
          f"longest gap {clock(gap)} ({clock(start)} to {clock(end)}); report in {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
