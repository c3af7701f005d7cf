#!/usr/bin/env python3
"""The layering of a source tree: reads every C++ file's #include lines and names each include its
folder may not use, as  file:line: #include "x": rule.  The rules come from a layers table (data,
see tests/layers/layers.txt for ORVEX's); this script knows none of the tree's folders.

    check_layers.py --rules TABLE ROOT

A project header is written from the source root ("model/ComplexPort.h"); its folder is the
longest folder of the table its path starts with ("platform/launcher/Launcher.h" is in
platform/launcher when the table has that folder). A name with no folder ("ui_X.h", "X.moc") is a
file generated beside the source and must match one of the table's  local:  patterns. An include in
angle brackets is checked the same way when it names a file under ROOT in a folder of the table.

Table lines (a # starts a comment):
    level N: FOLDER...          the stack, bottom up: a folder may include its own folder and the
                                folders of lower levels; folders of one level not each other
    beside FOLDER: FOLDER...    a folder beside the stack: it may include itself and exactly these;
                                no folder of the stack may include it
    private HEADER: FOLDER...   HEADER may be included only from these folders
    allow-temporarily FILE: HEADER
                                FILE's include of HEADER is not reported (an allowance that no
                                longer matches a forbidden include is itself reported)
    unchecked: FOLDER...        folders not checked; no checked folder may include them
    local: PATTERN...           the bare names (fnmatch patterns) a file may include

A source file in no folder of the table is reported too: a new folder must be placed. Folders that
hold a CMakeCache.txt (build trees) and hidden folders are skipped.

Exit status: 0 clean, 1 findings, 2 an unreadable table or bad arguments."""

import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
ENTRY = re.compile(r"^(level\s+(-?\d+)|beside\s+(\S+)|private\s+(\S+)|allow-temporarily\s+(\S+)|unchecked|local)\s*:\s*(.*)$")


class TableError(Exception):
    pass


class Table:
    def __init__(self, path):
        self.path = path
        self.level = {}        # folder -> level number
        self.beside = {}       # folder -> the folders it may include
        self.private = {}      # header -> (the folders that may include it, table line)
        self.allowed = {}      # (file, header) -> table line
        self.unchecked = set()
        self.local = []
        self.where = {}        # folder -> table line that places it
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError as e:
            raise TableError(f"{path}: {e.strerror}")
        refs = []
        for number, raw in enumerate(lines, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            m = ENTRY.match(line)
            if not m:
                raise TableError(f"{path}:{number}: not a table line: {raw.strip()}")
            words = m.group(6).split()
            if m.group(2) is not None:
                for folder in words:
                    self.level[self._place(folder, number)] = int(m.group(2))
            elif m.group(3) is not None:
                self.beside[self._place(m.group(3), number)] = [w.strip("/") for w in words]
                refs += [(w, number) for w in words]
            elif m.group(4) is not None:
                self.private[m.group(4)] = ([w.strip("/") for w in words], number)
                refs += [(w, number) for w in words]
            elif m.group(5) is not None:
                if len(words) != 1:
                    raise TableError(f"{path}:{number}: allow-temporarily FILE: HEADER names one header")
                self.allowed[(m.group(5), words[0].strip('"<>'))] = number
            elif m.group(1) == "unchecked":
                for folder in words:
                    self.unchecked.add(self._place(folder, number))
            else:
                self.local += words
        for folder, number in refs:
            if folder.strip("/") not in self.where:
                raise TableError(f"{path}:{number}: {folder} is placed nowhere in the table")
        for header, (_, number) in self.private.items():
            if self.folder_of(header) is None:
                raise TableError(f"{path}:{number}: {header} lies in no folder of the table")

    def _place(self, folder, number):
        folder = folder.strip("/")
        if folder in self.where:
            raise TableError(f"{self.path}:{number}: {folder} is already placed on line {self.where[folder]}")
        self.where[folder] = number
        return folder

    def folder_of(self, path):
        """The longest folder of the table that path lies in, or None."""
        parts = path.split("/")
        for n in range(len(parts) - 1, 0, -1):
            folder = "/".join(parts[:n])
            if folder in self.where:
                return folder
        return None

    def unplaced_folder(self, path):
        """The folder to name for a file in no folder of the table: its first folder that neither
        is nor holds a folder of the table ("./" for a file at the root)."""
        parts = path.split("/")[:-1]
        for n in range(1, len(parts) + 1):
            folder = "/".join(parts[:n])
            if not any(f == folder or f.startswith(folder + "/") for f in self.where):
                return folder + "/"
        return "/".join(parts) + "/" if parts else "./"

    def describe(self, folder):
        if folder in self.level:
            return f"{folder} (level {self.level[folder]})"
        if folder in self.beside:
            return f"{folder} (beside the stack)"
        return f"{folder} (unchecked)"

    def rule_broken(self, source, header):
        """Why a file of folder source may not include header, or None when it may."""
        if "/" not in header:
            if any(fnmatch.fnmatchcase(header, p) for p in self.local):
                return None
            return (f"a name without a folder may only be a file generated beside the source "
                    f"({', '.join(self.local)}); a project header is written from the source root")
        target = self.folder_of(header)
        if target is None:
            return f"{header.split('/')[0]} is no folder of the layers table"
        if target != source:
            if target in self.unchecked:
                return f"{target} is not a layer (unchecked): no checked folder may include it"
            if source in self.beside:
                if target not in self.beside[source]:
                    return (f"{self.describe(source)} may include only "
                            f"{', '.join(self.beside[source])} and itself")
            elif target in self.beside:
                return f"{target} is beside the stack: no folder of the stack may include it"
            elif self.level[target] == self.level[source]:
                return (f"{source} and {target} are both on level {self.level[source]}: "
                        f"folders of one level may not include each other")
            elif self.level[target] > self.level[source]:
                return (f"{self.describe(source)} may not include {self.describe(target)}: "
                        f"a folder includes only its own folder and lower levels")
        if header in self.private and source not in self.private[header][0]:
            return f"{header} is private to {', '.join(self.private[header][0])}"
        return None


def source_files(root, table):
    """(relative path, folder or None) of every C++ file under root outside unchecked folders."""
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root).replace(os.sep, "/")
        rel_top = "" if rel_top == "." else rel_top + "/"
        keep = []
        for d in sorted(dirs):
            rel = rel_top + d
            if d.startswith(".") or rel in table.unchecked \
                    or os.path.exists(os.path.join(top, d, "CMakeCache.txt")):
                continue
            keep.append(d)
        dirs[:] = keep
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                rel = rel_top + name
                yield rel, table.folder_of(rel)


