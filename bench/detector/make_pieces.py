#!/usr/bin/env python3
"""Draws short pieces of real Japanese text and writes them in Shift_JIS (code page 932), EUC-JP,
ISO-2022-JP and UTF-8, for measuring and testing the encoding detector.

A piece is a run of consecutive characters (Unicode code points; CR and LF count as characters)
cut at a random place of a real text, so it may start or end with ASCII, punctuation, kana or
kanji. Texts come in two kinds, drawn half and half: literary (the Aozora Bunko texts and the
Fukuzawa excerpt of bench/data and tests/data/corpus) and technical (the Python test paragraph of
bench/data, the Japanese manual pages and the Windows read-me of this repository, the Japanese
messages of the command line, and the files of --technical DIR, e.g. Debian's manpages-ja). A
kind's text is chosen uniformly, then a place uniformly within it.

Every text is decoded with iconv, and each piece is encoded with iconv. Characters an encoding
cannot hold (half-width katakana in ISO-2022-JP, code page 932's NEC and IBM extensions in
EUC-JP and ISO-2022-JP) are removed from the text before its pieces in that encoding are drawn;
the characters code page 932 maps apart from JIS (FULLWIDTH TILDE and five more) are written as
JIS writes them. A piece of ASCII alone reads the same in every encoding, so it is not drawn;
how many such draws were skipped is written in the header.

Output, one piece a line after '#' header lines:
    ENCODING CHARACTERS KIND SOURCE HEX
where SOURCE indexes the '# source N NAME' header lines. The same seed, counts and texts give the
same file.

    bench/detector/make_pieces.py --out tests/data/detector_pieces.txt      # the test fixture
    bench/detector/make_pieces.py --counts 4:5000,8:5000,16:5000,32:2000,64:1000 \\
        --technical /usr/share/man/ja --out build/detector-pieces.txt     # the measurement
"""

import argparse
import gzip
import pathlib
import random
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
ENCODINGS = {"shift_jis": "CP932", "euc-jp": "EUC-JP", "iso-2022-jp": "ISO-2022-JP", "utf-8": "UTF-8"}
SEPARATOR = "\x1f"  # no text holds it; every encoding writes it as itself, in ASCII mode

# Code page 932 reads these JIS characters as other code points than JIS does.
JIS_FORMS = str.maketrans({"\uff5e": "\u301c", "\u2225": "\u2016", "\uff0d": "\u2212",
                           "\uffe0": "\u00a2", "\uffe1": "\u00a3", "\uffe2": "\u00ac"})


def iconv(data, source, target):
    done = subprocess.run(["iconv", "-c", "-f", source, "-t", target], input=data, capture_output=True)
    if done.returncode not in (0, 1):  # 1: some input could not be converted and was dropped
        sys.exit(f"make_pieces: iconv {source} to {target}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def decode(data, encoding):
    return iconv(data, encoding, "UTF-8").decode("utf-8")


def is_ascii(text):
    return all(ord(c) < 0x80 for c in text)


def repository_texts():
    literary, technical = {}, {}
    for folder in (ROOT / "bench" / "data", ROOT / "tests" / "data" / "corpus"):
        for path in sorted(folder.glob("*.txt")):
            encoding = "EUC-JP" if path.name.startswith("euc_") else "CP932"
            kind = technical if "python" in path.name else literary
            kind[path.name] = decode(path.read_bytes(), encoding)
    for path in sorted((ROOT / "man" / "ja").glob("*.1")):
        technical["man/ja/" + path.name] = path.read_text(encoding="utf-8")
    technical["readme-windows.txt"] = (ROOT / "app" / "readme-windows.txt").read_text(encoding="utf-8")
    messages = []
    for path in sorted((ROOT / "cli").glob("*.cpp")):
        for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', path.read_text(encoding="utf-8")):
            if not is_ascii(literal):
                messages.append(literal)
    technical["cli messages"] = "\n".join(messages)
    return literary, technical


def extra_texts(folder):
    texts = {}
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if not path.is_file():
            continue
        data = path.read_bytes()
        if path.suffix == ".gz":
            data = gzip.decompress(data)
        texts[str(path.relative_to(folder))] = data.decode("utf-8", errors="ignore")
    return texts


def holdable(characters, encoding):
    """The characters that `encoding` holds: those that come back from it unchanged."""
    joined = SEPARATOR.join(characters)
    back = decode(iconv(joined.encode("utf-8"), "UTF-8", encoding), encoding).split(SEPARATOR)
    return {c for c, b in zip(characters, back) if c == b}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--counts", default="4:100,8:100,16:30,32:15",
                        help="pieces per encoding for each length in characters (default %(default)s)")
    parser.add_argument("--technical", help="a folder of more technical texts, UTF-8, gzip or not")
    parser.add_argument("--seed", type=int, default=20240024)
    args = parser.parse_args()
    counts = [tuple(int(x) for x in item.split(":")) for item in args.counts.split(",")]

    literary, technical = repository_texts()
    if args.technical:
        technical.update(extra_texts(args.technical))
    kinds = {"literary": literary, "technical": technical}
    names = sorted(set(literary) | set(technical))
    index = {name: i for i, name in enumerate(names)}
    characters = sorted(set("".join(literary.values()) + "".join(technical.values())))

    lines = [f"# Pieces of real Japanese text for the encoding detector, written by bench/detector/make_pieces.py",
             f"# --counts {args.counts} --seed {args.seed}" + (" --technical (a folder)" if args.technical else ""),
             "# ENCODING CHARACTERS KIND SOURCE HEX"]
    lines += [f"# source {index[name]} {name}" for name in names]
    body = []
    for name, encoding in ENCODINGS.items():
        held = holdable([c for c in characters if c != SEPARATOR], encoding)
        jis = encoding in ("EUC-JP", "ISO-2022-JP")
        texts = {kind: {n: "".join(c for c in (t.translate(JIS_FORMS) if jis else t) if c in held)
                        for n, t in members.items()}
                 for kind, members in kinds.items()}
        japanese = {kind: {n: t for n, t in members.items() if not is_ascii(t)} for kind, members in texts.items()}
        pieces = []
        for length, count in counts:
            random.seed(f"{args.seed} {name} {length}")
            skipped = 0
            candidates = {kind: sorted(n for n, t in members.items() if len(t) >= length)
                          for kind, members in japanese.items()}
            for i in range(count):
                kind = "literary" if i % 2 == 0 else "technical"
                while True:
                    source = random.choice(candidates[kind])
                    text = japanese[kind][source]
                    start = random.randrange(len(text) - length + 1)
                    piece = text[start:start + length]
                    if not is_ascii(piece):
                        break
                    skipped += 1
                pieces.append((length, kind, source, piece))
            lines.append(f"# {name} {length}: {count} pieces, {skipped} draws of ASCII alone skipped")
        encoded = iconv(SEPARATOR.join(p[3] for p in pieces).encode("utf-8"), "UTF-8", encoding)
        encoded = encoded.split(SEPARATOR.encode("ascii"))
        assert len(encoded) == len(pieces)
        for (length, kind, source, _), data in zip(pieces, encoded):
            body.append(f"{name} {length} {kind} {index[source]} {data.hex()}")
    pathlib.Path(args.out).write_text("\n".join(lines + body) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
