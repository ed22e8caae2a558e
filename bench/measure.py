#!/usr/bin/env python3
"""Times kovrin-convert against copies made with cat on every file of the benchmark corpus.

Five commands, each replacing its own output of the run before, all started through GNU time with
the page cache warm:

  convert          kovrin-convert -f -o OUT SRC         durable: the save file and its folder are
                                                        flushed before it returns
  durable copy     cat SRC > TMP && sync TMP && mv TMP OUT2
  convert, no sync kovrin-convert --no-sync -f -o OUT SRC
  cat              cat SRC > OUT3                       the floor: a copy that is not flushed
  cat of output    cat SIZED > OUT4                     SIZED is as large as the converter's
                                                        output: the cost of writing what the
                                                        conversion must write

They run in two passes, each of one warm-up round and RUNS timed rounds in which the pass's
commands run in turn: first the three that do not flush, then the durable two. Before each
command an untimed `sync` writes out what the commands before it left unwritten, so each pays for
its own writing only. Wall time is taken around each command, from spawn to reap; peak memory is the maximum resident set
GNU time reports for the converter. The ratios are the medians of the round-by-round ratios
(sound while the machine's speed drifts): the durable conversion against the durable copy, the
conversion without flushing against the two cats.
Afterwards the last output is compared byte for byte with the document that the literal model of
the markup rules writes for the same source, on every file small enough for that model (it copies
the rest of a paragraph at every line).
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

MIB = 1 << 20
GNU_TIME = "/usr/bin/time"  # Debian's time package

# The literal model copies the rest of a paragraph at every line break: past this many copied
# bytes it would run for minutes, so such a file is left to the smaller file of its shape.
REFERENCE_COPY_LIMIT = 20_000_000_000

PEAK_LIMIT_MIB = 16  # every file
# file: (yardstick, largest ratio), yardstick one of "durable copy", "cat", "cat of output".
TARGETS = {
    "realistic-256m.txt": [("durable copy", 1.15), ("cat", 1.3)],
    "one-paragraph-64m.txt": [("cat", 1.5)],
    "tiny-paragraphs-64m.txt": [("cat of output", 2.0)],
    "crlf-runs-64m.txt": [("cat of output", 2.0)],
}
# Within a shape the time per MiB may not grow with the file by more than this.
FLAT_LIMIT = 0.10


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
    out = work / "out.html"
    peak_file = work / "peak"
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"measure: {GNU_TIME} is missing: install Debian's time package")

    files = sorted(corpus.glob("*.txt"),
                   key=lambda p: (shape(p.name) != "realistic", shape(p.name), p.stat().st_size))
    if args.only:
        files = [p for p in files if p.name in args.only]
    if not files:
        sys.exit(f"measure: no *.txt in {corpus}; run make_corpus.py first")

    print(f"{args.runs} rounds per file and pass after one warm-up round; medians; MB = 10^6 bytes; "
          "x: median of the round-by-round ratios; peak = largest maximum resident set of kovrin-convert")
    header = (f"{'file':<26}{'MiB':>7}{'out MB':>8}{'convert':>9}{'dur.copy':>9}{'x dur':>7}"
              f"{'no sync':>9}{'cat':>8}{'x cat':>7}{'cat out':>9}{'x out':>7}{'ms/MiB':>8}{'MB/s':>7}"
              f"{'peak MiB':>9}  output check")
    print(header)
    print("-" * len(header))
    rows = []
    for source in files:
        size = source.stat().st_size
        sized = work / "as-large-as-output.bin"
        commands = {
            "convert": [convert, "-f", "-o", out, source],
            "durable copy": ["sh", "-c", 'cat "$1" > "$2.tmp" && sync "$2.tmp" && mv "$2.tmp" "$2"', "sh",
                             source, work / "durable-copy.txt"],
            "no sync": [convert, "--no-sync", "-f", "-o", out, source],
            "cat": ["sh", "-c", 'cat "$1" > "$2"', "sh", source, work / "cat.txt"],
            "cat of output": ["sh", "-c", 'cat "$1" > "$2"', "sh", sized, work / "cat-of-output.txt"],
        }
        timed = not source.name.startswith("check-")
        times = {name: [] for name in commands}
        ratios = {"durable copy": [], "cat": [], "cat of output": []}
        peaks = []
        passes = [("no sync", "cat", "cat of output"), ("convert", "durable copy")] if timed else [("no sync",)]
        for names in passes:
            for i in range(args.runs + 1 if timed else 1):
                for name in names:
                    if name == "cat of output" and not sized.exists():
                        shutil.copyfile(out, sized)
                    # Every command starts with nothing left unwritten: a flush would otherwise
                    # also wait for the data of the commands before it, and a gigabyte left
                    # unwritten makes the system hold back whoever writes next.
                    subprocess.run(["sync"], check=True)
                    seconds, peak = run(commands[name], peak_file)
                    times[name].append(seconds)
                    if name in ("convert", "no sync"):
                        peaks.append(peak)
                if i > 0 and names[0] == "no sync":
                    ratios["cat"].append(times["no sync"][-1] / times["cat"][-1])
                    ratios["cat of output"].append(times["no sync"][-1] / times["cat of output"][-1])
                if i > 0 and names[0] == "convert":
                    ratios["durable copy"].append(times["convert"][-1] / times["durable copy"][-1])
        output_size = out.stat().st_size
        verdict = "not checked (larger than --check-max-mib)"
        if size <= args.check_max_mib * MIB:
            copies = reference_copies(source)
            if copies <= REFERENCE_COPY_LIMIT:
                verdict = check(reference, source, out, work)
            else:
                verdict = (f"not checked (the literal model would copy about {copies / 1e9:,.0f} GB; "
                           "its shape is checked on a small file)")
        for leftover in (out, sized, work / "durable-copy.txt", work / "cat.txt", work / "cat-of-output.txt"):
            leftover.unlink(missing_ok=True)
        if not timed:
            print(f"{source.name:<26}{size / MIB:>7.1f}{output_size / 1e6:>8.1f}{'':>92}  {verdict}")
            continue
        median = {name: statistics.median(t[1:]) for name, t in times.items()}
        ratio = {name: statistics.median(r) for name, r in ratios.items()}
        peak = max(peaks) / 1024
        per_mib = median["no sync"] * 1000 / (size / MIB)
        rows.append((source.name, size, ratio, peak, per_mib))
        print(f"{source.name:<26}{size / MIB:>7.1f}{output_size / 1e6:>8.1f}{median['convert']:>9.3f}"
              f"{median['durable copy']:>9.3f}{ratio['durable copy']:>7.2f}{median['no sync']:>9.3f}"
              f"{median['cat']:>8.3f}{ratio['cat']:>7.2f}{median['cat of output']:>9.3f}"
              f"{ratio['cat of output']:>7.2f}{per_mib:>8.2f}{size / 1e6 / median['no sync']:>7.0f}"
              f"{peak:>9.1f}  {verdict}", flush=True)

    if rows:
        print("\ntime per MiB without flushing, within each shape, against its smallest file:")
    flat = True
    for group in sorted({shape(r[0]) for r in rows}, key=lambda g: (g != "realistic", g)):
        sizes = sorted((r[1], r[4]) for r in rows if shape(r[0]) == group)
        base = sizes[0][1]
        parts = [f"{size / MIB:.0f} MiB {per_mib:.2f} ms ({per_mib / base - 1:+.0%})" for size, per_mib in sizes]
        growth = max(per_mib for _, per_mib in sizes[1:]) / base - 1 if len(sizes) > 1 else 0
        flat = flat and growth <= FLAT_LIMIT
        print(f"  {group:<18}" + ", ".join(parts))
    if rows:
        print("\ntargets:")
    for name, size, ratio, peak, _ in rows:
        for yardstick, most in TARGETS.get(name, []):
            ok = ratio[yardstick] <= most
            print(f"  {name}: x {yardstick} {ratio[yardstick]:.2f} (at most {most}): {'met' if ok else 'MISSED'}")
    if rows:
        highest = max(rows, key=lambda r: r[3])
        print(f"  peak memory, every file: at most {highest[3]:.1f} MiB ({highest[0]}; at most {PEAK_LIMIT_MIB}): "
              f"{'met' if highest[3] <= PEAK_LIMIT_MIB else 'MISSED'}")
        print(f"  time per MiB within each shape grows by at most {FLAT_LIMIT:.0%}: {'met' if flat else 'MISSED'}")


if __name__ == "__main__":
    main()
