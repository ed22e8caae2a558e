#!/usr/bin/env python3
"""Times kovrin-convert against cat on every file of the benchmark corpus and checks its output.

For each file: one warm-up pair, then RUNS pairs, each `kovrin-convert -f -o OUT SRC` followed by
`sh -c 'cat SRC > OUT2'`, both replacing the output of their previous run, both started through
GNU time. Wall time is taken around each (spawn to reap) and peak memory is the maximum resident
set that GNU time reports for the command. The figures are
medians over the runs; the ratio is the median of the pair-by-pair ratios, which keeps it sound
when the machine's speed drifts during the run. Afterwards the last OUT is compared byte for byte
with the document that the literal model of the markup rules writes for the same source, on every
file small enough for that model (it copies the rest of a paragraph at every line).
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time

MIB = 1 << 20
GNU_TIME = "/usr/bin/time"  # Debian's time package

# The literal model copies the rest of a paragraph at every line break: past this many copied
# bytes it would run for minutes, so such a file is left to the smaller file of its shape.
REFERENCE_COPY_LIMIT = 20_000_000_000

# Targets: the largest ratio to cat and the largest peak memory (bytes, from the file size).
TARGETS = {
    "realistic-256m.txt": (2.0, lambda size: 32 * MIB),
    "one-paragraph-64m.txt": (3.0, lambda size: int(2.5 * size) + 16 * MIB),
}


def run(argv, peak_file):
    """Runs `argv` under GNU time with its output on /dev/null; returns (wall seconds, peak KiB).

    The peak comes from GNU time rather than from our own wait: a child spawned by this (large)
    Python process would inherit its memory high-water mark."""
    null = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    timed = [GNU_TIME, "-f", "%M", "-o", str(peak_file), *map(str, argv)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(GNU_TIME, timed, os.environ, file_actions=null)
    _, status = os.waitpid(pid, 0)
    seconds = (time.perf_counter_ns() - start) / 1e9
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"measure: {' '.join(map(str, argv))} ended with status {code}")
    return seconds, int(peak_file.read_text().split()[-1])


def shape(name):
    """The shape of a corpus file: its name without the size, "one-paragraph-64m.txt" -> "one-paragraph"."""
    return name.rsplit("-", 1)[0]


def program(build, name):
    """The executable `name` anywhere in the build tree, or None."""
    for path in build.rglob(name):
        if path.is_file() and os.access(path, os.X_OK):
            return path
    return None


def reference_copies(path):
    """About the bytes the literal model copies for `path`: at every line break the rest of the
    paragraph, on average half of it."""
    total = 0
    for paragraph in path.read_bytes().split(b"\r\n\r\n"):
        total += paragraph.count(b"\r\n") * len(paragraph) // 2
    return total


def check(reference, source, output, work):
    expected = work / "reference.html"
    run([reference, source, expected], work / "reference-peak")
    result = subprocess.run(["cmp", str(output), str(expected)], capture_output=True, text=True)
    expected.unlink()
    if result.returncode == 0:
        return "identical"
    return "DIFFERS: " + (result.stdout + result.stderr).strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path, help="build tree holding the programs")
    parser.add_argument("--corpus", type=pathlib.Path, help="default: BUILD/bench-corpus")
    parser.add_argument("--work", type=pathlib.Path, help="output folder; default: BUILD/bench-out")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--check-max-mib", type=int, default=64,
                        help="check the output on files up to this size")
    parser.add_argument("--only", nargs="*", default=[], help="only these file names")
    args = parser.parse_args()

    convert = program(args.build, "kovrin-convert")
    reference = program(args.build, "kovrin-bench-reference")
    if convert is None or reference is None:
        sys.exit(f"measure: build kovrin-convert and kovrin-bench-reference in {args.build} first")
    corpus = args.corpus or args.build / "bench-corpus"
    work = args.work or args.build / "bench-out"
    work.mkdir(parents=True, exist_ok=True)
    out, out2 = work / "out.html", work / "out2.txt"
    peak_file = work / "peak"
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"measure: {GNU_TIME} is missing: install Debian's time package")

    files = sorted(corpus.glob("*.txt"),
                   key=lambda p: (shape(p.name) != "realistic", shape(p.name), p.stat().st_size))
    if args.only:
        files = [p for p in files if p.name in args.only]
    if not files:
        sys.exit(f"measure: no *.txt in {corpus}; run make_corpus.py first")

    print(f"{args.runs} pairs per file after one warm-up pair; medians; "
          "MB = 10^6 bytes; peak = largest maximum resident set of kovrin-convert")
    header = (f"{'file':<28}{'size MiB':>9}{'convert s':>11}{'cat s':>9}{'MB/s':>8}"
              f"{'x cat':>7}{'ms/MiB':>8}{'peak MiB':>10}  output check")
    print(header)
    print("-" * len(header))
    rows = []
    for source in files:
        size = source.stat().st_size
        convert_argv = [str(convert), "-f", "-o", str(out), str(source)]
        cat_argv = ["sh", "-c", 'cat "$1" > "$2"', "sh", str(source), str(out2)]
        timed = not source.name.startswith("check-")
        conv_times, cat_times, ratios, peaks = [], [], [], []
        for i in range(args.runs + 1 if timed else 1):
            conv, peak = run(convert_argv, peak_file)
            cat, _ = run(cat_argv, peak_file)
            if i > 0:
                conv_times.append(conv)
                cat_times.append(cat)
                ratios.append(conv / cat)
                peaks.append(peak)
        verdict = "not checked (larger than --check-max-mib)"
        if size <= args.check_max_mib * MIB:
            copies = reference_copies(source)
            if copies <= REFERENCE_COPY_LIMIT:
                verdict = check(reference, source, out, work)
            else:
                verdict = (f"not checked (the literal model would copy about {copies / 1e9:,.0f} GB; "
                           "its shape is checked on a small file)")
        out.unlink(missing_ok=True)
        out2.unlink(missing_ok=True)
        if not timed:
            print(f"{source.name:<28}{size / MIB:>9.1f}{'':>53}  {verdict}")
            continue
        conv = statistics.median(conv_times)
        cat = statistics.median(cat_times)
        ratio = statistics.median(ratios)
        peak = max(peaks) / 1024
        per_mib = conv * 1000 / (size / MIB)
        rows.append((source.name, size, ratio, peak, per_mib))
        print(f"{source.name:<28}{size / MIB:>9.1f}{conv:>11.3f}{cat:>9.3f}{size / 1e6 / conv:>8.0f}"
              f"{ratio:>7.2f}{per_mib:>8.2f}{peak:>10.1f}  {verdict}", flush=True)

    # Linear cost: within each shape, the time per MiB at every size against the smallest file.
    if rows:
        print("\ntime per MiB within each shape, against its smallest file:")
    for group in sorted({shape(r[0]) for r in rows}, key=lambda g: (g != "realistic", g)):
        sizes = sorted((r[1], r[4]) for r in rows if shape(r[0]) == group)
        base = sizes[0][1]
        parts = [f"{size / MIB:.0f} MiB {per_mib:.2f} ms ({per_mib / base - 1:+.0%})"
                 for size, per_mib in sizes]
        print(f"  {group:<18}" + ", ".join(parts))
    for name, size, ratio, peak, _ in rows:
        if name in TARGETS:
            most, memory = TARGETS[name]
            limit = memory(size) / MIB
            ok = ratio <= most and peak <= limit
            print(f"target {name}: x cat {ratio:.2f} (at most {most}), peak {peak:.1f} MiB "
                  f"(at most {limit:.0f}): {'met' if ok else 'MISSED'}")


if __name__ == "__main__":
    main()
