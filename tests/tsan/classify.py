#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports of the thread tests and checks the suppressions against them.

    classify.py [--source DIR] [--supp FILE] [--show KIND] LOG...

A LOG is what a test wrote with TSAN_OPTIONS=log_path=... (or its ctest output); run the tests
with TSAN_OPTIONS=tsan_qt_locks_keep_all=1 and without suppressions to see every report. An
access is made by the code of its innermost frame past the checker's own interceptors (a
memmove or free called by Qt is Qt's access): Qt, glib or the C library (the modules below), or
the program (anything else: the test executables and their libraries). Each report is sorted by
its two accesses:

  library   both accesses are made inside Qt, glib or the C library: what the report filter of
            tsan-qt-locks (qtlocks.cpp) leaves out
  queued    one is the program's, reached from Qt's delivery of a queued call or event (a
            QMetaCallEvent, a slot object, QMetaType::create or destroy of an argument)
  program   any other report with an access in the program's code

With --supp, every race suppression is matched as the checker matches it (a substring, with
'*' as a wildcard and '^'/'$' as anchors, of a function, file or module name in either access
stack or in a thread's creation stack), and the tool fails (exit 1) when a suppression matches
a report that is not a library one: such a suppression could hide a race in the program.
"""

import argparse
import collections
import os
import re
import sys

FRAME = re.compile(r"^\s+#\d+\s+(?P<func>.*?)\s+(?P<file>\S+)\s+\((?P<module>[^+)]+)(\+0x[0-9a-f]+)?\)\s*$")
ACCESS = re.compile(r"^\s*(Previous )?(atomic )?(read|write|Read|Write|Atomic read|Atomic write)\b.*\bat 0x")
THREAD = re.compile(r"^\s*Thread T\d+ .*created by")
LIBRARY = re.compile(r"^(libQt5[A-Za-z]*\.so|libglib-2\.0\.so|libc\.so|ld-linux)")
CHECKER = re.compile(r"^libtsan(-qt-locks)?\.so")  # the interceptors and the wrappers of qtlocks.cpp
QUEUED_MARKS = ("QMetaCallEvent", "QMetaType::create", "QMetaType::destroy", "QMetaType::construct",
                "QSlotObjectBase", "QFunctorSlotObject", "QStaticSlotObject", "QSlotObject<",
                "queued_activate", "QCoreApplication::sendPostedEvents", "QCoreApplicationPrivate::sendPostedEvents")


class Report:
    def __init__(self, kind, origin):
        self.kind = kind          # the checker's heading: "data race", ...
        self.origin = origin      # file it came from
        self.accesses = []        # lists of frames (func, file, module)
        self.threads = []         # creation stacks
        self.locations = []       # lines naming globals

    def frames(self):
        for stack in self.accesses + self.threads:
            yield from stack


def parse(path):
    reports = []
    current = None
    stack = None
    with open(path, errors="replace") as f:
        for line in f:
            if "WARNING: ThreadSanitizer:" in line:
                kind = line.split("WARNING: ThreadSanitizer:", 1)[1].split("(pid=")[0].strip()
                current = Report(kind, path)
                reports.append(current)
                stack = None
                continue
            if current is None:
                continue
            if line.startswith("=================="):
                current = None
                continue
            if ACCESS.match(line) or line.strip().startswith(("Mutex ", "Location is")):
                stack = [] if ACCESS.match(line) else None
                if stack is not None:
                    current.accesses.append(stack)
                if line.strip().startswith("Location is global"):
                    current.locations.append(line.strip())
                continue
            if THREAD.match(line):
                stack = []
                current.threads.append(stack)
                continue
            m = FRAME.match(line)
            if m and stack is not None:
                stack.append((m.group("func"), m.group("file"), m.group("module")))
            elif not line.strip():
                stack = None
    return reports


def in_program(frame, source):
    return os.path.realpath(frame[1].split(":")[0]).startswith(source)


def made_in_program(stack):
    """Whether the access of this stack is the program's: its innermost frame past the checker."""
    for func, file, module in stack:
        if not CHECKER.match(module):
            return not LIBRARY.match(module)
    return True  # no frame to judge by: never taken for a library access


def classify(report, source):
    if not any(made_in_program(stack) for stack in report.accesses):
        return "library"
    for stack in report.accesses:
        if any(mark in fr[0] for fr in stack for mark in QUEUED_MARKS):
            return "queued"
    return "program"


def template_match(templ, text):
    """The checker's suppression match: a substring, '*' any run, '^'/'$' anchors."""
    if not templ or not text:
        return False
    pattern = re.escape(templ.lstrip("^").rstrip("$")).replace(r"\*", ".*")
    if templ.startswith("^"):
        pattern = "^" + pattern
    if templ.endswith("$"):
        pattern += "$"
    return re.search(pattern, text) is not None


def suppressions(path):
    result = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#") and line.startswith("race:"):
                result.append(line[len("race:"):])
    return result


def matches(templ, report):
    for func, file, module in report.frames():
        if template_match(templ, func) or template_match(templ, file) or template_match(templ, module):
            return True
    return any(template_match(templ, loc) for loc in report.locations)


def describe(report, source):
    lines = ["%s (%s)" % (report.kind, os.path.basename(report.origin))]
    for k, stack in enumerate(report.accesses):
        lines.append("  access %d:" % (k + 1))
        for func, file, module in stack[:8]:
            mark = "*" if in_program((func, file, module), source) else " "
            lines.append("   %s %s  %s" % (mark, func, os.path.basename(file)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("--source", default=os.path.realpath(os.path.join(os.path.dirname(__file__), "..", "..")))
    parser.add_argument("--supp")
    parser.add_argument("--show", choices=("library", "queued", "program"), action="append", default=[])
    parser.add_argument("logs", nargs="+")
    args = parser.parse_args()
    source = os.path.realpath(args.source) + os.sep

    reports = [r for path in args.logs for r in parse(path)]
    counts = collections.Counter()
    for r in reports:
        test = os.path.basename(r.origin).split(".")[0]
        counts[(test, classify(r, source))] += 1
    tests = sorted({t for t, _ in counts})
    print("%-22s %8s %8s %8s" % ("test", "library", "queued", "program"))
    for t in tests:
        print("%-22s %8d %8d %8d" % (t, counts[(t, "library")], counts[(t, "queued")], counts[(t, "program")]))
    print("%-22s %8d %8d %8d" % ("all", sum(v for (t, k), v in counts.items() if k == "library"),
                                 sum(v for (t, k), v in counts.items() if k == "queued"),
                                 sum(v for (t, k), v in counts.items() if k == "program")))
    for r in reports:
        if classify(r, source) in args.show:
            print()
            print(describe(r, source))

    failed = False
    if args.supp:
        for templ in suppressions(args.supp):
            hit = [r for r in reports if matches(templ, r)]
            unsafe = [r for r in hit if classify(r, source) != "library"]
            print("suppression %-40s matches %4d reports, %d with a side in the program" % (templ, len(hit), len(unsafe)))
            for r in unsafe[:3]:
                print(describe(r, source))
            failed = failed or bool(unsafe)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
