"""What the end-to-end tests share: the simulated oscilloscope as a child process, readers of the
files that the library writes, and the checks a user would make on them. Standard library only."""

import argparse
import contextlib
import ctypes
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import time

START_BOUND_S = 5.0  # the simulator prints its port at once
STOP_BOUND_S = 3.0
# The library's VISA timeout, and the time from which a call counts as having waited one out: a
# lost device clear or reply costs the whole timeout and still ends in success, so only the time
# shows it. Calls take milliseconds otherwise.
SESSION_TIMEOUT_S = 10.0
STALL_BOUND_S = SESSION_TIMEOUT_S / 2

SIGNAL_HZ = 1000.0  # channel 1: a 1 kHz sine of +-1 V
VI_SUCCESS = 0
VI_SUCCESS_TERM_CHAR = 0x3FFF0005
VI_ERROR_TMO = 0xBFFF0015 - (1 << 32)  # as the int that the exports return

RECORD_OFFSETS = (0, 32, 64, 128, 160, 192, 256, 320, 384, 416, 512, 544, 576, 608, 640, 656)
DATA_OFFSET = 1024


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def stop_on_signals():
    """A test stopped by CTest still runs its clean-up (the finally blocks)."""
    def leave(signum, _frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)


def _die_with_parent():
    # The simulator goes when this process goes, however it ends (PR_SET_PDEATHSIG).
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL, 0, 0, 0)


class Simulator:
    """The simulated oscilloscope on a free loopback port, stopped on leaving the with block."""

    def __init__(self, program, *options):
        self.program = program
        self.options = list(options)
        self.proc = None
        self.port = None

    def __enter__(self):
        self.proc = subprocess.Popen([self.program, "--port", "0", *self.options], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, preexec_fn=_die_with_parent)
        try:
            self.port = self._read_port()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *_exc):
        self.stop()
        return False

    def _read_port(self):
        line = b""
        deadline = time.monotonic() + START_BOUND_S
        fd = self.proc.stdout.fileno()
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise Failure("the simulator did not report its port within %.0f s" % START_BOUND_S)
            chunk = os.read(fd, 64)
            if not chunk:
                raise Failure("the simulator ended before reporting its port: %r" % self.proc.stderr.read())
            line += chunk
        return int(line.split(b"\n", 1)[0])

    @property
    def resource(self):
        return "TCPIP::127.0.0.1::%d::SOCKET" % self.port

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(STOP_BOUND_S)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(STOP_BOUND_S)
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()
        self.proc = None


class TimedLibrary:
    """The library's exports, each call timed: a call that takes STALL_BOUND_S or longer fails the
    test, unless the test has said that it expects that call to time out."""

    def __init__(self, lib):
        self._lib = lib
        self._may_time_out = set()

    def __getattr__(self, name):
        function = getattr(self._lib, name)

        def timed(*args):
            start = time.monotonic()
            result = function(*args)
            took = time.monotonic() - start
            check(took < STALL_BOUND_S or name in self._may_time_out,
                  "%s took %.1f s: it waited out a timeout (status %d)" % (name, took, result))
            return result

        return timed

    @contextlib.contextmanager
    def timeout_expected(self, *names):
        """Within the with block, the calls of these names may wait out the timeout."""
        before = set(self._may_time_out)
        self._may_time_out.update(names)
        try:
            yield
        finally:
            self._may_time_out = before


# --- readers ---

def bin_records(path):
    """The 16 header records of a binary waveform file, each up to and including its line feed."""
    with open(path, "rb") as f:
        head = f.read(DATA_OFFSET)
    records = []
    for at in RECORD_OFFSETS:
        end = head.find(b"\n", at)
        check(end >= 0, "record at %d of %s has no line end" % (at, path))
        records.append(head[at:end + 1])
    return records


def record_values(records):
    """Key to value text; the date-time record has no key and is left out."""
    values = {}
    for i, record in enumerate(records):
        if i == 2:
            continue
        key, _, value = record.rstrip(b"\n").decode().partition(",")
        values[key] = value
    return values


