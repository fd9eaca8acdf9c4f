#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader finds in Quorvel's window over AT-SPI: the drop area,
# the disk menu and the progress bar named by their headings, each heading
# read once (no step numbers of their own), the drop area focusable, Tab
# running in reading order, and the OS chooser's controls named.
# Run by accessibility.sh inside a private session bus with Quorvel started.
import sys
import time

import pyatspi


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def find_application(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name.lower().startswith(name):
                # The window's contents appear once it is shown.
                if any(node.getRoleName() == "combo box" for node in walk(application)):
                    return application
        time.sleep(0.3)
    return None


application = find_application("quorvel")
if application is None:
    sys.exit("Quorvel didn't appear on the accessibility bus")

time.sleep(2)  # the first disk listing has filled the menu by now
nodes = list(walk(application))
failures = []


def named(role, name):
    return [node for node in nodes if node.getRoleName() == role and node.name == name]


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(index).name for index in range(relation.getNTargets())]
    return names


# A combo box's own name is its current item; its heading labels it.
menus = [node for node in nodes if node.getRoleName() == "combo box"]
if not menus or "USB stick" not in labelled_by(menus[0]) + [menus[0].name]:
    failures.append("the disk menu isn't labelled by its heading: %s" %
                    [(relation.getRelationType(), relation.getNTargets()) for relation in menus[0].getRelationSet()] if menus else "")
if not named("progress bar", "Write"):
    failures.append("the progress bar has no name")
drop = [node for node in nodes if node.name == "Image" and node.getRoleName() not in ("label", "static")]
if not drop:
    failures.append("the drop area has no name")
elif not drop[0].getState().contains(pyatspi.STATE_FOCUSABLE):
    failures.append("the drop area can't take the keyboard focus")
texts = [node.name for node in nodes if node.getRoleName() in ("label", "static")]
for number in ("1", "2", "3"):
    if number in texts:
        failures.append("the step number %s is read as a label of its own" % number)
for heading in ("Image", "USB stick", "Write"):
    if texts.count(heading) != 1:
        failures.append("the heading %r is read %d times as a label" % (heading, texts.count(heading)))

# The keyboard's way through the window, as a screen reader hears it.
def focused():
    for node in walk(application):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node.name
    return None


heard = []
for _ in range(4):
    pyatspi.Registry.generateKeyboardEvent(23, None, pyatspi.KEY_PRESSRELEASE)  # Tab
    time.sleep(0.4)
    heard.append(focused())
# From the drop area on; with no stick plugged in the disk menu and the
# write button are greyed and passed over.
expected = ["Choose Image…", "Choose an OS…", "Show big drives too (300 GB and more)", "Image"]
if heard != expected:
    failures.append("Tab runs %s, not %s" % (heard, expected))

# "Choose an OS…" from the keyboard: its dialog's controls each named, the
# search focused; Escape closes it. Nothing is selected on opening, so no
# publisher is asked anything.
for _ in range(2):
    pyatspi.Registry.generateKeyboardEvent(23, None, pyatspi.KEY_PRESSRELEASE)  # Tab, to "Choose an OS…"
    time.sleep(0.4)
pyatspi.Registry.generateKeyboardEvent(65, None, pyatspi.KEY_PRESSRELEASE)  # Space
time.sleep(1.5)
dialogs = [node for node in walk(application) if node.getRoleName() in ("dialog", "frame") and node.name == "Choose an OS"]
if not dialogs:
    failures.append("Space on “Choose an OS…” opened no dialog of that name")
else:
    inside = list(walk(dialogs[0]))
    for role, name in (("text", "Search"), ("list", "Operating systems"), ("push button", "Choose"), ("push button", "Cancel")):
        if not [node for node in inside if node.getRoleName() == role and node.name == name]:
            failures.append("the chooser has no %s named %r" % (role, name))
    if "Servers" not in [node.name for node in inside if node.getRoleName() == "list item"]:
        failures.append("the chooser's list doesn't read its group headings")
    if focused() != "Search":
        failures.append("the chooser opens with the focus on %r, not the search" % focused())
    pyatspi.Registry.generateKeyboardEvent(9, None, pyatspi.KEY_PRESSRELEASE)  # Escape
    time.sleep(1)
    if [node for node in walk(application) if node.getRoleName() in ("dialog", "frame") and node.name == "Choose an OS"
            and node.getState().contains(pyatspi.STATE_SHOWING)]:
        failures.append("Escape didn't close the chooser")

for failure in failures:
    print("accessibility:", failure)
if failures:
    print("seen:", [(node.getRoleName(), node.name) for node in nodes])
    sys.exit(1)
print("accessibility: %d objects checked" % len(nodes))
