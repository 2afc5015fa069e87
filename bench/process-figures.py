#!/usr/bin/env python3
"""Figures of running process trees from /proc, for bench/live-cost.sh.

  process-figures.py sample FILE LABEL GROUP=PID...   append one sample of each group's process tree
  process-figures.py report FILE [JSON_OUT]            print the table the samples make

A group is a program with every process under it (the widget host and its extension children; Conky).
A sample holds, per process: resident and private memory (smaps_rollup), CPU (utime + stime, all
threads), the CPU of children it has reaped (cutime + cstime) and the context switches of all its
threads (voluntary + involuntary: every time a thread went to sleep and was woken, or was put off).
"""
import json
import os
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def read(path):
    try:
        with open(path) as file:
            return file.read()
    except OSError:
        return None


def stat_fields(pid):
    text = read(f"/proc/{pid}/stat")
    if text is None:
        return None
    # The name is in parentheses and may hold blanks: the fields after it are split.
    return text[text.rindex(")") + 2:].split()


def parents():
    result = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(entry)
            if fields is not None:
                result[int(entry)] = int(fields[1])
    return result


def tree(root, parent_of):
    members = [root]
    for pid in sorted(parent_of):
        ancestor = parent_of.get(pid)
        seen = 0
        while ancestor is not None and ancestor > 1 and seen < 64:
            if ancestor == root:
                members.append(pid)
                break
            ancestor = parent_of.get(ancestor)
            seen += 1
    return members


def memory(pid):
    text = read(f"/proc/{pid}/smaps_rollup")
    values = {}
    for line in (text or "").splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[2] == "kB":
            values[parts[0].rstrip(":")] = int(parts[1])
    return {
        "rss_kib": values.get("Rss", 0),
        "pss_kib": values.get("Pss", 0),
        "private_kib": values.get("Private_Clean", 0) + values.get("Private_Dirty", 0),
        # Clean private pages are library pages no other process maps at the moment: they move to
        # shared when anything else on the machine loads the same library. Dirty ones are the
        # process's own whatever else runs.
        "dirty_kib": values.get("Private_Dirty", 0),
    }


def switches(pid):
    total = 0
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    for thread in threads:
        for line in (read(f"/proc/{pid}/task/{thread}/status") or "").splitlines():
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                total += int(line.split()[1])
    return total


def process(pid):
    fields = stat_fields(pid)
    if fields is None:
        return None
    # The program's name and first argument: a program started again as a helper of itself (the
    # extension, from a descriptor, whose comm is the descriptor's number) shows as such.
    argv = (read(f"/proc/{pid}/cmdline") or "").split("\0")
    comm = " ".join([os.path.basename(argv[0])] + argv[1:2]).strip() or (read(f"/proc/{pid}/comm") or "?").strip()
    figures = {
        "pid": pid,
        "comm": comm,
        "cpu_ms": (int(fields[11]) + int(fields[12])) * 1000 / TICK,
        "reaped_cpu_ms": (int(fields[13]) + int(fields[14])) * 1000 / TICK,
        "switches": switches(pid),
        "threads": int(fields[17]),
    }
    figures.update(memory(pid))
    return figures


def sample(path, label, groups):
    parent_of = parents()
    record = {"label": label, "time": time.monotonic(), "groups": {}}
    for group in groups:
        name, _, pid = group.partition("=")
        members = [process(member) for member in tree(int(pid), parent_of)]
        record["groups"][name] = {"root": int(pid), "processes": [m for m in members if m is not None]}
    with open(path, "a") as file:
        file.write(json.dumps(record) + "\n")


def total_cpu(group):
    # The CPU of the live processes, and of the children the root has reaped: a child that ends
    # between two samples moves from the first sum to the second, its CPU counted once.
    root = next((p for p in group["processes"] if p["pid"] == group["root"]), None)
    reaped = root["reaped_cpu_ms"] if root else 0
    return sum(p["cpu_ms"] for p in group["processes"]) + reaped


def wakeups(before, after):
    # A process that came between the samples counts with all its switches.
    earlier = {p["pid"]: p["switches"] for p in before["processes"]}
    return sum(p["switches"] - earlier.get(p["pid"], 0) for p in after["processes"])


