"""The C and the Python snippet of README.md's "Drive the simulator from your own program", taken from
the README itself and run as a user runs them: saved under the name the README gives, with the
command lines printed below each, in a folder laid out as the repository's root with the build in
build/. The C one is built with AddressSanitizer and UndefinedBehaviorSanitizer. The simulator
keeps its settings between clients, so each snippet runs once in every acquisition mode, which is
set before each run: what a snippet prints, its exit status, its stderr and its time are checked.
The case "installed" runs the C snippet with the command lines of the README's Build section that
install under a prefix in $HOME (a scratch folder here) and link the host with a run path to it,
which must be where the host takes the library from.

Usage: readme_snippets_e2e.py --source REPO --build BUILD --library libVarnelo.so --sim SIM
       --cc CC --work DIR --snippet c|python|installed
The stand-in VISA library must be on LD_LIBRARY_PATH (for setting the mode through the library)."""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

import ctypes_host_e2e as host_e2e
import e2e_support as e2e

SECTION = "## Drive the simulator from your own program"
BUILD_SECTION = "## Build"
# The line that opens the Build section's commands for an install under a prefix of one's own.
INSTALL_LINE = 'cmake --install build --prefix "$HOME/'
RESOURCE = "TCPIP::127.0.0.1::5025::SOCKET"
DEPTH = 10000  # the simulator's memory depth, which neither snippet changes
# Mode index, the reply of QueryAcquisitionMode, and bytes a point in a BYTE block.
MODES = {"normal": (0, b"Norm", 1), "peak": (2, b"Peak", 2), "envelope": (4, b"Enve", 2)}
# A warning is a fault of the snippet too: a format that does not fit its argument runs cleanly here.
CC_FLAGS = "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -Wall -Wextra -Werror"
RUN_BOUND_S = 60  # a hung snippet ends the test instead of its CTest timeout
SKIP = 77


def c_lines(identity, samples):
    return [identity, "%d raw samples" % samples]


def python_lines(identity, _samples):
    return [identity, re.compile(r"memory depth %d(\.0)?" % DEPTH)]  # a float prints as 10000.0


# By the language of the fence: the file's extension and what a run prints.
SNIPPETS = {"c": (".c", c_lines), "python": (".py", python_lines)}
# A case: the snippet it runs, and whether with the install commands of the Build section.
CASES = {"c": ("c", False), "python": ("python", False), "installed": ("c", True)}


def section(readme, title):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start = text.find("\n" + title + "\n")
    e2e.check(start >= 0, "%s has no section %r" % (readme, title))
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)].split("\n")


def snippet(lines, language):
    """The one fenced block of `language`, the file name that the prose before it says to save it
    as, and the indented command lines after it."""
    opens = [i for i, line in enumerate(lines) if line == "```" + language]
    e2e.check(len(opens) == 1, "%d ```%s blocks in the README's section" % (len(opens), language))
    first = opens[0]
    close = lines.index("```", first + 1)
    previous = max([i for i, line in enumerate(lines[:first]) if line == "```"] + [0])
    names = re.findall(r"save it as `([^`]+)`", " ".join(lines[previous:first]))
    e2e.check(len(names) == 1, "the text before the %s snippet names %r to save it as" % (language, names))
    commands = indented(lines[close + 1:])
    e2e.check(commands, "no command lines after the %s snippet" % language)
    return "\n".join(lines[first + 1:close]) + "\n", names[0], commands


def indented(lines):
    """The command lines of the first indented block of `lines`, which may start with blank lines."""
    commands = []
    for line in lines:
        if line.startswith("    "):
            commands.append(line[4:])
        elif line.strip() or commands:
            break
    return commands


def install_commands(lines):
    """The indented block of the Build section that installs under a prefix in $HOME."""
    starts = [i for i, line in enumerate(lines) if line.startswith("    " + INSTALL_LINE)]
    e2e.check(len(starts) == 1, "%d command lines in the Build section start with %r" % (len(starts), INSTALL_LINE))
    return indented(lines[starts[0]:])


def lay_out(root, source, build):
    """The repository's root as the commands expect it: include/ and build/, as links to the real
    ones, so that the commands find what the build made where the README says it lies."""
    os.makedirs(root)
    os.symlink(os.path.join(source, "include"), os.path.join(root, "include"))
    os.symlink(build, os.path.join(root, "build"))


def as_run_here(command, cc):
    """A README command line with the build's C compiler and the sanitizers for `cc`, and this
    test's interpreter for `python3`."""
    if command.startswith("cc "):
        return "%s %s %s" % (shlex.quote(cc), CC_FLAGS, command[3:])
    return re.sub(r"(^|\s)python3(?=\s)", lambda m: m.group(1) + shlex.quote(sys.executable), command)


def shell(command, root, env):
    start = time.monotonic()
    try:
        done = subprocess.run(["/bin/sh", "-c", command], cwd=root, env=env, capture_output=True, text=True,
                              timeout=RUN_BOUND_S)
    except subprocess.TimeoutExpired:
        raise e2e.Failure("%r did not finish within %d s" % (command, RUN_BOUND_S))
    return done, time.monotonic() - start


def sanitizers_available(cc, root, env):
    """Whether the compiler can build and link with the sanitizers at all (clang's runtime is a
    package of its own), so that a missing runtime is not taken for a snippet that does not build."""
    probe = os.path.join(root, "probe.c")
    with open(probe, "w") as f:
        f.write("int main(void) { return 0; }\n")
    done, _took = shell("%s %s probe.c -o probe" % (shlex.quote(cc), CC_FLAGS), root, env)
    return done.returncode == 0, done.stderr


