"""The C host example against the simulated oscilloscope: it must finish every step, and the files
it leaves must hold what the simulator sent."""

import argparse
import os
import re
import shutil
import subprocess
import time

import e2e_support as e2e

EXAMPLE_BOUND_S = 120
# What the example sets up on channel 1.
TIMEBASE, SCALE, OFFSET, POINTS = 1e-3, 0.5, 0.0, 10000


def printed_head(output):
    """The six values that the example prints after GetDataHead."""
    after = output.split("GetDataHead", 1)[1]
    values = {}
    for name in ("AcqType", "TimeBase", "TimeOrg", "TimeIncre", "PointNumber", "VerScale"):
        match = re.search(r"^  %s +(.*)$" % name, after, re.M)
        e2e.check(match is not None, "the example did not print %s after GetDataHead" % name)
        values[name] = match.group(1).strip()
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--visa-dir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = dict(os.environ, LD_LIBRARY_PATH=args.visa_dir)
    with e2e.Simulator(args.sim) as sim:
        start = time.monotonic()
        try:
            run = subprocess.run([args.example, sim.resource, args.work], env=env, capture_output=True, text=True,
                                 timeout=EXAMPLE_BOUND_S)
        except subprocess.TimeoutExpired:
            raise e2e.Failure("the example did not finish within %d s" % EXAMPLE_BOUND_S)
        took = time.monotonic() - start
    print(run.stdout)
    e2e.check(run.returncode == 0, "the example exited with %d: %s" % (run.returncode, run.stderr))
    e2e.check("FAILED" not in run.stdout, "the example reported a failed step")
    # It takes well under a second. A lost device clear or reply costs a whole VISA timeout and
    # still lets every step report success: only the time shows it.
    e2e.check(took < e2e.SESSION_TIMEOUT_S,
              "the example took %.1f s, as long as a %.0f s VISA timeout: a step waited one out"
              % (took, e2e.SESSION_TIMEOUT_S))

    files = {name: os.path.join(args.work, name) for name in ("wave.bin", "wave.csv", "wave_from_bin.csv", "screen.bmp")}
    for path in files.values():
        e2e.check(os.path.isfile(path), "the example left no %s" % path)

    records, _title, rows = e2e.text_file(files["wave.csv"])
    values = e2e.record_values(records)
    e2e.check_header(values, POINTS, TIMEBASE, SCALE, OFFSET)
    e2e.check(values["Model"] == "SimScope 4000", "Model %s" % values["Model"])
    e2e.check(len(rows) == POINTS, "%d rows in wave.csv" % len(rows))
    e2e.check_sine([r[0] for r in rows], [r[1] for r in rows], SCALE / 25.0, what="wave.csv")
    e2e.check_bin_against_csv(files["wave.bin"], files["wave.csv"])
    e2e.check_converted(files["wave.bin"], files["wave_from_bin.csv"])
    e2e.check_bmp(files["screen.bmp"])

    head = printed_head(run.stdout)
    e2e.check(head["AcqType"] == values["Acquire Mode"], "GetDataHead AcqType %s" % head["AcqType"])
    e2e.check(head["TimeBase"] == values["Horizontal Scale"], "GetDataHead TimeBase %s" % head["TimeBase"])
    e2e.check(head["VerScale"] == values["Vertical Scale"], "GetDataHead VerScale %s" % head["VerScale"])
    e2e.check(e2e.close_to(float(head["TimeOrg"]), float(values["X_ORG"])), "GetDataHead TimeOrg %s" % head["TimeOrg"])
    e2e.check(e2e.close_to(float(head["TimeIncre"]), float(values["X_INC"])),
              "GetDataHead TimeIncre %s" % head["TimeIncre"])
    e2e.check(head["PointNumber"] == str(POINTS), "GetDataHead PointNumber %s" % head["PointNumber"])


if __name__ == "__main__":
    e2e.run(main)
