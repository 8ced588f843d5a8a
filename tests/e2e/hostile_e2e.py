"""The block transfers against an instrument that pauses or lies, over the real TCP path: the
stand-in VISA library ends a read when the line goes quiet, so a pause in the middle of a block
makes reads return early, which must not end the block.

- paused: every capture of a simulator that pauses inside its blocks gives exactly the data of an
  unpaused simulator, in normal, peak and envelope acquisition: into memory (BYTE, WORD), to .bin,
  .wfm, .csv and .txt, the screen to file.
- split-digits: the same, with the length digits of each block header sent one at a time.
- paused-image: the screen image, with both.
- lying-header: a header that announces more bytes than come gives a negative result within one
  timeout, and the next query works.
- signed-length: a header whose length digits hold a sign is refused at once, with no file.

Usage: hostile_e2e.py --library libVarnelo.so --sim varnelo-scope-sim --work DIR --case CASE
The stand-in VISA library must be on LD_LIBRARY_PATH."""

import os
import time
from ctypes import byref, c_char, c_int, c_ubyte, c_ushort

import ctypes_host_e2e as host_e2e
import e2e_support as e2e

CHANNEL = host_e2e.CHANNEL
DEPTH = 1000  # points of the waveform block; the screen waveform always has 1000
# Odd, so that pauses fall between the two bytes of a word and of a (low, high) pair.
PAUSE_EVERY = 333
IMAGE_PAUSE_EVERY = 65537
LIE_BY = 24
MODES = {"normal": 0, "peak": 2, "envelope": 4}
MEMORY_ROOM = 4 * DEPTH  # elements; room for either waveform in any mode


class Capturer:
    """One host on one simulator: every transfer, each giving (status, bytes) for comparison."""

    def __init__(self, lib, sim, work, name):
        self.lib = lib
        self.host = host_e2e.Host(lib, sim.resource)
        self.work = os.path.join(work, name)
        os.makedirs(self.work, exist_ok=True)

    def set_up(self, mode):
        self.host.set("AcquireMdepth", float(DEPTH))
        self.host.set("AcquisitionMode", MODES[mode])

    def memory(self, name, element):
        data = (element * MEMORY_ROOM)()
        count = c_int(-7)
        status = getattr(self.lib, name)(self.host.vi, CHANNEL, data, byref(count))
        return status, count.value, bytes(data)

    def file(self, name, filename, head):
        path = os.path.join(self.work, filename)
        if name == "GetWaveformImage":
            status = self.lib.GetWaveformImage(self.host.vi, path.encode())
        else:
            status = getattr(self.lib, name)(self.host.vi, path.encode(), CHANNEL, b"SimScope 4000", byref(head))
        if not os.path.exists(path):
            return status, None
        with open(path, "rb") as f:
            return status, f.read()


def transfers():
    """Every capture that the pauses are tried on: a label and a call on a Capturer."""
    memory = [("GetWaveFormData", c_ubyte), ("SaveScreenWaveformByte", c_char), ("SaveScreenWaveformWord", c_ushort)]
    files = [("GetWaveformDataToFile", ext) for ext in ("bin", "wfm", "csv", "txt")]
    files += [("GetScreenWaveformDataToFile", ext) for ext in ("bin", "csv", "txt")]
    calls = [(name, lambda c, _head, name=name, element=element: c.memory(name, element)) for name, element in memory]
    calls += [("%s to .%s" % (name, ext), lambda c, head, name=name, ext=ext: c.file(name, "%s.%s" % (name, ext), head))
              for name, ext in files]
    return calls


def compare(plain, paused, label):
    e2e.check(plain[0] >= 0, "%s against the plain simulator returned %d" % (label, plain[0]))
    e2e.check(paused[0] >= 0, "%s with pauses returned %#x" % (label, paused[0] & 0xFFFFFFFF))
    e2e.check(plain[1:] == paused[1:], "%s with pauses differs from the unpaused transfer" % label)


def compare_captures(lib, sim_program, work, faults):
    with e2e.Simulator(sim_program) as plain_sim, e2e.Simulator(sim_program, *faults) as paused_sim:
        plain = Capturer(lib, plain_sim, work, "plain")
        paused = Capturer(lib, paused_sim, work, "paused")
        for mode in MODES:
            plain.set_up(mode)
            paused.set_up(mode)
            head = plain.host.head()  # one record for both, so the files can be compared whole
            e2e.check(head.AcqType == {"normal": b"Norm", "peak": b"Peak", "envelope": b"Enve"}[mode],
                      "acquisition %r in %s mode" % (head.AcqType, mode))
            for label, capture in transfers():
                compare(capture(plain, head), capture(paused, head), "%s in %s acquisition" % (label, mode))
            paused.host.still_answers("the paused captures in %s acquisition" % mode)
        # A peak capture into memory holds two bytes a point: the pauses did cut pairs.
        plain.set_up("peak")
        status, count, _data = plain.memory("GetWaveFormData", c_ubyte)
        e2e.check(status >= 0 and count == 2 * DEPTH, "a peak block of %d bytes" % count)


