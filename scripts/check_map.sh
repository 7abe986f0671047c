#!/usr/bin/env bash
# Fails when docs/architecture.md and the code disagree on the server's mutexes or the
# places that start its threads. In the code (the layers' folders): every mutex declared
# (a member, a global, a function's static), by its file and name; every start_thread call,
# by its file and the kind its first argument names. In the page: the code spans of its
# "Mutexes" section written as `FILE: Class::name` (the name after the last "::" counts)
# and of its "Threads" section written as `FILE: "kind"`. Each side must name all of the
# other's. A thread made any other way (std::thread, std::jthread, std::async,
# pthread_create) fails too: it would have no name and no place in the table. A source
# file over 10 KB (10,240 bytes; the console's scripts too) must be a table the page's
# "Files over 10 KB" section names as `FILE`, and each file named there must be one. No
# function declared or defined in the layers, the tests or bench takes more than six
# parameters: a request's stages pass the request's Exchange instead of its loose values.
#   scripts/check_map.sh [ROOT]   (default: this repository)
set -euo pipefail
root=$(realpath "${1:-$(dirname "$0")/..}")
exec python3 - "$root" "$(dirname "$0")" <<'EOF'
import os, re, sys

root = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from source_tree import LAYERS, finish, source_files
HELPERS = {"db/named_thread.cpp", "db/named_thread.hpp"}
MUTEX = re.compile(r"^\s*(?:(?:mutable|static|inline)\s+)*std::(?:recursive_|shared_|timed_|recursive_timed_)?mutex\s+(\w+)\s*[;{]")
START = re.compile(r"\bstart_thread\s*\(([^,]*),")
RAW_THREAD = re.compile(r"std::j?thread\s*[({]|std::j?thread\s+\w+\s*[({]|\bstd::async\s*\(|\bpthread_create\s*\(")


def strip_comments(line):
    return re.sub(r"//.*", "", line)


code_mutexes, code_threads, failures = set(), set(), []
for _, file, relative in source_files(root, LAYERS, (".cpp", ".hpp", ".h")):
    for number, line in enumerate(open(file, encoding="utf-8", errors="replace"), 1):
        line = strip_comments(line)
        found = MUTEX.match(line)
        if found:
            code_mutexes.add((relative, found.group(1)))
        if relative in HELPERS:
            continue
        for argument in START.findall(line):
            kind = re.search(r'"([^"]*)"', argument)
            if kind:
                code_threads.add((relative, kind.group(1)))
            else:
                failures.append(f"{relative}:{number}: a thread whose kind is no literal: {line.strip()}")
        if RAW_THREAD.search(line):
            failures.append(f"{relative}:{number}: a thread not started by start_thread: {line.strip()}")

page = open(os.path.join(root, "docs/architecture.md"), encoding="utf-8").read()


def section(title):
    found = re.search(r"^## " + title + r"\n(.*?)(?=^## |\Z)", page, re.S | re.M)
    return found.group(1) if found else ""


SPAN = re.compile(r"`([a-z_/]+\.(?:cpp|hpp|h)): ([^`]+)`")
page_mutexes = {(file, re.findall(r"\w+", name)[-1]) for file, name in SPAN.findall(section("Mutexes"))}
page_threads = set()
for file, name in SPAN.findall(section("Threads")):
    kind = re.fullmatch(r'"([^"]*)"', name.strip())
    if kind:
        page_threads.add((file, kind.group(1)))

for file, name in sorted(code_mutexes - page_mutexes):
    failures.append(f"a mutex the page does not name: {file}: {name}")
for file, name in sorted(page_mutexes - code_mutexes):
    failures.append(f"a mutex the page names and the code does not have: {file}: {name}")
for file, kind in sorted(code_threads - page_threads):
    failures.append(f'a thread the page does not name: {file}: "{kind}"')
for file, kind in sorted(page_threads - code_threads):
    failures.append(f'a thread the page names and the code does not start: {file}: "{kind}"')

LIMIT = 10 * 1024
big_files = set()
for _, file, relative in source_files(root, LAYERS, (".cpp", ".hpp", ".h", ".js")):
    if os.path.getsize(file) > LIMIT:
        big_files.add(relative)
page_tables = set(re.findall(r"`([a-z_/]+\.(?:cpp|hpp|h|js))`", section("Files over 10 KB")))
for file in sorted(big_files - page_tables):
    failures.append(f"a file over 10 KB that the page names as no table: {file} (split it)")
for file in sorted(page_tables - big_files):
    failures.append(f"a table the page names that is no file over 10 KB: {file}")

# Every parenthesised list after a name (a function, a constructor, "operator()", or a
# lambda's "]"), with comments and literals gone, split at its top-level commas (a "<"
# opens a bracket only after a name, "->" closes none). It is a list of parameters when
# each piece, before a default's "=", is a type and a name ("const Route& route",
# "std::map<int, std::vector<int>> m"): a call's arguments ("a", "x + 1", "f(y)") are not.
MAX_PARAMETERS = 6
NOT_NAMES = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "static_assert",
             "noexcept", "requires", "co_await", "co_return", "co_yield", "throw", "new", "delete", "and", "or", "not"}
OPENING = re.compile(r"(?:(operator\s*\(\s*\))|((?:\w+::)*~?\w+)|(\]))\s*\(")
LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
PARAMETER = re.compile(r"^(?:[\w:]+(?:\s*<.*>)?\s*?)+?(?:[\s&*]+(?:\.\.\.\s*)?\w+(?:\s*\[\w*\])?|\s*[&*]+)$", re.S)
BUILT_IN = re.compile(r"^(?:(?:const|unsigned|signed|short|long|int|char|bool|float|double|std::size_t|size_t)\s*)+$")


def pieces(text, start):
    """The top-level pieces of the list opening at start, or None when it does not close."""
    stack, piece, found = ["("], [], []
    for at in range(start, len(text)):
        c = text[at]
        before = text[at - 1] if at > 0 else " "
        if c in "([{" or (c == "<" and (before.isalnum() or before == "_")):
            stack.append(c)
        elif c in ")]}" or (c == ">" and before != "-" and stack[-1] == "<"):
            while c != ">" and stack and stack[-1] == "<":
                stack.pop()  # a "<" that was a comparison
            stack.pop()
            if not stack:
                found.append("".join(piece).strip())
                return found if any(found) else []
        elif c == "," and len(stack) == 1:
            found.append("".join(piece).strip())
            piece = []
            continue
        piece.append(c)
    return None


def declared(piece):
    piece = piece.split("=", 1)[0].strip()
    return PARAMETER.match(piece) is not None or BUILT_IN.match(piece) is not None


for _, file, relative in source_files(root, LAYERS + ["tests", "bench"], (".cpp", ".hpp", ".h")):
    source = open(file, encoding="utf-8", errors="replace").read()
    text = LITERAL.sub(lambda m: "\n" * m.group(0).count("\n"), source)
    for match in OPENING.finditer(text):
        named = match.group(2) or match.group(1) or "a lambda"
        if named.split("::")[-1] in NOT_NAMES:
            continue
        found = pieces(text, match.end())
        if not found or len(found) <= MAX_PARAMETERS or not all(declared(piece) for piece in found):
            continue
        line = text.count("\n", 0, match.start()) + 1
        failures.append(f"{relative}:{line}: {named} takes {len(found)} parameters (at most {MAX_PARAMETERS})")

finish(failures, f"docs/architecture.md and the code disagree in {len(failures)} place(s)",
       f"the map names all {len(code_mutexes)} mutexes and {len(code_threads)} thread kinds")
EOF
