"""The program as Orca hears it.

A private desktop (atspi_session.Session) runs the program with accessibility
on, Orca with its speech turned off (what it would say is read from its log)
and a listener on the accessibility bus. The keyboard alone drives a day's
work: login, new cards, save, browse, search, open a result. At each step the
test checks what Orca says and what the bus carries: the focused object's
name, role and text, the focus before the caret, the news of each action.

Usage: test_screenreader.py PROGRAM_FOLDER SCRATCH
Exits 77 (skipped) with a message when the private desktop or its
accessibility bus cannot start here.
"""

import os
import shutil
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import Session, Unavailable  # noqa: E402

SKIP = 77
PASSWORD = os.environ.get("RUBRICORA_TEST_PASSWORD", "chiaveiniziale")


class Failure(Exception):
    pass


class Day:
    """One session: the program freshly started on an empty archive."""

    def __init__(self, program_folder, scratch):
        self.scratch = scratch
        shutil.rmtree(scratch, ignore_errors=True)
        prog = os.path.join(scratch, "Rubricora")
        os.makedirs(prog)
        for f in ("rubricora", "unins000.dll"):
            shutil.copy2(os.path.join(program_folder, f), prog)
        self.s = Session(scratch)
        self.failures = []
        self.s.start_program([os.path.join(prog, "rubricora")])

    # -- what Orca said -------------------------------------------------

    def said_since(self, mark):
        return self.s.speech()[mark[1]:]

    def events_since(self, mark):
        return self.s.events[mark[0]:]

    def hear(self, mark, wanted, timeout=15.0, step=""):
        """Waits until Orca says an utterance holding `wanted`."""
        ok = self.s.until(lambda: any(wanted in u for u in self.said_since(mark)), timeout)
        if not ok:
            self.fail("%s: Orca did not say %r; it said %r" % (step, wanted,
                                                             self.said_since(mark)))
        return ok

    def hear_exactly(self, mark, wanted, timeout=15.0, step=""):
        """Waits until Orca says `wanted` as an utterance of its own (or
        followed by "selected")."""
        def whole(u):
            return u.rstrip(".") == wanted or u.startswith(wanted + " selected")
        ok = self.s.until(lambda: any(whole(u) for u in self.said_since(mark)), timeout)
        if not ok:
            self.fail("%s: Orca did not say %r; it said %r" % (step, wanted,
                                                             self.said_since(mark)))
        return ok

    def focused(self, mark, name, timeout=15.0, step=""):
        """Waits for the focus to reach the object `name`; returns its event."""
        def found():
            for e in self.events_since(mark):
                if e.type.startswith("object:state-changed:focused") and e.detail1 == 1 \
                        and e.name == name:
                    return e
            return None
        e = self.s.until(found, timeout)
        if not e:
            got = [x.name for x in self.events_since(mark)
                   if x.type.startswith("object:state-changed:focused") and x.detail1 == 1]
            self.fail("%s: the focus did not reach %r (it reached %r)" % (step, name, got))
        return e

    def caret_before_focus(self, mark, step):
        """A caret move of an object that is about to get the focus, before it."""
        focused = set()
        for e in self.events_since(mark):
            if e.type.startswith("object:state-changed:focused") and e.detail1 == 1:
                focused.add(e.name)
        early = []
        seen = set()
        for e in self.events_since(mark):
            if e.type.startswith("object:state-changed:focused") and e.detail1 == 1:
                seen.add(e.name)
            elif e.type.startswith("object:text-caret-moved") and e.name in focused \
                    and e.name not in seen:
                early.append(e.name)
        if early:
            self.fail("%s: caret moved before the focus came, in %r" % (step, early))

    def fail(self, message):
        self.failures.append(message)
        print("FAIL: " + message, flush=True)

    def close(self):
        self.s.close()


