"""A Python host that loads the shared library through ctypes and drives the simulated oscilloscope:
the exported interface as another language sees it, the main road to the files, and the faults of
the instrument (a block that stalls, a malformed block header).

Usage: ctypes_host_e2e.py --library libVarnelo.so --sim varnelo-scope-sim --work DIR --case CASE
The stand-in VISA library must be on LD_LIBRARY_PATH."""

import ctypes
import os
import time
from ctypes import POINTER, byref, c_char, c_char_p, c_double, c_int, c_ubyte, c_ulong, c_ushort

import e2e_support as e2e

REPLY = 1024
CHANNEL = 1
STALL_AFTER = 5000  # of the 10000 points of the default memory depth: inside the fifth 1024-byte read


class DataHead(ctypes.Structure):
    _fields_ = [
        ("AcqType", c_char * 50),
        ("TimeBase", c_char * 50),
        ("SkewVal", c_double),
        ("TimeOrg", c_double),
        ("TimeIncre", c_double),
        ("Vorigin", c_double),
        ("VoltIncre", c_double),
        ("ProbeRation", c_int),
        ("VerScale", c_char * 50),
        ("OffsSet", c_char * 50),
        ("SheetDate", c_char * 128),
        ("SheetTime", c_char * 128),
        ("PointNumber", c_int),
    ]


H = c_ulong  # ViSession is declared unsigned long
TEXT_OUT = POINTER(c_char)
PROTOTYPES = {
    "Open": [c_char_p, POINTER(c_ulong)],
    "Close": [POINTER(c_ulong)],
    "IDN": [H, TEXT_OUT],
    "ChannelState": [H, c_int, c_int],
    "VerticalSensitivity": [H, c_int, c_double],
    "ChannelOffset": [H, c_int, c_double],
    "HorizontalTimebase": [H, c_double],
    "SetTriggerType": [H, c_int],
    "TriggerSource": [H, c_int],
    "SetTriggerEdgeLevel": [H, c_double],
    "RunOsc": [H],
    "QueryAcquisitionMode": [H, TEXT_OUT],
    "GetTimeBase": [H, TEXT_OUT],
    "GetVerScale": [H, c_int, TEXT_OUT],
    "GetChannelOffset": [H, c_int, TEXT_OUT],
    "GetChannelSkew": [H, c_int, POINTER(c_double)],
    "GetWaveformTorigin": [H, c_int, POINTER(c_double)],
    "GetWaveformTimeIncre": [H, c_int, POINTER(c_double)],
    "GetWaveformVorigin": [H, c_int, POINTER(c_double)],
    "GetWaveformVoltIncre": [H, c_int, POINTER(c_double)],
    "GetProbeRatio": [H, c_int, POINTER(c_ulong)],
    "AcquireMdepth": [H, c_double],
    "AcquisitionMode": [H, c_int],
    "GetWaveFormData": [H, c_int, POINTER(c_ubyte), POINTER(c_int)],
    "SaveScreenWaveformByte": [H, c_int, POINTER(c_char), POINTER(c_int)],
    "SaveScreenWaveformWord": [H, c_int, POINTER(c_ushort), POINTER(c_int)],
    "GetWaveformDataToFile": [H, c_char_p, c_int, c_char_p, POINTER(DataHead)],
    "GetScreenWaveformDataToFile": [H, c_char_p, c_int, c_char_p, POINTER(DataHead)],
    "GetWaveformImage": [H, c_char_p],
    "BinSwitchToCsvFun": [c_char_p, c_char_p],
    "GetDataHead": [c_char_p, POINTER(DataHead)],
}


def load(path):
    lib = ctypes.CDLL(path)
    for name, argtypes in PROTOTYPES.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = c_int
    return e2e.TimedLibrary(lib)


