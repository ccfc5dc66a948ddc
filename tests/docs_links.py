#!/usr/bin/env python3
"""The documents' links and paths, checked against the tree.

In README.md and docs/*.md:
  - every relative Markdown link or image, [text](path) or [text](path#anchor)
    or [text](#anchor), names a file or folder that exists, and an anchor names
    a heading of that Markdown file (GitHub's slugs: lower case, punctuation
    dropped, blanks to hyphens, -1, -2 ... for repeats);
  - every backticked repository path (`platform/sdl/platform_sdl.cpp`,
    `tools/serve-web.sh/`), one whose first folder is a folder of the
    repository, exists; a `*` in it must match something. Paths under build*/
    are outputs and not checked, nor is anything inside fenced code blocks.
Run as `python3 docs_links.py SOURCE_DIR [FILE.md ...]`; exits 1 with one line
per fault.
"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
PATHLIKE = re.compile(r"[A-Za-z0-9_.*-]+(?:/[A-Za-z0-9_.*-]+)+/?")


def prose_lines(text):
    """(line number, line) outside fenced code blocks."""
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.lstrip()
        marker = re.match(r"(```+|~~~+)", stripped)
        if marker:
            if fence is None:
                fence = marker.group(1)[0] * 3
            elif stripped.startswith(fence):
                fence = None
            continue
        if fence is None:
            yield number, line


def slug(heading):
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link's text
    text = re.sub(r"<[^>]+>", "", text).strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " _-")
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        seen, result = {}, set()
        with open(path, encoding="utf-8") as f:
            for _, line in prose_lines(f.read()):
                m = re.match(r" {0,3}#{1,6}\s+(.*?)\s*#*\s*$", line)
                if not m:
                    continue
                base = slug(m.group(1))
                n = seen.get(base, 0)
                seen[base] = n + 1
                result.add(base if n == 0 else f"{base}-{n}")
        cache[path] = result
    return cache[path]


def check(source, doc):
    faults = []
    rel = os.path.relpath(doc, source)
    top = {e for e in os.listdir(source)
           if os.path.isdir(os.path.join(source, e)) and not e.startswith((".", "build"))}
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    for number, line in prose_lines(text):
        where = f"{rel}:{number}"
        spans = [m.group(2).strip() for m in CODE_SPAN.finditer(line)]
        for m in LINK.finditer(CODE_SPAN.sub("", line)):
            target = m.group(1)
            if not target or re.match(r"[a-z][a-z0-9+.-]*:", target):
                continue  # http:, https:, mailto:
            path, _, anchor = target.partition("#")
            file = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
            if not os.path.exists(file):
                faults.append(f"{where}: link to {target}: no {os.path.relpath(file, source)}")
            elif anchor:
                if not file.endswith(".md") or os.path.isdir(file):
                    faults.append(f"{where}: link to {target}: an anchor into a file that isn't Markdown")
                elif anchor not in anchors(file):
                    faults.append(f"{where}: link to {target}: no heading #{anchor} in "
                                  f"{os.path.relpath(file, source)}")
        for span in spans:
            if not PATHLIKE.fullmatch(span) or span.split("/")[0] not in top:
                continue
            full = os.path.join(source, span)
            found = glob.glob(full) if "*" in span else os.path.exists(full)
            if not found:
                faults.append(f"{where}: `{span}`: no such file in the repository")
    return faults


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: docs_links.py SOURCE_DIR [FILE.md ...]")
    source = os.path.realpath(sys.argv[1])
    docs = sys.argv[2:] or [os.path.join(source, "README.md")] + sorted(
        glob.glob(os.path.join(source, "docs", "*.md")))
    faults = []
    for doc in docs:
        faults += check(source, os.path.realpath(doc))
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print(f"ok: the links and paths of {len(docs)} documents resolve")


if __name__ == "__main__":
    main()
