#!/usr/bin/env python3
"""Lists the functions of the product longer than a limit (80 lines unless given).

A function is a definition whose body opens with a lone "{" at the left margin
and closes with the next lone "}" there; its length counts its signature too.
Member functions defined inside a class are not counted. A function whose reason for its length is said in a
comment holds the word "long:" in the comment line right above its first line.

    tools/long-functions.py [--limit N] [FOLDER...]   (default: the product's folders)
"""
import argparse
import pathlib
import re
import sys

PRODUCT = ["archive", "renderware", "view", "app", "cli"]


def functions(path):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    i = 0
    while i < len(lines):
        if lines[i] == "{":
            first = i - 1  # the signature ends right above, and may span lines
            while first > 0 and lines[first - 1].strip() and not lines[first - 1].rstrip().endswith((";", "}", "{", "*/")) \
                    and not lines[first - 1].lstrip().startswith(("//", "#")):
                first -= 1
            head = lines[first].strip() if first >= 0 else ""
            end = i + 1
            while end < len(lines) and lines[end] not in ("}", "};"):
                end += 1
            if first >= 0 and not re.match(r"(namespace|class|struct|enum|union)\b", head) and lines[end] == "}":
                reason = first > 0 and "long:" in lines[first - 1]
                yield first + 1, end + 1, head, reason
            i = end
        i += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=80)
    parser.add_argument("folders", nargs="*", default=PRODUCT)
    args = parser.parse_args()
    root = pathlib.Path(__file__).resolve().parent.parent
    found = 0
    for folder in args.folders:
        for path in sorted((root / folder).rglob("*.cpp")):
            for first, last, head, reason in functions(path):
                length = last - first + 1
                if length > args.limit:
                    found += 1
                    mark = " (reason given)" if reason else ""
                    print(f"{length:4d} {path.relative_to(root)}:{first} {head[:90]}{mark}")
    return 0 if found == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