class Host:
    def __init__(self, lib, resource):
        self.lib = lib
        self.vi = c_ulong(0)
        e2e.check(lib.Open(resource.encode(), byref(self.vi)) == e2e.VI_SUCCESS and self.vi.value != 0, "Open failed")

    def close(self):
        e2e.check(self.lib.Close(byref(self.vi)) == 0, "Close failed")

    def text(self, name, *args):
        reply = ctypes.create_string_buffer(REPLY)
        status = getattr(self.lib, name)(self.vi, *args, reply)
        e2e.check(status == e2e.VI_SUCCESS_TERM_CHAR, "%s returned %#x" % (name, status & 0xFFFFFFFF))
        return reply.value

    def number(self, name, kind=c_double):
        value = kind(0)
        status = getattr(self.lib, name)(self.vi, CHANNEL, byref(value))
        e2e.check(status == e2e.VI_SUCCESS_TERM_CHAR, "%s returned %#x" % (name, status & 0xFFFFFFFF))
        return value.value

    def set(self, name, *args):
        status = getattr(self.lib, name)(self.vi, *args)
        e2e.check(status >= 0, "%s returned %d" % (name, status))

    def still_answers(self, after):
        """The session works for the next query after a fault."""
        identity = self.text("IDN")
        e2e.check(identity.startswith(b"Varnelo,SimScope"), "IDN after %s gave %r" % (after, identity))

    def set_up(self, scale, offset, timebase):
        self.set("ChannelState", CHANNEL, 1)
        self.set("VerticalSensitivity", CHANNEL, scale)
        self.set("ChannelOffset", CHANNEL, offset)
        self.set("HorizontalTimebase", timebase)
        self.set("SetTriggerType", 0)
        self.set("TriggerSource", CHANNEL)
        self.set("SetTriggerEdgeLevel", 0.0)
        self.set("RunOsc")

    def head(self):
        head = DataHead()  # zero-filled, as the text queries leave no terminator
        head.AcqType = self.text("QueryAcquisitionMode")[:49]
        head.TimeBase = self.text("GetTimeBase")[:49]
        head.SkewVal = self.number("GetChannelSkew")
        head.TimeOrg = self.number("GetWaveformTorigin")
        head.TimeIncre = self.number("GetWaveformTimeIncre")
        head.Vorigin = self.number("GetWaveformVorigin")
        head.VoltIncre = self.number("GetWaveformVoltIncre")
        head.ProbeRation = self.number("GetProbeRatio", c_ulong)
        head.VerScale = self.text("GetVerScale", CHANNEL)[:49]
        head.OffsSet = self.text("GetChannelOffset", CHANNEL)[:49]
        now = time.localtime()
        head.SheetDate = time.strftime("%Y-%m-%d", now).encode()
        head.SheetTime = time.strftime("%H:%M:%S", now).encode()
        return head

    def to_file(self, path, head):
        return self.lib.GetWaveformDataToFile(self.vi, path.encode(), CHANNEL, b"SimScope 4000", byref(head))

    def to_memory(self, size):
        data = (c_ubyte * size)()
        count = c_int(-7)  # must stay as it is when the block does not complete
        status = self.lib.GetWaveFormData(self.vi, CHANNEL, data, byref(count))
        return status, bytes(data), count.value


def volt_of(head, raw):
    """The library's conversion, in the same double arithmetic and order."""
    return head.VoltIncre * raw + head.Vorigin + float(head.OffsSet.decode())


def signed(byte):
    return byte - 256 if byte > 127 else byte


def check_raw_follows_sine(head, data, what):
    times = [head.TimeOrg + head.TimeIncre * i for i in range(len(data))]
    e2e.check_sine(times, [volt_of(head, signed(b)) for b in data], head.VoltIncre, what=what)


def case_normal(lib, sim, work):
    """The whole road with other settings than the C example's: an offset and a faster time base."""
    scale, offset, timebase = 0.25, 0.1, 5e-4
    e2e.check(ctypes.sizeof(DataHead) == 512 and DataHead.PointNumber.offset == 504, "DataHead layout")
    host = Host(lib, sim.resource)
    host.set_up(scale, offset, timebase)
    head = host.head()
    e2e.check(head.AcqType == b"Norm", "acquisition %r" % head.AcqType)
    e2e.check(e2e.close_to(head.VoltIncre, scale / 25.0), "VoltIncre %r" % head.VoltIncre)

    paths = {ext: os.path.join(work, "wave." + ext) for ext in ("bin", "csv")}
    for path in paths.values():
        status = host.to_file(path, head)
        e2e.check(status >= 0, "GetWaveformDataToFile %s returned %d" % (path, status))
    records, _title, rows = e2e.text_file(paths["csv"])
    values = e2e.record_values(records)
    points = int(values["NumPoints"])
    e2e.check_header(values, points, timebase, scale, offset)
    e2e.check_sine([r[0] for r in rows], [r[1] for r in rows], head.VoltIncre, what="wave.csv")
    e2e.check_bin_against_csv(paths["bin"], paths["csv"])

    # The raw block in memory converts to exactly the floats of the .bin file.
    status, data, count = host.to_memory(points)
    e2e.check(status >= 0 and count == points, "GetWaveFormData returned %d with %d bytes" % (status, count))
    floats = e2e.bin_volts(paths["bin"])
    packed = [ctypes.c_float(volt_of(head, signed(b))).value for b in data]
    e2e.check(packed == floats, "the .bin floats differ from the converted raw block")

    converted = os.path.join(work, "wave_from_bin.csv")
    e2e.check(lib.BinSwitchToCsvFun(paths["bin"].encode(), converted.encode()) == 0, "BinSwitchToCsvFun failed")
    e2e.check_converted(paths["bin"], converted)

    back = DataHead()
    e2e.check(lib.GetDataHead(paths["bin"].encode(), byref(back)) == 0, "GetDataHead did not return 0")
    expected = {
        "AcqType": head.AcqType + b"\n",
        "TimeBase": head.TimeBase + b"\n",
        "VerScale": head.VerScale + b"\n",
        "PointNumber": points,
    }
    for name, value in expected.items():
        e2e.check(getattr(back, name) == value, "GetDataHead %s %r, expected %r" % (name, getattr(back, name), value))
    e2e.check(e2e.close_to(back.TimeOrg, head.TimeOrg) and e2e.close_to(back.TimeIncre, head.TimeIncre),
              "GetDataHead times %r %r" % (back.TimeOrg, back.TimeIncre))
    e2e.check(back.SkewVal == 0.0 and back.SheetDate == b"", "GetDataHead wrote a field it does not fill")

    image = os.path.join(work, "screen.bmp")
    e2e.check(lib.GetWaveformImage(host.vi, image.encode()) >= 0, "GetWaveformImage failed")
    e2e.check_bmp(image)
    host.close()
    e2e.check(host.vi.value == 0, "Close left the handle %d" % host.vi.value)


