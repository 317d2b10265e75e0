"""The program as Orca hears it.

A private desktop (atspi_session.Session) runs the program with accessibility
on, Orca with its speech turned off (what it would say is read from its log)
and a listener on the accessibility bus. The keyboard alone drives a day's
work: login, new cards, save, browse, search, open a result, preview, export,
import, restore a copy, compute and use a tax code, quit. At each step the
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
        try:
            self.s.start_program([os.path.join(prog, "rubricora")])
        except Exception:
            self.s.close()
            raise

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

    def menu_entry(self, letter, entry, step):
        """Opens the card window's menu by Alt+`letter` and goes down to
        `entry`, as a blind user does: until Orca reads it."""
        s = self.s
        m = s.mark()
        s.chord("alt", letter, settle=0.6)
        for _ in range(16):
            if any(u in (entry, entry + ".") for u in self.said_since(m)):
                return True
            s.keys("Down", settle=0.1)
            s.quiet(still=0.3)
        self.fail("%s: the menu did not reach %r; Orca said %r" % (step, entry,
                                                                  self.said_since(m)))
        return False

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

    # The card's print preview: what the page holds, said as it opens; its
    # tool bar reached by Tab.
    m = s.mark()
    day.menu_entry("s", "Anteprima", step="preview menu")
    s.keys("Return", settle=1.0)
    day.hear(m, "Scheda informativa del cliente ROSSI MARIO, come sar\u00e0 stampata",
             step="preview")
    m = s.mark()
    s.keys("Tab", "Tab", settle=0.5)
    day.hear(m, "Strumenti dell'anteprima", step="preview tool bar")
    m = s.mark()
    s.keys("Escape", settle=1.0)
    day.focused(m, "Cognome e nome o ragione sociale", step="preview closed")

    # The export to a spreadsheet: the question, then the outcome read out
    # in its box (the file not opened).
    m = s.mark()
    day.menu_entry("a", "Esporta in Excel", step="export menu")
    s.keys("Return", settle=1.0)
    day.hear(m, "Esportazione archivio in Microsoft Excel", step="export window")
    day.hear(m, "ROSSI MARIO", step="export window: its current cell")
    m = s.mark()
    s.keys("Tab")
    day.focused(m, "Esporta", step="export button")
    m = s.mark()
    s.keys("space", settle=1.0)
    day.hear(m, "Si vuole esportare i dati adesso?", step="export question")
    m = s.mark()
    s.keys("space", settle=1.0)
    day.hear(m, "Le schede in archivio sono state esportate con successo.", step="exported")
    m = s.mark()
    s.keys("Tab")
    day.focused(m, "No", step="exported: not opened")
    s.keys("space", settle=0.8)
    m = s.mark()
    s.keys("Escape", settle=1.0)
    day.focused(m, "Cognome e nome o ragione sociale", step="export closed")

    # The import of a file of contacts: the file named in the dialog, each
    # row's tick read with its row and its change told, the outcome read out.
    contacts = os.path.join(s.env["HOME"], "contatti.vcf")
    with open(contacts, "w", encoding="utf-8") as f:
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Verdi Giuseppe\r\nTEL:06 5551234\r\n"
                "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Neri Luca\r\nEND:VCARD\r\n")
    m = s.mark()
    day.menu_entry("a", "Importa clienti...", step="import menu")
    s.keys("Return", settle=1.0)
    day.focused(m, "Nome del file:", step="import file dialog")
    day.hear(m, "Importa clienti", step="import file dialog")
    s.type(contacts, settle=0.3)
    m = s.mark()
    s.keys("Return", settle=1.0)
    day.hear(m, "Contatti letti: 2. Da importare: 2.", step="import preview")
    day.hear(m, "Importa: s\u00ec, Contatto 1, Verdi Giuseppe", step="import preview: first row")
    m = s.mark()
    s.keys("Down", settle=0.5)
    day.hear(m, "Importa: s\u00ec, Contatto", step="import row")
    m = s.mark()
    s.keys("space", settle=0.5)
    day.hear(m, "Importa: no, Contatto", step="import tick off")
    m = s.mark()
    s.keys("space", settle=0.5)
    day.hear(m, "Importa: s\u00ec, Contatto", step="import tick on")
    s.keys("Tab", "Tab", settle=0.3)
    m = s.mark()
    s.keys("space", settle=1.0)
    day.hear(m, "2 schede importate, 0 tralasciate.", step="imported")
    m = s.mark()
    s.keys("Return", settle=1.0)
    day.focused(m, "Cognome e nome o ragione sociale", step="import closed")

    # A safety copy made and put back: the current copy read as the list
    # gets the focus, the question and the outcome read out.
    m = s.mark()
    day.menu_entry("a", "Copie di sicurezza...", step="copies menu")
    s.keys("Return", settle=1.0)
    day.hear(m, "Copie di sicurezza dialog", step="copies window")
    day.hear(m, "Data della copia: ", step="copies window: current copy")
    s.keys("Tab", settle=0.2)
    m = s.mark()
    s.keys("Tab")
    day.focused(m, "Crea una copia adesso", step="copy now")
    m = s.mark()
    s.keys("space", settle=1.0)
    day.hear(m, "\u00c8 stata creata la copia di sicurezza del", step="copy made")
    m = s.mark()
    s.keys("Return", settle=1.0)
    day.hear(m, "(prima di un ripristino o su richiesta)", step="copy made: its line")
    day.hear(m, "Schede: 4", step="copy made: its line")
    m = s.mark()
    s.keys("Tab")
    day.focused(m, "Ripristina", step="restore")
    m = s.mark()
    s.keys("space", settle=1.0)
    day.hear(m, "Sostituire l'archivio con la copia del", step="restore question")
    m = s.mark()
    s.keys("shift+Tab")
    day.focused(m, "S\u00ec", step="restore: yes")
    m = s.mark()
    s.keys("space", settle=1.0)
    day.hear(m, "L'archivio \u00e8 stato ripristinato dalla copia del", step="restored")
    s.keys("Return", settle=0.8)
    m = s.mark()
    s.keys("Escape", settle=1.0)
    day.focused(m, "Cognome e nome o ragione sociale", step="copies closed")
    m = s.mark()
    s.keys("ctrl+Home", settle=0.8)
    day.hear(m, "Scheda 1 di 4, ROSSI MARIO", step="restored archive")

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

    # Quitting with the code not saved: the question, and the program ends.
    m = s.mark()
    s.keys("ctrl+q", settle=1.0)
    day.hear(m, "Salvarle prima di continuare?", step="quit question")
    m = s.mark()
    s.keys("Tab")
    day.focused(m, "No", step="quit without saving")
    s.keys("space")
    if not s.until(lambda: s.program_ended(), 15):
        day.fail("quit: the program did not end")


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