def memory_of(group):
    return {
        "rss_kib": sum(p["rss_kib"] for p in group["processes"]),
        "private_kib": sum(p["private_kib"] for p in group["processes"]),
        "dirty_kib": sum(p["dirty_kib"] for p in group["processes"]),
        "pss_kib": sum(p["pss_kib"] for p in group["processes"]),
        "processes": [
            {k: p[k] for k in ("pid", "comm", "rss_kib", "private_kib", "dirty_kib", "pss_kib", "threads")}
            for p in group["processes"]
        ],
    }


def report(path, json_out):
    samples = [json.loads(line) for line in open(path)]
    by_label = {}
    for record in samples:
        by_label.setdefault(record["label"], []).append(record)
    names = []
    for record in samples:
        for name in record["groups"]:
            if name not in names:
                names.append(name)
    figures = {}
    for name in names:
        def group(label, index=0):
            records = [r for r in by_label.get(label, []) if name in r["groups"]]
            return (records[index]["groups"][name], records[index]["time"]) if len(records) > index else (None, None)

        settled, _ = group("settled")
        idle_start, t0 = group("idle-start")
        idle_end, t1 = group("idle-end")
        entry = {"memory": memory_of(settled) if settled else None}
        if idle_start and idle_end:
            seconds = t1 - t0
            entry["idle_seconds"] = seconds
            entry["idle_wakeups"] = wakeups(idle_start, idle_end)
            entry["idle_cpu_ms"] = total_cpu(idle_end) - total_cpu(idle_start)
        # utime and stime are whole ticks: the CPU of a run of reloads is taken as one difference,
        # over the run, and shared out, so that the rounding of two samples is spread over all.
        before, r0 = group("reloads-start")
        after, r1 = group("reloads-end")
        count = len([r for r in by_label.get("reload", []) if name in r["groups"]])
        if before and after and count:
            entry["reloads"] = count
            entry["reload_cpu_ms"] = (total_cpu(after) - total_cpu(before)) / count
        after_reloads, _ = group("after-reloads")
        if after_reloads:
            entry["memory_after_reloads"] = memory_of(after_reloads)
        figures[name] = entry

    mib = lambda kib: kib / 1024
    print(f"{'live cost':<16}{'resident':>9}{'private':>8}{'dirty':>7}{'PSS':>7}{'idle wakeups':>13}"
          f"{'idle CPU ms':>12}{'CPU/reload ms':>14}   (MiB; each process resident / private / dirty)")
    for name, entry in figures.items():
        memory_figures = entry["memory"] or {"rss_kib": 0, "private_kib": 0, "dirty_kib": 0, "pss_kib": 0,
                                             "processes": []}
        per_reload = f"{entry['reload_cpu_ms']:.1f}" if "reload_cpu_ms" in entry else "-"
        parts = ", ".join(f"{p['comm']} {mib(p['rss_kib']):.1f} / {mib(p['private_kib']):.1f} / {mib(p['dirty_kib']):.1f}"
                          for p in memory_figures["processes"])
        wake = entry.get("idle_wakeups", "-")
        cpu = f"{entry['idle_cpu_ms']:.0f}" if "idle_cpu_ms" in entry else "-"
        print(f"{name:<16}{mib(memory_figures['rss_kib']):>9.1f}{mib(memory_figures['private_kib']):>8.1f}"
              f"{mib(memory_figures['dirty_kib']):>7.1f}{mib(memory_figures['pss_kib']):>7.1f}"
              f"{wake:>13}{cpu:>12}{per_reload:>14}   ({parts})")
    if any("idle_seconds" in e for e in figures.values()):
        seconds = next(e["idle_seconds"] for e in figures.values() if "idle_seconds" in e)
        count = max(e.get("reloads", 0) for e in figures.values())
        print(f"(idle: {seconds:.0f} s after settling; CPU per reload: host and extensions over {count} "
              f"reloads, shared out; wakeups: context switches of every thread)")
    if json_out:
        with open(json_out, "w") as file:
            json.dump(figures, file, indent=1)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "sample":
        sample(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "report":
        report(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