def bin_volts(path):
    with open(path, "rb") as f:
        f.seek(DATA_OFFSET)
        data = f.read()
    check(len(data) % 4 == 0, "%s: data region of %d bytes is not whole floats" % (path, len(data)))
    return list(struct.unpack("<%df" % (len(data) // 4), data))


def text_file(path):
    """Records, column title and rows of a comma-separated waveform file."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    check(lines[-1] == b"", "%s does not end with a line feed" % path)
    lines = lines[:-1]
    check(len(lines) >= 17, "%s has %d lines, fewer than its header" % (path, len(lines)))
    rows = [tuple(float(x) for x in line.split(b",")) for line in lines[17:]]
    return [line + b"\n" for line in lines[:16]], lines[16], rows


# --- checks ---

def close_to(a, b, rel=1e-5, absolute=1e-12):
    return abs(a - b) <= rel * abs(b) + absolute


def check_sine(times, volts, step, skew=0.0, what="waveform"):
    """Each volt value lies within one raw step of the simulator's sine at its time."""
    check(len(times) == len(volts), "%s: %d times for %d values" % (what, len(times), len(volts)))
    check(len(volts) > 0, "%s holds no samples" % what)
    worst = 0.0
    for t, v in zip(times, volts):
        worst = max(worst, abs(v - math.sin(2.0 * math.pi * SIGNAL_HZ * (t - skew))))
    check(worst <= step, "%s: a value lies %.4g V from the signal, more than one step (%.4g V)" % (what, worst, step))
    check(max(volts) - min(volts) > 1.5, "%s does not swing over the sine's range" % what)


def check_header(values, points, timebase, scale, offset, channel=1):
    """The records say what the instrument was set to."""
    check(values["NumPoints"] == str(points), "NumPoints %s, expected %d" % (values["NumPoints"], points))
    check(values["Source"] == "CH%d" % channel, "Source %s" % values["Source"])
    check(close_to(float(values["X_ORG"]), -5.0 * timebase), "X_ORG %s" % values["X_ORG"])
    check(close_to(float(values["X_INC"]), 10.0 * timebase / points), "X_INC %s" % values["X_INC"])
    check(close_to(float(values["Y_INC"]), scale / 25.0), "Y_INC %s" % values["Y_INC"])
    check(close_to(float(values["Vertical Scale"]), scale), "Vertical Scale %s" % values["Vertical Scale"])
    check(close_to(float(values["Vertical Offset"]), offset), "Vertical Offset %s" % values["Vertical Offset"])
    check(values["ProbeType"] == "Volt", "ProbeType %s" % values["ProbeType"])


def check_bin_against_csv(bin_path, csv_path):
    """The .bin holds the same records and, as single floats, the same volts as the .csv."""
    records = bin_records(bin_path)
    csv_records, title, rows = text_file(csv_path)
    check(records == csv_records, "the header records of %s and %s differ" % (bin_path, csv_path))
    check(title == b"Time(s),Volt(V)", "column title %r" % title)
    volts = bin_volts(bin_path)
    check(len(volts) == len(rows), "%d floats in %s, %d rows in %s" % (len(volts), bin_path, len(rows), csv_path))
    for i, (row, v) in enumerate(zip(rows, volts)):
        check(close_to(v, row[1]), "sample %d: %r in %s, %r in %s" % (i, v, bin_path, row[1], csv_path))


def check_converted(bin_path, converted_path):
    """The converter's CSV: the .bin's records, its title line, and each float at its time."""
    records = bin_records(bin_path)
    values = record_values(records)
    out_records, title, rows = text_file(converted_path)
    check(out_records == records, "the converted records differ from those of %s" % bin_path)
    check(title == b"Time(s),Volt(V)", "converted column title %r" % title)
    volts = bin_volts(bin_path)
    check(len(rows) == int(values["NumPoints"]) == len(volts),
          "%d converted rows, NumPoints %s, %d floats" % (len(rows), values["NumPoints"], len(volts)))
    x_org, x_inc = float(values["X_ORG"]), float(values["X_INC"])
    for i, (row, v) in enumerate(zip(rows, volts)):
        check(close_to(row[0], x_org + x_inc * i), "converted row %d has the time %r" % (i, row[0]))
        check(close_to(row[1], v), "converted row %d has %r for the float %r" % (i, row[1], v))


def check_bmp(path, width=800, height=480, bits=24):
    """An uncompressed BMP of the stated size whose header and length agree."""
    with open(path, "rb") as f:
        data = f.read()
    check(len(data) >= 54 and data[:2] == b"BM", "%s is not a BMP" % path)
    file_size, _reserved, pixels_at = struct.unpack_from("<IIi", data, 2)
    info_size, w, h, planes, bpp, compression, image_size = struct.unpack_from("<IiiHHII", data, 14)
    check(file_size == len(data), "%s: header says %d bytes, file has %d" % (path, file_size, len(data)))
    check(info_size >= 40 and planes == 1 and compression == 0, "%s: unexpected info header" % path)
    check((w, abs(h), bpp) == (width, height, bits), "%s is %dx%d at %d bits" % (path, w, abs(h), bpp))
    stride = (w * bpp // 8 + 3) // 4 * 4
    check(pixels_at + stride * abs(h) == len(data), "%s: pixel data does not fill the file" % path)
    check(image_size in (0, stride * abs(h)), "%s: image size %d" % (path, image_size))


def host_arguments(cases):
    """The command line of a Python host test: the library, the simulator, an emptied work folder
    and the name of one of `cases`."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--case", required=True, choices=sorted(cases))
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    return args


def run(main):
    """Runs a test's main with clean-up on signals; prints the failure and exits non-zero."""
    stop_on_signals()
    try:
        main()
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        sys.exit(1)
    print("passed")
