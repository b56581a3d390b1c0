#!/usr/bin/env bash
# Times every bench/lua/<name>.lua against bench/python/<name>.py (same algorithm,
# same printed result): the best of three wall-clock runs of the release luarun
# of <build-dir> and of the python3 on PATH (named, with its version, in the header
# line). Prints each ratio (python time / lua time) and
# their geometric mean, the peak resident memory of both sides of the
# allocation-heavy cases, then runs the collector soak (gc_soak.lua) and checks
# its peak resident memory.
# Fails when a Lua benchmark is slower than Python, when the two print different
# results, when a run fails, when either binary-trees case peaks above 1.5 times
# Python's memory, or when the soak peaks at 64 MB or more. The cases with a speed
# aim of their own print it beside their ratio and a note when it is not met.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build=$1
luarun=$build/bin/luarun
if [ ! -x "$luarun" ]; then
  echo "compare.sh: $luarun not found (build the luarun target first)" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")/.." && pwd)

exec python3 - "$luarun" "$here/lua" "$here/python" <<'PY'
import math
import os
import platform
import subprocess
import sys
import textwrap
import time

luarun, lua_dir, python_dir = sys.argv[1:4]
RUNS = 3
SOAK = "gc_soak.lua"
SOAK_LIMIT_KB = 64 * 1024
AIM = 3.0
# Cases whose peak memory is compared, with the most Lua may use (times Python's).
MEMORY_LIMITS = {"binarytrees": 1.5, "binarytrees_game": 1.5}
# Cases with a speed aim of their own (Python's time over Lua's), shown beside their
# ratio like the aim of the mean; a case below its aim is listed after the table.
CASE_AIMS = {"binarytrees_game": 2.0, "fib": 3.0, "methods": 3.0}
# What the profile (callgrind on the release luarun) says about a case that
# stays below its aim.
CASE_NOTES = {
    "fib": "about 185 instructions per call of fib (203 before the one-result call variant, 235 "
           "before the operand-kind variants, 290 before the leaner call), all in the interpreter "
           "loop, run at about four instructions a cycle, so the time follows the count: opening "
           "the call record and clearing the new frame about 50 of them, the return about 23, "
           "fetching and dispatching instructions about 45, the comparison about 22 (decoding its "
           "operands, testing the kind, setting and testing the result against A, the jump), the "
           "arithmetic and reading fib from its upvalue the rest; nothing is allocated or "
           "collected. The aim of 3 is met against the python3 on PATH in a quiet run and missed "
           "against a faster one (/usr/bin/python3 here); the next steps would be comparison "
           "variants for each sense of A and fewer duplicated stores (the stack base and top are "
           "kept both in the thread and in the call record).",
    "methods": "about 1340 instructions per turn of four method calls (1430 before the "
               "operand-kind variants, 1900 before the look-up cache): a method found along the "
               "__index chain is now remembered at its call site, so each call costs the object's "
               "own look-up and a check of the cache; the table look-ups left are 11% of the "
               "instructions, the calls, returns and instruction dispatch most of the rest.",
}


def run(command):
    """Runs a command; answers its wall-clock seconds and its standard output."""
    start = time.perf_counter()
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if completed.returncode != 0:
        raise RuntimeError("%s failed (exit %d):\n%s" % (" ".join(command), completed.returncode,
                                                       completed.stderr.decode(errors="replace")))
    return elapsed, completed.stdout


def best_of(command):
    best, output = None, None
    for _ in range(RUNS):
        elapsed, out = run(command)
        if output is not None and out != output:
            raise RuntimeError("%s printed different results between runs" % " ".join(command))
        output = out
        best = elapsed if best is None else min(best, elapsed)
    return best, output


