#!/usr/bin/env bash
# Fails when a layer reaches up. The layers, from the top:
#   shell -> http -> (encode, schema) -> db -> text
# A folder may use itself and any folder below it; encode and schema stand side by side
# and use neither each other. tests/ and bench/ may use every layer. Three ways up are
# looked for:
#   - an include of a file of a layer above: every include of every file in the layers
#     (any extension) is resolved as the compiler resolves it, a quoted name first beside
#     its file, then on the include path (the repository root), an angled name on the
#     include path; spaces after "#" or before it, "../" in the name and header files of
#     any kind are all seen; what resolves outside the repository is not ours to check;
#   - an upper layer's namespace declared in a lower one (vantor::http in db/);
#   - a library of a layer linked to one above it in a CMakeLists.txt (vantor_layer's
#     own list, or target_link_libraries).
# Inside http/, whose concepts are folders, the same holds between the folders, from the
# bottom: message; devices, connection, writes; routes; coding, record; api; front. A
# folder of one rank uses neither of its rank's others; a folder without a rank fails, and
# so does a file of http/ outside its folders (it would stand beside every rank).
#   scripts/check_layers.sh [ROOT]   (default: this repository)
set -euo pipefail
root=$(realpath "${1:-$(dirname "$0")/..}")
exec python3 - "$root" "$(dirname "$0")" <<'EOF'
import os, re, sys

root = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from source_tree import finish, source_files
RANK = {"text": 0, "db": 1, "encode": 2, "schema": 2, "http": 3, "shell": 4}
LIBRARY = {"vantor_text": "text", "vantor_db": "db", "vantor_encode": "encode", "vantor_schema": "schema",
           "vantor_http": "http", "vantor_shell": "shell"}
HTTP_RANK = {"message": 0, "devices": 1, "connection": 1, "writes": 1, "routes": 2, "coding": 3, "record": 3,
             "api": 4, "front": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
NAMESPACE = re.compile(r'\bnamespace\s+vantor::([a-z_]+)')


def layer_of(path):
    return os.path.relpath(path, root).split(os.sep)[0]


def concept_of(path):
    parts = os.path.relpath(path, root).split(os.sep)
    return parts[1] if len(parts) > 2 and parts[0] == "http" else None


def goes_up_in_http(file, resolved):
    own, used = concept_of(file), concept_of(resolved)
    if own is None or used is None or own == used:
        return False
    return own not in HTTP_RANK or used not in HTTP_RANK or HTTP_RANK[used] >= HTTP_RANK[own]


def goes_up(own, used):
    return used in RANK and used != own and RANK[used] >= RANK[own]


def resolve(file, form, name):
    candidates = [os.path.join(os.path.dirname(file), name)] if form == '"' else []
    candidates.append(os.path.join(root, name))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.exists(candidate):
            return candidate
    return None


failures = []
for layer, file, relative in source_files(root, list(RANK), ""):  # every file, of any kind
    try:
        lines = open(file, encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        continue
    for number, line in enumerate(lines, 1):
        include = INCLUDE.match(line)
        if include:
            resolved = resolve(file, include.group(1), include.group(2))
            if resolved and resolved.startswith(root + os.sep) and goes_up(layer, layer_of(resolved)):
                failures.append(f"wrong-way include: {relative}:{number}: {line}")
            elif resolved and resolved.startswith(root + os.sep) and goes_up_in_http(file, resolved):
                failures.append(f"wrong-way include between folders: {relative}:{number}: {line}")
        for declared in NAMESPACE.findall(line):
            if goes_up(layer, declared):
                failures.append(f"upper namespace: {relative}:{number}: {line.strip()}")

for entry in sorted(os.listdir(os.path.join(root, "http"))):
    if not os.path.isdir(os.path.join(root, "http", entry)):
        failures.append(f"a file outside the folders: http/{entry}")
    elif entry not in HTTP_RANK:
        failures.append(f"a folder without a rank: http/{entry}")

# Which library each vantor_layer call makes, then every library a layer's library links to.
for folder, _, files in os.walk(root):
    if "CMakeLists.txt" not in files or "node_modules" in folder or f"{os.sep}build" in folder:
        continue
    file = os.path.join(folder, "CMakeLists.txt")
    text = re.sub(r"#[^\n]*", "", open(file, encoding="utf-8").read())
    relative = os.path.relpath(file, root)
    for call in re.finditer(r"\b(vantor_layer|target_link_libraries)\s*\(([^)]*)\)", text):
        words = call.group(2).split()
        if not words or words[0] not in LIBRARY:
            continue
        own = LIBRARY[words[0]]
        for word in words[1:]:
            if word in LIBRARY and goes_up(own, LIBRARY[word]):
                number = text.count("\n", 0, call.start()) + 1
                failures.append(f"upward link: {relative}:{number}: {words[0]} -> {word}")

finish(failures, f"{len(failures)} way(s) up the layers", "layers: every include, namespace and link goes down")
EOF