def set_mode(lib, sim, mode):
    """Sets the acquisition mode through the library, checks that it took, and gives the identity."""
    index, reply, _per_point = MODES[mode]
    host = host_e2e.Host(lib, sim.resource)
    try:
        host.set("AcquisitionMode", index)
        taken = host.text("QueryAcquisitionMode")
        e2e.check(taken == reply, "AcquisitionMode %d: the simulator reports %r" % (index, taken))
        return host.text("IDN").decode()
    finally:
        host.close()


def check_run(done, took, expected, command):
    e2e.check(done.returncode == 0, "%r exited with %d; stdout %r, stderr:\n%s"
              % (command, done.returncode, done.stdout, done.stderr))
    e2e.check(done.stderr == "", "%r wrote to stderr:\n%s" % (command, done.stderr))
    printed = done.stdout.split("\n")
    e2e.check(printed[-1] == "", "%r left its last line unended: %r" % (command, done.stdout))
    printed = printed[:-1]
    e2e.check(len(printed) == len(expected), "%r printed %r, expected %d lines" % (command, done.stdout, len(expected)))
    for got, want in zip(printed, expected):
        fits = want.fullmatch(got) if isinstance(want, re.Pattern) else got == want
        e2e.check(fits, "%r printed %r where %r was due" % (command, got, getattr(want, "pattern", want)))
    # It takes milliseconds; a lost reply costs a whole VISA timeout and can still end in success.
    e2e.check(took < e2e.STALL_BOUND_S, "%r took %.1f s: a call waited out a timeout" % (command, took))


def loaded_from(host, root, env):
    """Where the loader takes libVarnelo.so.1 from for `host`, as it lists it without running it."""
    done = subprocess.run([os.path.join(root, host)], cwd=root, env=dict(env, LD_TRACE_LOADED_OBJECTS="1"),
                          capture_output=True, text=True, timeout=RUN_BOUND_S)
    e2e.check(done.returncode == 0, "the loader cannot list the libraries of %s:\n%s" % (host, done.stderr))
    found = re.search(r"^\s*libVarnelo\.so\.1 => (.*?)(?: \(0x[0-9a-f]+\))?$", done.stdout, re.M)
    e2e.check(found, "%s does not link libVarnelo.so.1:\n%s" % (host, done.stdout))
    e2e.check(found.group(1) != "not found", "the loader does not find libVarnelo.so.1 for %s:\n%s"
              % (host, done.stdout))
    return found.group(1)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--build", "--library", "--sim", "--cc", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--snippet", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)

    readme = os.path.join(args.source, "README.md")
    language, installed = CASES[args.snippet]
    extension, lines_of = SNIPPETS[language]
    code, name, commands = snippet(section(readme, SECTION), language)
    if installed:
        commands = install_commands(section(readme, BUILD_SECTION))
    e2e.check(name.endswith(extension), "the %s snippet is to be saved as %r" % (language, name))
    e2e.check(any(name in command for command in commands),
              "the commands for the %s snippet do not use %r: %r" % (language, name, commands))
    e2e.check(code.count(RESOURCE) == 1, "the %s snippet does not open %s once" % (language, RESOURCE))

    root = os.path.join(args.work, "checkout")
    lay_out(root, args.source, args.build)
    # Only what the command lines say finds the libraries; $HOME is a folder of this test's.
    env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    env.update(ASAN_OPTIONS="detect_leaks=1", UBSAN_OPTIONS="print_stacktrace=1",
               HOME=os.path.join(args.work, "home"))
    os.makedirs(env["HOME"])
    # The C snippet's build line is the one that gets the sanitizers: a build by any other name
    # would run without them.
    e2e.check(language != "c" or sum(c.startswith("cc ") for c in commands) == 1,
              "the commands for the C snippet do not build it with cc once: %r" % commands)
    commands = [as_run_here(command, args.cc) for command in commands]
    *build, run_line = commands

    if language == "c":
        usable, why = sanitizers_available(args.cc, root, env)
        if not usable:
            if os.environ.get("CI"):
                raise e2e.Failure("%s cannot build with the sanitizers, which in CI must run:\n%s" % (args.cc, why))
            print("skipped: %s cannot build with the sanitizers:\n%s" % (args.cc, why))
            sys.exit(SKIP)

    lib = host_e2e.load(args.library)
    failures = []
    with e2e.Simulator(args.sim) as sim:
        with open(os.path.join(root, name), "w") as f:
            f.write(code.replace(RESOURCE, sim.resource))
        for command in build:
            done, _took = shell(command, root, env)
            e2e.check(done.returncode == 0 and done.stderr == "",
                      "%r exited with %d:\n%s" % (command, done.returncode, done.stderr))
        if installed:
            # By its run path, from the install: not from the build, nor from the loader's folders.
            host = os.path.splitext(name)[0]
            where = loaded_from(host, root, env)
            home = os.path.realpath(env["HOME"]) + os.sep
            e2e.check(os.path.realpath(where).startswith(home),
                      "%s takes libVarnelo.so.1 from %s, not from the install under %s" % (host, where, home))
        for mode, (_index, _reply, per_point) in MODES.items():
            identity = set_mode(lib, sim, mode)
            done, took = shell(run_line, root, env)
            try:
                check_run(done, took, lines_of(identity, DEPTH * per_point), run_line)
            except e2e.Failure as failure:
                failures.append("in %s acquisition: %s" % (mode, failure))
            else:
                print("%s acquisition: %r in %.2f s" % (mode, done.stdout, took))
    e2e.check(not failures, "the README's %s snippet (%s):\n%s" % (language, args.snippet, "\n".join(failures)))


if __name__ == "__main__":
    e2e.run(main)