def measure_soak(script):
    """Runs the soak; answers its wall-clock seconds and its peak resident memory in KB."""
    start = time.perf_counter()
    process = subprocess.Popen([luarun, script], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError("%s failed (exit %d):\n%s" % (script, code, err))
    return elapsed, usage.ru_maxrss


failures = []
rows = []
names = sorted(f[:-4] for f in os.listdir(lua_dir) if f.endswith(".lua") and f != SOAK)
for name in names:
    py = os.path.join(python_dir, name + ".py")
    if not os.path.exists(py):
        failures.append("%s: no bench/python/%s.py to compare with" % (name, name))
        continue
    try:
        lua_time, lua_out = best_of([luarun, os.path.join(lua_dir, name + ".lua")])
        py_time, py_out = best_of([sys.executable, py])
    except RuntimeError as error:
        failures.append("%s: %s" % (name, error))
        continue
    if lua_out != py_out:
        failures.append("%s: results differ: lua %r, python %r" % (name, lua_out.strip(), py_out.strip()))
    ratio = py_time / lua_time
    rows.append((name, lua_time, py_time, ratio))
    if ratio < 1.0:
        failures.append("%s: Lua is slower than Python (ratio %.2f)" % (name, ratio))

print("%-16s %9s %9s %7s  python: %s (Python %s)"
      % ("benchmark", "lua s", "python s", "ratio", sys.executable, platform.python_version()))
below = []
for name, lua_time, py_time, ratio in rows:
    aim = CASE_AIMS.get(name)
    if aim is None:
        print("%-16s %9.3f %9.3f %7.2f" % (name, lua_time, py_time, ratio))
        continue
    met = ratio >= aim
    print("%-16s %9.3f %9.3f %7.2f  (aim: %.1f, %s)"
          % (name, lua_time, py_time, ratio, aim, "met" if met else "not met"))
    if not met:
        below.append(name)
if rows:
    mean = math.exp(sum(math.log(r[3]) for r in rows) / len(rows))
    print("%-16s %9s %9s %7.2f  (aim: %.1f)" % ("geo. mean", "", "", mean, AIM))
for name in below:
    print("NOTE %s below its aim of %.1f in this run" % (name, CASE_AIMS[name]))
    if name in CASE_NOTES:
        print(textwrap.fill(CASE_NOTES[name], 96, initial_indent="     profile: ",
                            subsequent_indent="     "))

def peak_kb(command):
    """Peak resident memory of a command in KB, measured by GNU time: a fresh
    process forked by a small one, so that none of this script's memory counts."""
    completed = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "/dev/stderr", "--"] + command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if completed.returncode != 0:
        raise RuntimeError("%s failed (exit %d)" % (" ".join(command), completed.returncode))
    return int(completed.stderr.decode().strip().splitlines()[-1])


for name, limit in sorted(MEMORY_LIMITS.items()):
    try:
        lua_kb = peak_kb([luarun, os.path.join(lua_dir, name + ".lua")])
        py_kb = peak_kb([sys.executable, os.path.join(python_dir, name + ".py")])
    except (RuntimeError, OSError, ValueError) as error:
        failures.append("%s memory: %s" % (name, error))
        continue
    ratio = lua_kb / py_kb
    print("%-16s peak resident memory: lua %.1f MB, python %.1f MB, ratio %.2f (limit %.1f)"
          % (name, lua_kb / 1024.0, py_kb / 1024.0, ratio, limit))
    if ratio > limit:
        failures.append("%s: peak memory %.2f times Python's" % (name, ratio))

soak = os.path.join(lua_dir, SOAK)
if os.path.exists(soak):
    try:
        soak_time, peak_kb = measure_soak(soak)
        print("%-16s %9.3f s, peak resident memory %.1f MB (limit %d MB)"
              % ("gc_soak", soak_time, peak_kb / 1024.0, SOAK_LIMIT_KB // 1024))
        if peak_kb >= SOAK_LIMIT_KB:
            failures.append("gc_soak: peak resident memory %.1f MB" % (peak_kb / 1024.0))
    except RuntimeError as error:
        failures.append("gc_soak: %s" % error)

for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)
PY