def check(root, table):
    findings, unplaced, used = [], {}, set()
    files = includes = 0
    for rel, folder in source_files(root, table):
        if folder is None:
            unplaced.setdefault(table.unplaced_folder(rel), []).append(rel)
            continue
        files += 1
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "include" not in text:
            continue
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1)
            if header is None:
                header = m.group(2)
                if "/" not in header or table.folder_of(header) is None \
                        or not os.path.isfile(os.path.join(root, header)):
                    continue  # a system or library header
            includes += 1
            why = table.rule_broken(folder, header)
            if why is None:
                continue
            if (rel, header) in table.allowed:
                used.add((rel, header))
                continue
            shown = f'"{header}"' if m.group(1) is not None else f"<{header}>"
            findings.append(f"{rel}:{number}: #include {shown}: {why}")
    for place, members in sorted(unplaced.items()):
        findings.append(f"{members[0]}: {place} is no folder of the layers table ({len(members)} "
                        f"source file{'s' if len(members) > 1 else ''} there): place it on a level, "
                        f"beside the stack or among the unchecked folders")
    for key, number in sorted(table.allowed.items(), key=lambda kv: kv[1]):
        if key not in used:
            findings.append(f"{table.path}:{number}: allow-temporarily {key[0]}: \"{key[1]}\" no longer "
                            f"matches a forbidden include: remove the allowance")
    return findings, files, includes, len(used)


def main(argv):
    args = argv[1:]
    if len(args) != 3 or args[0] != "--rules":
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    table_path, root = args[1], args[2]
    try:
        table = Table(table_path)
    except TableError as e:
        print(f"layers table: {e}", file=sys.stderr)
        return 2
    if not os.path.isdir(root):
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    findings, files, includes, allowed = check(root, table)
    for line in findings:
        print(line)
    note = f", {allowed} temporarily allowed" if allowed else ""
    if findings:
        print(f"layers: {len(findings)} finding{'s' if len(findings) > 1 else ''} in {files} files "
              f"({table_path}{note})")
        return 1
    print(f"layers: {files} files, {includes} includes, all allowed by {table_path}{note}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