def case_paused(lib, sim_program, work):
    compare_captures(lib, sim_program, work, ["--pause-every", str(PAUSE_EVERY)])


def case_split_digits(lib, sim_program, work):
    compare_captures(lib, sim_program, work, ["--split-digits"])


def case_paused_image(lib, sim_program, work):
    faults = ["--pause-every", str(IMAGE_PAUSE_EVERY), "--split-digits"]
    with e2e.Simulator(sim_program) as plain_sim, e2e.Simulator(sim_program, *faults) as paused_sim:
        plain = Capturer(lib, plain_sim, work, "plain")
        paused = Capturer(lib, paused_sim, work, "paused")
        results = [c.file("GetWaveformImage", "screen.bmp", None) for c in (plain, paused)]
        compare(results[0], results[1], "GetWaveformImage")
        e2e.check(len(results[1][1]) > 10 * IMAGE_PAUSE_EVERY, "the image spans several pauses")
        e2e.check_bmp(os.path.join(paused.work, "screen.bmp"))


def timed_failure(lib, call, name, may_wait):
    """Runs one transfer that must fail; returns its result after checking how long it took."""
    start = time.monotonic()
    if may_wait:
        with lib.timeout_expected(name):
            result = call()
    else:
        result = call()
    took = time.monotonic() - start
    # One timeout, and not one per missing byte or word: well below two.
    e2e.check(took < 1.5 * e2e.SESSION_TIMEOUT_S, "%s took %.1f s: more than one timeout" % (name, took))
    return result


def failing_transfers(capturer, head):
    """Every transfer with its expected refusal, as (name, call, check of the result)."""
    negative = (lambda r: r < 0, "negative")
    minus_one = (lambda r: r == -1, "-1")
    return [
        ("GetWaveFormData", lambda: capturer.memory("GetWaveFormData", c_ubyte)[0], minus_one),
        ("SaveScreenWaveformByte", lambda: capturer.memory("SaveScreenWaveformByte", c_char)[0], minus_one),
        ("SaveScreenWaveformWord", lambda: capturer.memory("SaveScreenWaveformWord", c_ushort)[0], minus_one),
        ("GetWaveformDataToFile", lambda: capturer.lib.GetWaveformDataToFile(
            capturer.host.vi, os.path.join(capturer.work, "w.bin").encode(), CHANNEL, b"m", byref(head)), negative),
        ("GetScreenWaveformDataToFile", lambda: capturer.lib.GetScreenWaveformDataToFile(
            capturer.host.vi, os.path.join(capturer.work, "s.csv").encode(), CHANNEL, b"m", byref(head)), negative),
        ("GetWaveformImage", lambda: capturer.lib.GetWaveformImage(
            capturer.host.vi, os.path.join(capturer.work, "i.bmp").encode()), negative),
    ]


def case_lying_header(lib, sim_program, work):
    with e2e.Simulator(sim_program, "--lie-length", str(LIE_BY)) as sim:
        capturer = Capturer(lib, sim, work, "lying")
        capturer.set_up("normal")
        head = capturer.host.head()
        for name, call, (ok, what) in failing_transfers(capturer, head):
            result = timed_failure(lib, call, name, may_wait=True)
            e2e.check(ok(result), "%s returned %d for a header that lies, not %s" % (name, result, what))
            capturer.host.still_answers("%s with a header that lies" % name)
        # The files keep what came, under the count the header announced; the line feed that ends
        # the short block lies within that count, so it counts as a sample too.
        values = e2e.record_values(e2e.bin_records(os.path.join(capturer.work, "w.bin")))
        e2e.check(values["NumPoints"] == str(DEPTH + LIE_BY), "NumPoints %s" % values["NumPoints"])
        kept = len(e2e.bin_volts(os.path.join(capturer.work, "w.bin")))
        e2e.check(kept == DEPTH + 1, "w.bin keeps %d samples" % kept)


def case_signed_length(lib, sim_program, work):
    with e2e.Simulator(sim_program, "--signed-length") as sim:
        capturer = Capturer(lib, sim, work, "signed")
        capturer.set_up("normal")
        head = capturer.host.head()
        for name, call, _expected in failing_transfers(capturer, head):
            result = timed_failure(lib, call, name, may_wait=False)
            e2e.check(result == -1, "%s returned %d for a signed length" % (name, result))
            capturer.host.still_answers("%s with a signed length" % name)
        made = os.listdir(capturer.work)
        e2e.check(made == [], "files were made for a malformed header: %s" % made)


CASES = {
    "paused": case_paused,
    "split-digits": case_split_digits,
    "paused-image": case_paused_image,
    "lying-header": case_lying_header,
    "signed-length": case_signed_length,
}


def main():
    args = e2e.host_arguments(CASES)
    CASES[args.case](host_e2e.load(args.library), args.sim, args.work)


if __name__ == "__main__":
    e2e.run(main)
