#!/usr/bin/env python3
"""Rates and kinds of the hangs that tools/hang-rates.sh collected.

summarize.py FOLDER ARCH...: a Markdown table of every case's hung rounds
with the 95 % Wilson score interval, then each kind of hang with one stack.
"""
import math
import os
import sys

CASES = [
    ("RenderFileOrder", "switcher, RenderFile's order"),
    ("OutputFirst", "switcher, output first"),
    ("OutputLast", "switcher, output last"),
    ("WithoutSwitcherRefused", "no switcher, other streams refused"),
    ("WithoutSwitcherOwnRenderers", "no switcher, a renderer per stream"),
]
CYCLES = [("RunStop", "Run/Stop"), ("PauseRunStop", "Pause/Run/Stop")]
KINDS = [
    "switcher thread",
    "allocator GetBuffer",
    "splitter Stop waiting for its stream thread",
    "wg_parser_connect in building the graph",
    "other",
    "no watchdog report within 300 s",
]


def wilson(k, n, z=1.96):
    if n == 0:
        return (0.0, 1.0)
    p = k / n
    d = 1 + z * z / n
    c = (p + z * z / (2 * n)) / d
    h = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return (max(0.0, c - h), min(1.0, c + h))


def threads(text):
    parts = text.split("\nthread ")
    return ["thread " + p for p in parts[1:]]


def late(text):
    """A case that ended while its watchdog took the stacks: slow, not hung.
    The kit's watchdog says so; an older one ended such a round as hung, with
    no thread left in the graph's modules."""
    if "LATE, NOT HUNG" in text:
        return True
    body = text[text.find("HUNG:"):]
    return "thread 0x" in body and not any(m in body for m in ("quartz.dll", "winegstreamer.dll", "QXSwitch.ax"))


def kind(text):
    """The same order of evidence as the test kit's PlatformHang."""
    for t in threads(text):
        m = t.find("QXSwitch.ax")
        s = t.find("MediaControl_Stop")
        if m >= 0 and (s < 0 or m < s):
            return KINDS[0]
    # Wine's allocator, as the test kit tells it: the audio device's own
    # GetBuffer (winealsa's, on the sound thread) waits in every round.
    if "BaseMemAllocator_GetBuffer" in text:
        return KINDS[1]
    if "parser_cleanup_stream" in text:
        return KINDS[2]
    if "wg_parser_connect" in text:
        return KINDS[3]
    return KINDS[4]


def main():
    folder, archs = sys.argv[1], sys.argv[2:]
    examples = {}
    counts = {}
    print("| case | cycle | " + " | ".join(archs) + " |")
    print("|---|---|" + "---|" * len(archs))
    for case, case_text in CASES:
        for cycle, cycle_text in CYCLES:
            cells = []
            if not any(os.path.isdir(os.path.join(folder, a, case + "_" + cycle)) for a in archs):
                continue
            for arch in archs:
                d = os.path.join(folder, arch, case + "_" + cycle)
                n = hung = failed = slow = 0
                kinds = {}
                for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
                    if not name.endswith(".rc"):
                        continue
                    n += 1
                    rc = open(os.path.join(d, name)).read().strip()
                    log_path = os.path.join(d, name[:-3] + ".log")
                    text = open(log_path, errors="replace").read()
                    if rc == "0" or rc == "3" and late(text):
                        slow += rc != "0" or "HUNG:" in text or "LATE, NOT HUNG" in text
                        continue
                    if rc == "3" and "HUNG:" in text or rc in ("124", "137"):
                        # 124: not ended 300 s after its start (winerun's
                        # deadline, whose stacks from outside the log then
                        # holds), its watchdog's report cut short or never
                        # written.
                        hung += 1
                        k = kind(text) if "HUNG:" in text else "no watchdog report within 300 s"
                        kinds[k] = kinds.get(k, 0) + 1
                        counts[(k, arch)] = counts.get((k, arch), 0) + 1
                        examples.setdefault(k, (arch, case + "_" + cycle, log_path, text))
                    else:
                        failed += 1
                        examples.setdefault("failed, rc " + rc, (arch, case + "_" + cycle, log_path, text))
                lo, hi = wilson(hung, n)
                cell = "%d/%d = %.1f %% [%.1f, %.1f]" % (hung, n, 100.0 * hung / max(n, 1), 100 * lo, 100 * hi)
                if kinds:
                    cell += " (" + ", ".join("%s %d" % (k, v) for k, v in sorted(kinds.items())) + ")"
                if slow:
                    cell += "; %d late, not hung" % slow
                if failed:
                    cell += "; %d failed otherwise" % failed
                cells.append(cell)
            print("| %s | %s | %s |" % (case_text, cycle_text, " | ".join(cells)))
    print()
    print("Hangs by kind: " + "; ".join(
        "%s: %s" % (k, ", ".join("%s %d" % (a, counts.get((k, a), 0)) for a in archs))
        for k in KINDS if any(counts.get((k, a)) for a in archs)))
    for k, (arch, case, path, text) in examples.items():
        print()
        print("### %s (%s %s, %s)" % (k, arch, case, os.path.relpath(path, folder)))
        print()
        print("```")
        at = text.find("HUNG:")
        print(text[at if at >= 0 else 0:][:6000].rstrip())
        print("```")


if __name__ == "__main__":
    main()
