#!/usr/bin/env python3
"""Writes the benchmark corpus: Shift_JIS text with CR LF line ends in several shapes.

Characters are drawn from real Japanese texts (every file of bench/data, or of the folder given,
that decodes as code page 932): each generated line is a run of consecutive characters taken at a random place,
so words and punctuation look as they do in print. The same seed and the same texts always give
the same bytes. Files that already exist are kept unless --force is given.

Shapes:
  realistic-*            paragraphs of 1 to 8 lines of 10 to 80 characters, a few tag lines;
                         16, 64 and 256 MiB, and 1 GiB with --with-1g
  one-paragraph-*        a single paragraph of lines of 10 to 20 characters: at 64 MiB about
                         two million lines
  tiny-paragraphs-*      paragraphs of a single line of 1 to 4 characters
  crlf-runs-*            short paragraphs between long runs of CR LF (2 to 4,000 pairs)
  real-texts-*           every text of the folder, in name order, repeated up to the size
  check-*                small files only for the output check (the literal model of the markup
                         is quadratic in the lines of a paragraph, so one large paragraph is
                         checked through a 1 MiB one of the same shape)
The adversarial shapes come at 16 and 64 MiB, so the cost per MiB can be compared within each.
"""

import argparse
import array
import pathlib
import random
import sys

MIB = 1 << 20
CRLF = b"\r\n"
IDEOGRAPHIC_SPACE = "\u3000".encode("cp932")


