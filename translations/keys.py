#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The translation tables against the sources.

  translations/keys.py check   every key passed to L() in the sources is in
                               every shipped language's table, translated, with
                               the same placeholders; no table keeps a key the
                               sources no longer use. Exit 1 with a list if not.
  translations/keys.py update  adds the missing keys to each table, marked
                               unfinished for the translator, and drops the
                               keys no source uses.
  translations/keys.py rename OLD NEW
                               after a text is reworded in the sources: each
                               table's translation of OLD kept for NEW, marked
                               unfinished, so the translator sees what it said
                               and `check` fails until they confirm it.

Qt's lupdate can't do this: L() looks every text up in the one context
"Quorvel", while lupdate gives aliases of tr() the enclosing class's context
and has no alias with a fixed one. Tables stay in Qt's .ts format, so Qt
Linguist edits them.
"""
import collections
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = [ROOT / "src", ROOT / "helpers"]
TABLES = ROOT / "translations"
# Languages whose tables must hold every key; English only holds plural forms
# and this platform's own words.
COMPLETE = ["de", "ar"]

LITERAL = r'"(?:[^"\\]|\\.)*"'
CALL = re.compile(r"\b(?:L|N_)\(\s*((?:" + LITERAL + r"\s*)+)(,)?")
PLACEHOLDER = re.compile(r"%(?:@|lld|d|n)")


ESCAPE = re.compile(r"\\(u[0-9a-fA-F]{4}|.)")


def unescape(literals):
    """The text of adjacent C++ string literals, as the compiler joins them."""
    text = "".join(part[1:-1] for part in re.findall(LITERAL, literals))
    simple = {"n": "\n", "t": "\t"}
    return ESCAPE.sub(lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "u" and len(m.group(1)) == 5
                      else simple.get(m.group(1), m.group(1)), text)


def source_keys():
    """Key -> (whether it takes a count, where it is first used)."""
    keys = {}
    for folder in SOURCES:
        for path in sorted(folder.rglob("*.cpp")) + sorted(folder.rglob("*.h")):
            text = path.read_text(encoding="utf-8")
            for match in CALL.finditer(text):
                key = unescape(match.group(1))
                line = text.count("\n", 0, match.start()) + 1
                keys.setdefault(key, (match.group(2) is not None, f"{path.relative_to(ROOT)}:{line}"))
    return keys


def placeholders(text, numerus):
    found = PLACEHOLDER.findall(text.replace("%%", ""))
    # A plural form may name its count (%n where the key has %d) or leave it
    # to the form itself, as Arabic's singular and dual do.
    if numerus:
        found = [p for p in found if p not in ("%n", "%d")]
    return collections.Counter(found)


def table_path(language):
    return TABLES / f"quorvel_{language}.ts"


def messages(tree):
    return tree.getroot().find("context").findall("message")


def forms(message):
    translation = message.find("translation")
    if translation is None:
        return None, []
    numerus = translation.findall("numerusform")
    texts = [n.text or "" for n in numerus] if numerus else [translation.text or ""]
    return translation.get("type"), texts


# Right-to-left languages quote with « » (mirrored by the bidirectional
# algorithm, so they never come out reversed, as curly quotes do), and a
# phrase of several left-to-right words sits between FSI and PDI, so its
# words and punctuation stay in their order.
RIGHT_TO_LEFT = {"ar"}
LATIN_PHRASE = re.compile(r"[A-Za-z][A-Za-z0-9.'’-]*(?:[ ,:;!?()]+[A-Za-z0-9][A-Za-z0-9.'’-]*){2,}")


def right_to_left_problems(text):
    found = []
    if any(mark in text for mark in "“”„\""):
        found.append("quotes are « » here")
    for phrase in LATIN_PHRASE.finditer(text):
        before, after = text[:phrase.start()], text[phrase.end():]
        if not (before.rstrip("«(").endswith("\u2068") and after.lstrip("»)").startswith("\u2069")):
            found.append(f"“{phrase.group(0)}” is not isolated (FSI … PDI)")
    return found


def problems():
    keys = source_keys()
    found = []
    # A platform's own words (a variant of the key) that English has, every
    # language has too, or the English ones would show through.
    english_variants = set()
    for language in ["en"] + COMPLETE:
        tree = ElementTree.parse(table_path(language))
        present = set()
        variants = set()
        for message in messages(tree):
            key = message.findtext("source")
            variant = message.findtext("comment")
            if key not in keys:
                found.append(f"{language}: “{key}” is in the table but no source uses it")
                continue
            if variant is None:
                present.add(key)
            else:
                variants.add((key, variant))
            kind, texts = forms(message)
            if kind in ("unfinished", "obsolete", "vanished") or not any(t.strip() for t in texts):
                found.append(f"{language}: “{key}” is not translated")
                continue
            numerus = message.get("numerus") == "yes"
            wanted = placeholders(key, numerus)
            for text in texts:
                if placeholders(text, numerus) != wanted:
                    found.append(f"{language}: “{key}” has other placeholders in “{text}”")
                if language in RIGHT_TO_LEFT:
                    found += [f"{language}: “{key}”: {why}" for why in right_to_left_problems(text)]
        if language == "en":
            english_variants = variants
            # A count's English forms live in the table too, or "(s)" shows.
            for key, (counted, where) in keys.items():
                if counted and key not in present:
                    found.append(f"en: the forms of “{key}” ({where}) are missing")
        if language in COMPLETE:
            for key, (_, where) in keys.items():
                if key not in present:
                    found.append(f"{language}: “{key}” ({where}) is missing")
            for key, variant in sorted(english_variants - variants):
                found.append(f"{language}: the {variant} words for “{key}” are missing")
    return found


def write_table(path, tree):
    ElementTree.indent(tree, space="    ")
    body = ElementTree.tostring(tree.getroot(), encoding="unicode")
    # Qt's own layout: the context at the margin, as lupdate writes it. Only
    # markup lines move: a text's own lines keep their blanks ("<" in a text
    # is always written as &lt;).
    body = "\n".join(line[4:] if line.startswith("    ") and line.lstrip(" ").startswith("<") else line
                     for line in body.split("\n"))
    path.write_text('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n' + body + "\n", encoding="utf-8")


def rename(old, new):
    renamed = 0
    for language in ["en"] + COMPLETE:
        path = table_path(language)
        tree = ElementTree.parse(path)
        for message in messages(tree):
            if message.findtext("source") != old:
                continue
            message.find("source").text = new
            translation = message.find("translation")
            if translation is not None:
                translation.set("type", "unfinished")
            renamed += 1
        write_table(path, tree)
    return renamed


def update():
    keys = source_keys()
    for language in ["en"] + COMPLETE:
        path = table_path(language)
        tree = ElementTree.parse(path)
        context = tree.getroot().find("context")
        present = set()
        for message in list(messages(tree)):
            key = message.findtext("source")
            if key not in keys:
                context.remove(message)
            elif message.findtext("comment") is None:
                present.add(key)
        if language in COMPLETE:
            for key, (numerus, _) in keys.items():
                if key in present:
                    continue
                message = ElementTree.SubElement(context, "message")
                if numerus:
                    message.set("numerus", "yes")
                ElementTree.SubElement(message, "source").text = key
                translation = ElementTree.SubElement(message, "translation", type="unfinished")
                if numerus:
                    ElementTree.SubElement(translation, "numerusform")
        write_table(path, tree)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "check"
    if command == "update":
        update()
        return 0
    if command == "rename" and len(sys.argv) == 4:
        if not rename(sys.argv[2], sys.argv[3]):
            print(f"no table holds “{sys.argv[2]}”", file=sys.stderr)
            return 1
        return 0
    found = problems()
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} problem(s); translations/keys.py update adds what is missing", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
