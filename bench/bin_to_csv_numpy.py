"""Converts a .bin waveform file to comma-separated text with numpy, for the conversion benchmark.

Usage: bin_to_csv_numpy.py SOURCE TARGET
Writes the same record lines, column title line and rows as the library: records read at their
offsets up to the first line end (CR becomes LF), keys found anywhere in a line with the value
read after "<key>,", rows = the point count, or its pairs in peak and envelope acquisition.
"""
import re
import sys

import numpy

OFFS = [0, 32, 64, 128, 160, 192, 256, 320, 384, 416, 512, 544, 576, 608, 640, 656]
NUMBER = re.compile(rb"\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")
INTEGER = re.compile(rb"\s*([+-]?\d+)")


def value(line, key):
    start = len(key) + 1
    return line[start:start + 20].split(b"\0")[0]


def main(source, target):
    with open(source, "rb") as f:
        head = f.read(1024)
    lines = []
    acq, xorg, xinc, points = b"", 0.0, 0.0, 0
    for off in OFFS:
        chunk = head[off:off + 99]
        ends = [i for i in (chunk.find(b"\r"), chunk.find(b"\n")) if i >= 0]
        line = chunk[:min(ends) + 1] if ends else chunk
        text = line.split(b"\0")[0]
        if text.endswith(b"\r"):
            line = line[:len(text) - 1] + b"\n" + line[len(text):]
            text = text[:-1] + b"\n"
        if b"Acquire Mode" in text:
            acq = value(line, b"Acquire Mode")
        if b"X_ORG" in text:
            m = NUMBER.match(value(line, b"X_ORG"))
            xorg = float(m.group(1)) if m else 0.0
        if b"X_INC" in text:
            m = NUMBER.match(value(line, b"X_INC"))
            xinc = float(m.group(1)) if m else 0.0
        if b"NumPoints" in text:
            m = INTEGER.match(value(line, b"NumPoints"))
            points = int(m.group(1)) if m else 0
        lines.append(line)
    paired = acq in (b"Peak\n", b"Enve\n")
    points = max(points, 0)
    samples = numpy.fromfile(source, dtype="<f4", offset=1024, count=-1).astype(numpy.float64)
    with open(target, "wb") as out:
        out.write(b"".join(lines))
        if paired:
            out.write(b"Time(s),Volt_L(V),Volt_H(V)\n")
            rows = min(points, samples.size // 2)
            pairs = samples[:2 * rows].reshape(rows, 2)
            times = numpy.arange(rows, dtype=numpy.float64) * 2.0 * xinc + xorg
            numpy.savetxt(out, numpy.column_stack([times, pairs]), fmt="%g", delimiter=",")
        else:
            out.write(b"Time(s),Volt(V)\n")
            rows = min(points, samples.size)
            times = numpy.arange(rows, dtype=numpy.float64) * xinc + xorg
            numpy.savetxt(out, numpy.column_stack([times, samples[:rows]]), fmt="%g", delimiter=",")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