def day_of_work(day):
    s = day.s
    # The login window: its title and the password field.
    m = (0, 0)
    day.hear(m, "Autenticazione", timeout=20, step="login")
    day.hear(m, "password text", step="login")
    m = s.mark()
    s.type(PASSWORD)
    s.keys("Return", settle=1.0)
    day.focused(m, "Cognome e nome o ragione sociale", step="card window")
    day.hear(m, "Cognome e nome o ragione sociale", step="card window")

    # A name typed, left and come back to: read whole.
    s.type("ROSSI MARIO")
    s.keys("Tab")
    m = s.mark()
    s.keys("shift+Tab")
    day.focused(m, "Cognome e nome o ragione sociale", step="back to the name")
    day.hear_exactly(m, "ROSSI MARIO", step="back to the name")
    day.caret_before_focus(m, "back to the name")

    # Saved: the news is spoken.
    m = s.mark()
    s.keys("ctrl+s", settle=1.0)
    day.hear(m, "salvata in archivio", step="save")
    s.keys("Return", settle=0.8)  # the message box

    # A second card.
    s.keys("ctrl+n", settle=0.8)
    s.type("BIANCHI ANNA")
    m = s.mark()
    s.keys("ctrl+s", settle=1.0)
    day.hear(m, "Scheda 2 di 2 salvata in archivio", step="second save")
    s.keys("Return", settle=0.8)

    # Browsing: the card shown is told with its name.
    m = s.mark()
    s.keys("ctrl+Home", settle=0.8)
    day.hear(m, "Scheda 1 di 2, ROSSI MARIO", step="first card")
    m = s.mark()
    s.keys("ctrl+End", settle=0.8)
    day.hear(m, "Scheda 2 di 2, BIANCHI ANNA", step="last card")

    # The search window: every filter field read on Tab forward, the focus
    # always before the caret.
    m = s.mark()
    s.keys("ctrl+f", settle=1.5)
    day.focused(m, "Cognome e nome Cliente", step="search window")
    day.hear(m, "Trova Clienti in archivio", step="search window")
    for name in ("Comune di residenza", "Partita IVA", "Codice fiscale", "Estremi documento",
                 "Occupazione", "Prodotti e servizi di interesse", "Zona di appartenenza",
                 "Questioni in sospeso", "Note"):
        m = s.mark()
        s.keys("Tab")
        day.focused(m, name, step="search Tab")
        day.hear(m, name, step="search Tab to %s" % name)
        day.caret_before_focus(m, "search Tab to %s" % name)
    m = s.mark()
    s.keys("shift+Tab")
    day.hear(m, "Questioni", step="search Shift+Tab")
    # Back to the first field, a filter, the search.
    for _ in range(7):
        s.keys("shift+Tab", settle=0.15)
    m = s.mark()
    s.keys("shift+Tab")
    day.focused(m, "Cognome e nome Cliente", step="search first field")
    s.type("ROSSI")
    for _ in range(10):
        s.keys("Tab", settle=0.15)
    m = s.mark()
    s.keys("Tab")
    day.focused(m, "Cerca", step="to Cerca")
    m = s.mark()
    s.keys("space", settle=1.5)
    day.hear(m, "Il presente riepilogo contiene 1 scheda.", step="search count")

    # The list read by its current line, as content; then opening it: back
    # on the card window, at the name, with the news.
    m = s.mark()
    s.keys("Tab", "Tab", settle=0.5)
    day.hear_exactly(m, "ROSSI MARIO", step="result list")
    m = s.mark()
    s.keys("Return", settle=1.5)
    day.focused(m, "Cognome e nome o ragione sociale", step="open result")
    day.hear(m, "Scheda 1 di 2, ROSSI MARIO", step="open result")

    # The tax code computed from the card: heard as it follows the typing,
    # read by Tab, and once used, the focus is on the card's tax code.
    m = s.mark()
    s.chord("alt", "c", settle=1.0)
    day.focused(m, "Codice fiscale", step="Controlli menu")
    for _ in range(4):
        s.keys("Down", settle=0.3)
    day.focused(m, "Calcola codice fiscale", step="Controlli menu")
    s.keys("Return", settle=1.5)
    day.focused(m, "Cognome", step="tax-code window")
    s.keys("Tab", "Tab", settle=0.3)
    s.type("M")
    s.keys("Tab", settle=0.3)
    s.type("01/01/1980")
    s.keys("Tab", settle=0.3)
    m = s.mark()
    s.type("Roma", settle=1.0)
    day.hear(m, "Codice fiscale calcolato: RSSMRA80A01H501U", step="code computed")
    s.keys("Escape", settle=0.3)  # the completer's list
    m = s.mark()
    s.keys("Tab", settle=0.5)
    day.focused(m, "Codice fiscale calcolato: RSSMRA80A01H501U", step="Tab to the code")
    day.hear(m, "RSSMRA80A01H501U", step="Tab to the code")
    m = s.mark()
    s.keys("Tab", settle=0.3)
    s.keys("space", settle=1.5)
    day.focused(m, "Codice fiscale", step="code used")
    day.hear(m, "RSSMRA80A01H501U", step="code used")

    # A check window closed: back in the field it checked.
    m = s.mark()
    s.keys("Tab", settle=0.3)
    s.keys("space", settle=1.5)
    day.hear(m, "dialog", step="tax-code check")
    m = s.mark()
    s.keys("Escape", settle=1.5)
    day.focused(m, "Codice fiscale", step="check closed")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program_folder, scratch = sys.argv[1], sys.argv[2]
    try:
        day = Day(program_folder, scratch)
    except Unavailable as e:
        print("SKIPPED: the private desktop with its accessibility bus cannot start here: %s" % e)
        return SKIP
    try:
        day_of_work(day)
    except Exception:
        traceback.print_exc()
        day.failures.append("the day's work stopped")
    finally:
        speech = day.s.speech()
        day.close()
    if day.failures:
        print("\nWhat Orca said:\n  " + "\n  ".join(speech))
        print("\n%d failures" % len(day.failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
