"""Reads the Quadrivo main window through AT-SPI and checks what a screen reader gets:
the status labels, the path box text and the menus with their enabled state.
Retries until everything is there or the time runs out: the program, the registry and
the accessibility tree all start asynchronously."""

import argparse
import sys
import time

import pyatspi

EXPECTED_MENUS = [
    ("File", True),
    ("Visualizza", False),
    ("Slideshow", False),
    ("Strumenti", False),
    ("?", True),
]
EXPECTED_FILE_ITEMS = [
    ("Scegli e carica File immagine", True),
    ("Annulla File immagine caricati", True),
    ("Chiudi", True),
]


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == name:
            return app
    return None


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except (NotImplementedError, AttributeError, Exception):  # no Text interface
        return None


def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
        enabled = states.contains(pyatspi.STATE_ENABLED) or states.contains(
            pyatspi.STATE_SENSITIVE)
        showing = states.contains(pyatspi.STATE_SHOWING)
        out.append({"node": node, "role": role, "name": name, "enabled": enabled,
                    "showing": showing, "text": text_of(node), "depth": depth})
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), out, depth + 1)
    except Exception:  # a node that went away while being read
        return


def check(app, cwd):
    nodes = []
    walk(app, nodes)
    problems = []
    labels = [n["name"] for n in nodes if n["role"] == "label" and n["showing"]]
    for wanted in ("Tot=0", "Att=0", "Cartella/File:", "Intervallo=", cwd):
        if wanted not in labels:
            problems.append("label %r not found" % wanted)

    bar = [n for n in nodes if n["role"] == "menu bar"]
    menus = []
    file_items = []
    if bar:
        bar_node = bar[0]["node"]
        for i in range(bar_node.childCount):
            m = bar_node.getChildAtIndex(i)
            st = m.getState()
            menus.append((m.name, st.contains(pyatspi.STATE_ENABLED)))
            if m.name == "File":
                sub = []
                walk(m, sub)
                file_items = [(n["name"], n["enabled"]) for n in sub
                              if n["depth"] > 0 and n["role"] == "menu item" and n["name"]]
    if menus != EXPECTED_MENUS:
        problems.append("menus %r, expected %r" % (menus, EXPECTED_MENUS))
    if file_items != EXPECTED_FILE_ITEMS:
        problems.append("File items %r, expected %r" % (file_items, EXPECTED_FILE_ITEMS))

    path_texts = [n["text"] for n in nodes
                  if n["role"] in ("combo box", "text", "entry") and n["text"]]
    combo_names = [n["name"] for n in nodes if n["role"] == "combo box"]
    if cwd not in path_texts and cwd not in combo_names:
        problems.append("path box text %r not found (texts %r, combos %r)"
                        % (cwd, path_texts, combo_names))
    report = {
        "labels": labels,
        "menus": menus,
        "file items": file_items,
        "path box": [t for t in path_texts if t == cwd] or combo_names,
    }
    return problems, report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cwd", required=True)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    deadline = time.monotonic() + args.timeout
    problems = ["the program did not appear on the accessibility bus"]
    report = {}
    while time.monotonic() < deadline:
        try:
            app = find_app("quadrivo")
            if app is not None:
                problems, report = check(app, args.cwd)
                if not problems:
                    break
        except Exception as e:  # the registry or the program still starting
            problems = ["AT-SPI error: %s" % e]
        time.sleep(0.5)

    for key, value in report.items():
        print("%s: %r" % (key, value))
    if problems:
        for p in problems:
            print("FAIL: " + p)
        return 1
    print("AT-SPI check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