def is_lead_byte(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


class Characters:
    """The characters of the real texts, line ends removed, as one byte stream and its cuts."""

    def __init__(self, corpus):
        self.stream = bytearray()
        self.starts = array.array("Q")
        self.texts = []
        for path in sorted(corpus.glob("*.txt")):
            data = path.read_bytes()
            self.texts.append(data)
            try:
                data.decode("cp932")
            except UnicodeDecodeError:
                continue
            self._add(data)
        if len(self.starts) < 1000:
            sys.exit(f"make_corpus: too few Shift_JIS characters in {corpus}")
        self.starts.append(len(self.stream))
        self.count = len(self.starts) - 1

    def _add(self, data):
        i = 0
        n = len(data)
        while i < n:
            width = 2 if is_lead_byte(data[i]) else 1
            if i + width > n:
                break
            if data[i] not in (0x0D, 0x0A, 0x00):
                self.starts.append(len(self.stream))
                self.stream += data[i:i + width]
            i += width

    def run(self, rng, count):
        """`count` consecutive characters from a random place."""
        first = rng.randrange(self.count - count)
        return bytes(self.stream[self.starts[first]:self.starts[first + count]])


class Writer:
    """Buffers the output and stops before the file would pass its target size."""

    def __init__(self, path, limit):
        self.file = open(path, "wb")
        self.limit = limit
        self.written = 0
        self.pending = []
        self.pending_size = 0
        self.crlf = 0

    def fits(self, size):
        return self.written + self.pending_size + size <= self.limit

    def put(self, data):
        self.crlf += data.count(CRLF)
        self.pending.append(data)
        self.pending_size += len(data)
        if self.pending_size >= 4 * MIB:
            self.flush()

    def flush(self):
        self.file.write(b"".join(self.pending))
        self.written += self.pending_size
        self.pending = []
        self.pending_size = 0

    def close(self):
        self.flush()
        self.file.close()


def tag_line(rng, chars):
    """A line with HTML tags: some begin with "<", some end with ">", some both."""
    text = chars.run(rng, rng.randint(4, 20))
    n = str(rng.randint(1, 999)).encode()
    return rng.choice([
        b"<hr>",
        b"<b>" + text + b"</b>",
        b'<div align="center">',
        b"</div>",
        b'<img src="fig' + n + b'.png" alt="">',
        b'<a href="#note' + n + b'">' + text + b"</a>",
        b"<i>" + text + b"</i>" + chars.run(rng, rng.randint(4, 20)),
        text + b"<br>",
    ])


def text_line(rng, chars, low, high):
    line = chars.run(rng, rng.randint(low, high))
    if rng.random() < 0.5:
        return IDEOGRAPHIC_SPACE + line
    return line


def paragraph(rng, chars, lines, low, high):
    """`lines` lines, each ended by CR LF; about one line in forty is a tag line."""
    out = []
    for _ in range(lines):
        if rng.random() < 0.025:
            out.append(tag_line(rng, chars))
        else:
            out.append(text_line(rng, chars, low, high))
    return CRLF.join(out) + CRLF


def write_realistic(w, rng, chars):
    first = True
    while True:
        p = paragraph(rng, chars, rng.randint(1, 8), 10, 80)
        if not first:
            p = CRLF + p
        if not w.fits(len(p)):
            return
        w.put(p)
        first = False


def write_one_paragraph(w, rng, chars):
    while True:
        line = (tag_line(rng, chars) if rng.random() < 0.025
                else text_line(rng, chars, 10, 20)) + CRLF
        if not w.fits(len(line)):
            break
        w.put(line)


def write_tiny_paragraphs(w, rng, chars):
    while True:
        p = chars.run(rng, rng.randint(1, 4)) + CRLF + CRLF
        if not w.fits(len(p)):
            return
        w.put(p)


def write_crlf_runs(w, rng, chars):
    while True:
        p = paragraph(rng, chars, rng.randint(1, 3), 10, 80) + CRLF * rng.randint(2, 4000)
        if not w.fits(len(p)):
            return
        w.put(p)


def write_real_texts(w, rng, chars):
    del rng
    whole = b"".join(chars.texts)
    while w.fits(len(whole)):
        w.put(whole)


SHAPES = [
    # name, size, writer, seed offset, needs --with-1g. Every shape comes in two sizes at least,
    # so that the cost per MiB can be compared within each shape.
    ("realistic-16m.txt", 16 * MIB, write_realistic, 1, False),
    ("realistic-64m.txt", 64 * MIB, write_realistic, 2, False),
    ("realistic-256m.txt", 256 * MIB, write_realistic, 3, False),
    ("realistic-1g.txt", 1024 * MIB, write_realistic, 4, True),
    ("one-paragraph-16m.txt", 16 * MIB, write_one_paragraph, 10, False),
    ("one-paragraph-64m.txt", 64 * MIB, write_one_paragraph, 5, False),
    ("tiny-paragraphs-16m.txt", 16 * MIB, write_tiny_paragraphs, 11, False),
    ("tiny-paragraphs-64m.txt", 64 * MIB, write_tiny_paragraphs, 6, False),
    ("crlf-runs-16m.txt", 16 * MIB, write_crlf_runs, 12, False),
    ("crlf-runs-64m.txt", 64 * MIB, write_crlf_runs, 7, False),
    ("real-texts-16m.txt", 16 * MIB, write_real_texts, 13, False),
    ("real-texts-64m.txt", 64 * MIB, write_real_texts, 8, False),
    ("check-one-paragraph-1m.txt", 1 * MIB, write_one_paragraph, 9, False),
]


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path, help="folder to write the files into")
    parser.add_argument("--corpus", type=pathlib.Path, default=here / "data",
                        help="folder of real Shift_JIS texts (default: bench/data)")
    parser.add_argument("--seed", type=int, default=20261215)
    parser.add_argument("--with-1g", action="store_true", help="also write the 1 GiB realistic file")
    parser.add_argument("--force", action="store_true", help="rewrite files that already exist")
    args = parser.parse_args()

    chars = Characters(args.corpus)
    args.out.mkdir(parents=True, exist_ok=True)
    for name, size, writer, seed_offset, large in SHAPES:
        path = args.out / name
        if large and not args.with_1g:
            continue
        if path.exists() and not args.force:
            continue
        rng = random.Random(args.seed * 100 + seed_offset)
        w = Writer(path, size)
        writer(w, rng, chars)
        w.close()
        print(f"{name}: {w.written} bytes, {w.crlf} CR LF")


if __name__ == "__main__":
    main()