def case_stall_file(lib, sim, work):
    """The block stops in mid-transfer: the file keeps what arrived, the status is the timeout."""
    host = Host(lib, sim.resource)
    head = host.head()
    for ext in ("bin", "csv"):
        path = os.path.join(work, "stall." + ext)
        with lib.timeout_expected("GetWaveformDataToFile"):
            status = host.to_file(path, head)
        e2e.check(status == e2e.VI_ERROR_TMO, "GetWaveformDataToFile %s returned %#x" % (ext, status & 0xFFFFFFFF))
        host.still_answers("a stalled capture to ." + ext)
        if ext == "bin":
            e2e.check(os.path.getsize(path) == e2e.DATA_OFFSET + 4 * STALL_AFTER,
                      "stall.bin holds %d bytes" % os.path.getsize(path))
            volts = e2e.bin_volts(path)
            times = [head.TimeOrg + head.TimeIncre * i for i in range(len(volts))]
        else:
            _records, _title, rows = e2e.text_file(path)
            times, volts = [r[0] for r in rows], [r[1] for r in rows]
        e2e.check(len(volts) == STALL_AFTER, "stall.%s keeps %d samples" % (ext, len(volts)))
        e2e.check_sine(times, volts, head.VoltIncre, what="stall." + ext)
    host.close()


def case_stall_memory(lib, sim, work):
    """The transfer into memory gives -1, keeps the bytes that arrived and leaves the count alone."""
    host = Host(lib, sim.resource)
    head = host.head()
    points = 10000
    with lib.timeout_expected("GetWaveFormData"):
        status, data, count = host.to_memory(points)
    e2e.check(status == -1, "GetWaveFormData returned %d" % status)
    e2e.check(count == -7, "GetWaveFormData wrote the count %d" % count)
    e2e.check(data[STALL_AFTER:] == bytes(points - STALL_AFTER), "bytes beyond those that arrived were written")
    check_raw_follows_sine(head, data[:STALL_AFTER], "the bytes that arrived")
    host.still_answers("a stalled transfer into memory")
    host.close()


def case_bad_header(lib, sim, work):
    """A malformed block header: -1, no file, no output, and the session still answers."""
    host = Host(lib, sim.resource)
    head = host.head()
    path = os.path.join(work, "bad.bin")
    e2e.check(host.to_file(path, head) == -1, "GetWaveformDataToFile did not refuse the header")
    e2e.check(not os.path.exists(path), "a file was created for a malformed block")
    host.still_answers("a malformed header in a capture to file")
    status, data, count = host.to_memory(1000)
    e2e.check(status == -1 and count == -7 and data == bytes(1000), "GetWaveFormData took a malformed block")
    host.still_answers("a malformed header in a transfer into memory")
    image = os.path.join(work, "bad.bmp")
    e2e.check(lib.GetWaveformImage(host.vi, image.encode()) == -1 and not os.path.exists(image),
              "GetWaveformImage took a malformed block")
    host.still_answers("a malformed header in an image transfer")
    host.close()


CASES = {
    "normal": (case_normal, []),
    "stall-file": (case_stall_file, ["--stall-after", str(STALL_AFTER)]),
    "stall-memory": (case_stall_memory, ["--stall-after", str(STALL_AFTER)]),
    "bad-header": (case_bad_header, ["--bad-header"]),
}


def main():
    args = e2e.host_arguments(CASES)
    lib = load(args.library)
    case, options = CASES[args.case]
    with e2e.Simulator(args.sim, *options) as sim:
        case(lib, sim, args.work)


if __name__ == "__main__":
    e2e.run(main)
