#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# logind's Inhibit on the bus this runs on (the test's private system bus),
# with logind's exact signature: Inhibit(ssss) -> h, the descriptor the
# caller holds for as long as it inhibits. Each request and each release
# (the caller's last copy closed) is appended to the file named first.
#   logind-standin.py RECORD
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
record = sys.argv[1]


def note(line):
    with open(record, "a") as out:
        out.write(line + "\n")


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        reading, writing = os.pipe()
        note("inhibit %s|%s|%s|%s" % (what, who, why, mode))

        def released(descriptor, condition):
            note("released")
            os.close(descriptor)
            return False

        # Only this end stays here: the pipe hangs up once the caller's copies are closed.
        GLib.io_add_watch(reading, GLib.IO_HUP | GLib.IO_ERR, released)
        handed = dbus.types.UnixFd(writing)
        os.close(writing)
        return handed


bus = dbus.SystemBus()
name = dbus.service.BusName("org.freedesktop.login1", bus)
Manager(bus, "/org/freedesktop/login1")
note("ready")
GLib.MainLoop().run()
