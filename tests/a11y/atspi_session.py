"""A private desktop for listening to the program as a screen reader does.

Session() starts, each as a child process known by its id: an X server
(Xvfb) with a window manager (openbox, without which no window becomes
active and Qt sends no focus events), a D-Bus session bus, the
accessibility bus (at-spi-bus-launcher) and Orca with its speech turned off,
writing what it would say to its debug log.  This process listens on the
accessibility bus itself through pyatspi.  close() stops them by their ids.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


class Unavailable(Exception):
    """The private desktop or its accessibility bus cannot start here."""


def _wait_for(predicate, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Event:
    __slots__ = ("type", "name", "role", "detail1", "detail2", "data", "text", "states", "time")

    def __repr__(self):
        return "%s %r (%s) %s,%s %r%s" % (self.type, self.name, self.role, self.detail1,
                                        self.detail2, self.data,
                                        "" if self.text is None else " text=%r" % self.text)


class Session:
    def __init__(self, scratch, orca=True):
        self.scratch = scratch
        self.children = []  # (name, Popen), in the order they started
        self.events = []
        self.orca_log = os.path.join(scratch, "orca-debug.txt")
        self.env = dict(os.environ)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY",
                    "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
            self.env.pop(key, None)
        self.env["HOME"] = os.path.join(scratch, "home")
        self.env["XDG_RUNTIME_DIR"] = os.path.join(scratch, "run")
        self.env["XDG_CONFIG_HOME"] = os.path.join(scratch, "home", ".config")
        self.env["XDG_DATA_HOME"] = os.path.join(scratch, "home", ".local", "share")
        self.env["LANG"] = "it_IT.UTF-8" if self._has_locale("it_IT.utf8") else "C.UTF-8"
        for d in (self.env["HOME"], self.env["XDG_RUNTIME_DIR"], self.env["XDG_CONFIG_HOME"],
                  self.env["XDG_DATA_HOME"]):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        try:
            self._start_x()
            self._start_bus()
            self._start_listener()
            if orca:
                self._start_orca()
        except Exception:
            self.close()
            raise

    @staticmethod
    def _has_locale(name):
        try:
            out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
        except OSError:
            return False
        return name in out.split()

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.scratch, name + ".log"), "wb")
        p = subprocess.Popen(argv, env=self.env, stdout=kw.pop("stdout", log), stderr=log,
                             stdin=subprocess.DEVNULL, **kw)
        self.children.append((name, p))
        return p

    def _start_x(self):
        for tool in ("Xvfb", "openbox", "dbus-daemon", "xdotool"):
            if not shutil.which(tool):
                raise Unavailable("%s is not installed" % tool)
        r, w = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            display = f.readline().strip()
        if not display:
            raise Unavailable("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display
        self._spawn("openbox", ["openbox", "--sm-disable"])
        time.sleep(0.3)

    def _start_bus(self):
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise Unavailable("at-spi-bus-launcher is not installed (at-spi2-core)")
        r, w = os.pipe()
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--print-address=%d" % w], pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            address = f.readline().strip()
        if not address:
            raise Unavailable("the D-Bus session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn("atspi-bus", [launcher, "--launch-immediately"])
        if not _wait_for(self._bus_named, 10):
            raise Unavailable("the accessibility bus did not start")

    def _bus_named(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                             capture_output=True, text=True)
        return out.returncode == 0 and "unix:" in out.stdout

    def _start_listener(self):
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        try:
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi, GLib
        except (ImportError, ValueError) as e:
            raise Unavailable("pyatspi is not installed (python3-pyatspi): %s" % e)
        self.Atspi, self.GLib = Atspi, GLib
        if Atspi.init() not in (0, 1):
            raise Unavailable("the accessibility bus cannot be reached")
        self._listener = Atspi.EventListener.new(self._on_event)
        for kind in ("object:state-changed:focused", "object:state-changed:checked",
                     "object:state-changed:selected", "object:state-changed:showing",
                     "object:text-caret-moved", "object:text-changed",
                     "object:property-change:accessible-name",
                     "object:property-change:accessible-description",
                     "object:active-descendant-changed", "object:announcement",
                     "window:activate"):
            self._listener.register(kind)

    def _on_event(self, e):
        ev = Event()
        ev.time = time.monotonic()
        ev.type, ev.detail1, ev.detail2 = e.type, e.detail1, e.detail2
        src = e.source
        try:
            ev.name, ev.role = src.get_name(), src.get_role_name()
        except Exception:
            ev.name, ev.role = None, None
        data = e.any_data
        if isinstance(data, self.Atspi.Accessible):
            try:
                data = "%s (%s)" % (data.get_name(), data.get_role_name())
            except Exception:
                data = "?"
        ev.data = data
        ev.text = None
        if e.type.startswith(("object:state-changed:focused", "object:text-caret-moved")):
            try:
                t = src.get_text_iface()
                if t:
                    ev.text = t.get_text(0, t.get_character_count())
            except Exception:
                pass
        self.events.append(ev)

    def _start_orca(self):
        if not shutil.which("orca"):
            raise Unavailable("orca is not installed")
        prefs = os.path.join(self.scratch, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        # Orca's own settings: no speech server, no braille, no greeting.
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump({"general": {"enableSpeech": False, "enableBraille": False,
                                    "enableTutorialMessages": False, "firstStart": False,
                                    "speechServerFactory": "", "onlySpeakDisplayedText": False},
                       "profiles": {"default": {"profile": ["Default", "default"]}},
                       "keybindings": {}, "pronunciations": {}}, f)
        self._spawn("orca-output", [sys.executable, os.path.join(os.path.dirname(__file__), "orca_logged.py"), "-u", prefs, "-d", "speech", "-d", "braille",
                             "--debug-file", self.orca_log])
        if not _wait_for(self._orca_ready, 30):
            raise Unavailable("Orca did not start")

    def _orca_ready(self):
        try:
            with open(self.orca_log, errors="replace") as f:
                text = f.read()
        except OSError:
            return False
        return "Startup complete" in text or "Orca is now running" in text or "EVENT MANAGER: Activating" in text

    # -- the program ----------------------------------------------------

    def start_program(self, argv, env=None, name="program"):
        e = dict(self.env)
        e.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                  "QT_QPA_PLATFORM": "xcb"})
        if env:
            e.update(env)
        log = open(os.path.join(self.scratch, name + ".log"), "wb")
        p = subprocess.Popen(argv, env=e, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                             cwd=os.path.dirname(argv[0]))
        self.children.append((name, p))
        return p

    def program_ended(self, name="program"):
        for n, p in self.children:
            if n == name:
                return p.poll() is not None
        return False

    # -- listening --------------------------------------------------------

    def pump(self, seconds=0.0):
        """Takes the events that arrived, for `seconds` at least."""
        ctx = self.GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while ctx.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(0.01)

    def until(self, predicate, timeout=8.0):
        """Pumps until `predicate()` is true; returns its value."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump()
            value = predicate()
            if value:
                return value
            time.sleep(0.02)
        self.pump()
        return predicate()

    def quiet(self, still=0.6, timeout=10.0):
        """Waits until neither the bus nor Orca has had anything new for
        `still` seconds: what the last keys caused has been said (on a busy
        machine Orca runs late)."""
        end = time.monotonic() + timeout
        last = (len(self.events), self._log_size())
        since = time.monotonic()
        while time.monotonic() < end:
            self.pump(0.05)
            now = (len(self.events), self._log_size())
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= still:
                return

    def _log_size(self):
        try:
            return os.path.getsize(self.orca_log)
        except OSError:
            return 0

    def mark(self):
        """Where the events and Orca's speech stand, once both are quiet."""
        self.quiet()
        return (len(self.events), len(self.speech()))

    def speech(self):
        """Every utterance in Orca's log so far."""
        try:
            with open(self.orca_log, errors="replace") as f:
                text = f.read()
        except OSError:
            return []
        # An utterance may run over several lines (a message of paragraphs).
        return [m.group(1) for m in re.finditer(
            r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?[ \t]*(?:\{[^\n]*\})?$", text, re.M | re.S)]

    def keys(self, *keys, settle=0.4):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], env=self.env, check=True)
            time.sleep(0.08)
        self.pump(settle)

    def chord(self, modifier, key, settle=0.4):
        """`key` with `modifier` held, pressed and released one by one (a
        menu's mnemonic)."""
        for args in (["keydown", modifier], ["key", key], ["keyup", modifier]):
            subprocess.run(["xdotool"] + args, env=self.env, check=True)
            time.sleep(0.1)
        self.pump(settle)

    def type(self, text, settle=0.4):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, check=True)
        self.pump(settle)

    def screenshot(self, path):
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], env=self.env)

    # -- stopping --------------------------------------------------------

    def close(self):
        for name, p in reversed(self.children):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for name, p in reversed(self.children):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.children = []
