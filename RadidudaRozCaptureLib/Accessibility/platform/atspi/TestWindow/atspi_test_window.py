#!/usr/bin/python3
"""A GTK 3 window whose accessibility tree the AT-SPI backend tests read.

Options: --position X Y (where the window is placed, 60 80 unless told), --title TEXT.
It shows a button with a name and a description, a text field, a check box, a password field
and a container whose only text lives in a child label. Once the window is on screen it prints one line
"ready <json>" with the frame of every widget in root-window pixels, then obeys commands read
from standard input, one per line, answering each with a line:
  focus <widget>   give the keyboard focus to "button", "entry", "check" or "password" -> "ok"
  text             print the text field's content                           -> "text <content>"
  password         how many characters the password field holds             -> "password <n>"
  hang <seconds>   block the main loop (an application that stops answering) -> "hanging"
  quit             leave                                                     -> (exit)
"""
import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class TestWindow:
    def __init__(self, position, title):
        self.window = Gtk.Window(title=title)
        self.window.set_default_size(420, 320)
        self.window.move(*position)
        grid = Gtk.Grid(row_spacing=12, column_spacing=12, margin=20)
        self.window.add(grid)

        self.button = Gtk.Button(label="Save")
        self.button.get_accessible().set_description("Stores the document")
        grid.attach(self.button, 0, 0, 1, 1)

        self.entry = Gtk.Entry()
        self.entry.get_accessible().set_name("")
        grid.attach(self.entry, 0, 1, 1, 1)

        self.check = Gtk.CheckButton(label="Remember me")
        grid.attach(self.check, 0, 2, 1, 1)

        self.password = Gtk.Entry(visibility=False)
        self.password.get_accessible().set_name("Password")
        grid.attach(self.password, 1, 0, 1, 1)

        # A box much larger than its only child: a point in its margin hits the box itself,
        # which has no text of its own.
        self.container = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        self.container.set_size_request(240, 80)
        self.inner = Gtk.Label(label="Inner text")
        self.inner.set_halign(Gtk.Align.CENTER)
        self.inner.set_valign(Gtk.Align.CENTER)
        self.container.pack_start(self.inner, True, False, 0)
        grid.attach(self.container, 0, 3, 1, 1)

        self.widgets = {
            "button": self.button,
            "entry": self.entry,
            "check": self.check,
            "password": self.password,
            "container": self.container,
            "inner": self.inner,
        }
        self.window.connect("destroy", Gtk.main_quit)
        self.window.connect("map-event", self.on_mapped)
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP, self.on_command)
        self.window.show_all()

    def frame(self, widget):
        allocation = widget.get_allocation()
        _, left, top = widget.get_toplevel().get_window().get_origin()
        x, y = widget.translate_coordinates(widget.get_toplevel(), 0, 0)
        return [left + x, top + y, allocation.width, allocation.height]

    def on_mapped(self, *_):
        # Wait for the window manager's placement to settle before reporting frames.
        GLib.timeout_add(300, self.report)
        return False

    def report(self):
        frames = {name: self.frame(widget) for name, widget in self.widgets.items()}
        say("ready " + json.dumps(frames))
        return False

    def on_command(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        words = line.split()
        if not words:
            return True
        if words[0] == "focus":
            self.window.present()
            self.widgets[words[1]].grab_focus()
            say("ok")
        elif words[0] == "text":
            say("text " + self.entry.get_text())
        elif words[0] == "password":
            say("password " + str(len(self.password.get_text())))
        elif words[0] == "hang":
            say("hanging")
            time.sleep(float(words[1]))
        elif words[0] == "quit":
            Gtk.main_quit()
            return False
        return True


def main():
    position, title = (60, 80), "AT-SPI test window"
    arguments = sys.argv[1:]
    while arguments:
        if arguments[0] == "--position" and len(arguments) >= 3:
            position, arguments = (int(arguments[1]), int(arguments[2])), arguments[3:]
        elif arguments[0] == "--title" and len(arguments) >= 2:
            title, arguments = arguments[1], arguments[2:]
        else:
            sys.exit("unknown argument " + arguments[0])
    Gdk.set_allowed_backends("x11")
    TestWindow(position, title)
    Gtk.main()


if __name__ == "__main__":
    main()
