"""What the layer check and the map check both read: the layers' folders, their source
files, and the way a check ends (its failures, one a line, then a closing line)."""
import os
import sys

LAYERS = ["text", "db", "encode", "schema", "http", "shell"]


def source_files(root, folders, kinds):
    """(folder, path, path from root) of every file below the folders whose name ends in
    one of kinds, in a stable order; npm's folders are passed over."""
    for top in folders:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            if "node_modules" in folder.split(os.sep):
                continue
            for name in sorted(files):
                if name.endswith(kinds):
                    path = os.path.join(folder, name)
                    yield top, path, os.path.relpath(path, root)


def finish(failures, failed, passed):
    """Prints each failure and exits 1 with failed on standard error; else prints passed."""
    for failure in failures:
        print(failure)
    if failures:
        print(failed, file=sys.stderr)
        sys.exit(1)
    print(passed)
