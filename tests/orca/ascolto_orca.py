#!/usr/bin/env python3
"""What a blind user hears from Velmarin's Qt window: the real Orca screen reader, headless, with
keys pressed one at a time and what Orca speaks, and shows on a braille display, checked step by
step.

    ascolto_orca.py --velmarin PROGRAM [--volte N]

Each run starts its own X display (Xvfb), a D-Bus session with the AT-SPI bus that Orca and Qt
share, a window manager (openbox: without one the focus does not come back to the window after a
message box), speech-dispatcher with espeak-ng kept silent by libao's null driver, Orca with Italian
words (LANGUAGE=it), the suite's private print server with two queues, and a copy of the program.
Everything lives under a private temporary folder, HOME and the XDG folders included, so nothing
of the caller's desktop is read or touched; every process is stopped by its PID at the end, and
those it starts itself die with it if it is killed. Prints what Orca spoke and the braille lines
it showed (⠿), step by step. Exit status 0 when every run was heard as expected.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RADICE = Path(__file__).resolve().parents[2]
QUI = Path(__file__).resolve().parent

# The whole run has a deadline of its own, well within the suite's limit for one test.
DURATA_MASSIMA = 270
# A step is over once Orca has said nothing for this long after its last expected utterance.
SILENZIO = 1.0

# The search path: the caller's, and the system folders where lpadmin lives, which an ordinary
# user's path lacks.
PERCORSO = os.pathsep.join([os.environ.get("PATH", "/usr/bin:/bin"), "/usr/sbin", "/sbin"])

# The programs and the Debian packages that bring them (scripts/dipendenze.sh installs them).
PROGRAMMI = {
    "Xvfb": "xvfb",
    "dbus-daemon": "dbus-daemon",
    "openbox": "openbox",
    "speech-dispatcher": "speech-dispatcher",
    "orca": "orca",
    "xdotool": "xdotool",
    "lpstat": "cups-client",
    "lpadmin": "cups-client",
}

# Orca's words for the window and its controls, in Italian.
CAPTION = r"Velmarin .+ Versione 1\.0\.0"
FINESTRA = rf"^{CAPTION} cornice\.$"
STAMPANTE = r"^Stampante casella combinata modificabile\.$"
# The list of braille tables, named by its label (not editable: no "modificabile").
BRAILLE = r"^Braille casella combinata\.$"
# The table the settings file keeps, as "Chiudi" writes it.
SCELTA_BRAILLE = (b"TabellaBraille=language:it type:literary dots:6 region:it\r\n"
                  b"FileTabellaBraille=/usr/share/liblouis/tables/it.tbl\r\n")


# The read-only text that has the focus in a box, as heard before its text.
SOLA_LETTURA = r"^sola lettura testo\.$"


def box(titolo, testo):
    """What a box says as it opens: what is heard (its title, then its text once, as the read-only
    text that has the focus) and what the braille display shows (the whole text on the line of
    the focused text, after the title). `testo` is a regular expression of the text, its lines
    joined by spaces."""
    titolo = re.escape(titolo)
    return ([rf"^allerta {titolo}\.?$", SOLA_LETTURA, rf"^{testo}$"],
            [rf" {titolo} allerta {testo} +\$l sololet$"])


CONFERMA = box("Avviso", r"Assicurarsi che la stampante sia accesa\. Premere Invio per iniziare, "
               r"Esc per annullare\.")
RIFIUTO = box("Avviso", r"Nella casella caratteri, devi immettere solo numeri\.")
RIEPILOGO = box("Riepilogo:", r"Stampa conclusa\. E' stata inviata alla stampante Braille la "
                r"tabella di caratteri da 32 a 255 in 3 pagine con 3 gruppi\. E' stata scritta la "
                r"stessa tabella nel file Braille\.txt\.")
# A table that waits in its queue: the first words heard are which queue holds it, and why.
IN_CODA = box("Riepilogo:", r"Il lavoro è in attesa nella coda della stampante Trattiene, che non "
              r"l'ha ancora ricevuto: la coda trattiene i lavori finché qualcuno non li rilascia\. "
              r"E' stata inviata alla stampante Trattiene la tabella di caratteri da 32 a 255 in 3 "
              r"pagine con 3 gruppi\. E' stata scritta la stessa tabella nel file Trattiene\.txt\.")
# The help box that F1 opens, read as one.
GUIDA = box("Guida di Velmarin",
            r"Velmarin stampa su un embosser braille\b.* Stampante \(Alt\+P\): .* Caratteri per "
            r"Riga \(Alt\+A\): .* Righe per Pagina \(Alt\+R\): .* Copie da stampare \(Alt\+O\): "
            r".* Numeri pagina \(Alt\+N\): .* Prima pagina \(Alt\+I\): .* Carica File "
            r"\(Alt\+C\): .* Stampa Tabella \(Alt\+S\): .* Chiudi \(Alt\+H\): .* Numeri delle "
            r"pagine di stampa \(Alt\+T\): .* Fronte e retro \(Alt\+F\): .* "
            r"Riconosci codice \(Alt\+D\): .* "
            r"F1 apre questa guida\. .* Velmarin versione 1\.0\.0\. .* Non c'è alcuna garanzia\.")
# A 32-cell display, as Orca's log shows it: what it shows of a box's text when it opens.
CELLE = 32
# The button of the recognition of the embosser's code, and its box with the first question, which
# names the line where the answer is typed.
RICONOSCI = r"^Riconosci codice pulsante\.$"
DOMANDA_CELLA = [
    r"^Riconosci il codice dell'embosser\b",
    r"^Quali punti ha la cella del codice \d+\b.* Scrivere i numeri dei punti, per esempio 4, o 0 "
    r"per la cella vuota\. Se la cella non si legge: non so\. testo\.$",
]
# The braille pages' numbers: the list of the number's place by its label, and the check boxes.
NUMERI = r"^Numeri pagina casella combinata\.$"
PAGINE_STAMPA = r"^Numeri delle pagine di stampa casella di spunta\b"
FRONTE_RETRO = r"^Fronte e retro casella di spunta\b"
# The progress box, opened on its text as the read-only text that has the focus: the copies sent
# to a device that never answers.
COPIA = r"Invio della copia \d+ di 30000: \d+% del file\."
# The progress box's text on the braille display.
COPIA_MOSTRATA = re.compile(rf" Invio in corso dialogo ({COPIA}) +\$l sololet$")
ANNULLATO = box("Avviso", r"Invio annullato\. Copie inviate per intero: \d+ di 30000\.( .*)?")
# Orca's Where Am I (desktop layout).
DOVE = "KP_Enter"

# Each step: what it shows, the keys pressed, what must be heard after them, in this order (other
# utterances may come between), and what the braille display must show, in the same way. Four
# queues: the embosser "Braille" first, the laser printer "Laser" the default, "Trattiene",
# which holds every job until someone releases it, and "Zitta", whose device never answers.
PASSI = [
    ("start-up: the window as a window, the printer box by its name with the default printer",
     [], [FINESTRA, STAMPANTE, r"^Laser\.$"], [r" cornice Stampante Laser casella combinata$"]),
    ("Up moves from the printer shown to the one before it", ["Up"], [r"^Braille$"]),
    ("Down comes back to it", ["Down"], [r"^Laser$"]),
    ("Up again: the table will go to the embosser", ["Up"], [r"^Braille$"]),
    ("Tab: characters per line with its whole value", ["Tab"],
     [r"^Caratteri per Riga testo\.$", r"^29 selezionato\.$"],
     [r" cornice Caratteri per Riga 29 \$l$"]),
    ("Tab: lines per page", ["Tab"], [r"^Righe per Pagina testo\.$", r"^27 selezionato\.$"]),
    ("Tab: copies", ["Tab"], [r"^Copie da stampare testo\.$", r"^1 selezionato\.$"]),
    ("Tab: the braille list by its label, on the table the settings kept", ["Tab"],
     [BRAILLE, r"^Italiano, 6 punti\.$"],
     [r" cornice Braille Italiano, 6 punti casella combinata$"]),
    ("Up moves from the table shown to the item before it", ["Up"],
     [r"^Nessuna traduzione\.$"]),
    ("Down, Down: on past it to the 8-dot table", ["Down", "Down"],
     [r"^Italiano, 6 punti\.$", r"^Italiano informatico, 8 punti\.$"]),
    ("Up: back to the 6-dot table, which Chiudi keeps", ["Up"], [r"^Italiano, 6 punti\.$"]),
    ("Tab: the page number's place by its label, at the top by default", ["Tab"],
     [NUMERI, r"^In alto\.$"]),
    ("Down: at the bottom, which Chiudi keeps", ["Down"], [r"^In basso\.$"]),
    ("Tab: the first page's number", ["Tab"], [r"^Prima pagina testo\.$", r"^1 selezionato\.$"]),
    ("Tab: Carica File", ["Tab"], [r"^Carica File pulsante\.$"],
     [r" cornice Carica File pulsante$"]),
    ("Tab: Stampa Tabella", ["Tab"], [r"^Stampa Tabella pulsante\.$"]),
    ("Tab: Chiudi", ["Tab"], [r"^Chiudi pulsante\.$"]),
    ("Tab: the print page numbers, checked", ["Tab"], [PAGINE_STAMPA + r" spuntata\.$"]),
    ("Tab: interpoint, not checked", ["Tab"], [FRONTE_RETRO + r" non spuntata\.$"]),
    ("Space checks it, which Chiudi keeps", ["space"], [r"^spuntata$"]),
    ("Tab: Riconosci codice", ["Tab"], [RICONOSCI]),
    ("Tab round to the printer box", ["Tab"], [STAMPANTE, r"^Braille\.$"]),
    ("Enter on the printer box: the confirmation, whole", ["Return"], *CONFERMA),
    ("Esc: back in the window, announced as a window", ["Escape"],
     [FINESTRA, STAMPANTE, r"^Braille\.$"]),
    ("letters in the characters box, then Enter", ["Tab", "ctrl+a", "a", "b", "c", "Return"],
     [r"^Caratteri per Riga testo\.$"] + CONFERMA[0], CONFERMA[1]),
    ("OK: the refusal, whole", ["Return"], *RIFIUTO),
    ("OK: back in the box, with its whole value", ["Return"],
     [FINESTRA, r"^Caratteri per Riga testo\.$", r"^abc\.$"]),
    ("29 again, then Enter", ["ctrl+a", "2", "9", "Return"], *CONFERMA),
    ("OK: the table job's summary, whole", ["Return"], *RIEPILOGO),
    ("OK: back in the box", ["Return"], [FINESTRA, r"^Caratteri per Riga testo\.$", r"^29\.$"]),
    ("Tab to Carica File", ["Tab"] * 6, [r"^Carica File pulsante\.$"]),
    ("Enter: the file chooser, by its title", ["Return"], [r"^Carica File dialogo\b"]),
    ("Esc closes the chooser", ["Escape"], [FINESTRA, r"^Carica File pulsante\.$"]),
    ("Tab round to the printer box, Down twice: the queue that holds its jobs",
     ["Tab"] * 6 + ["Down", "Down"], [r"^Trattiene$"]),
    ("Enter: the confirmation", ["Return"], *CONFERMA),
    ("OK: the summary opens with where the table waits, and why", ["Return"], *IN_CODA),
    ("OK: back in the printer box", ["Return"], [FINESTRA, STAMPANTE, r"^Trattiene\.$"]),
    # A file of printer codes sent 30000 times to the queue whose device never answers: the
    # progress box stays until Esc, and its text changes with each copy.
    ("Down: the queue whose device never answers", ["Down"], [r"^Zitta$"]),
    ("Alt+O: 30000 copies", ["alt+o", "ctrl+a", "3", "0", "0", "0", "0"],
     [r"^Copie da stampare testo\.$"]),
    ("Alt+C: the file chooser", ["alt+c"], [r"^Carica File dialogo\b"]),
    ("the file's name, then Enter: the confirmation",
     ["asciitilde", "slash", "t", "period", "t", "x", "t", "Return"], *CONFERMA),
    ("OK: the progress box opens on its text, shown whole", ["Return"],
     [r"^Invio in corso dialogo\.?$", SOLA_LETTURA, rf"^{COPIA}$"],
     [COPIA_MOSTRATA.pattern]),
    # Told anew every few seconds, once the screen reader has had the text before: the new text
    # heard, and shown whole on the display (the run's end checks that it is a new one).
    ("the text changes: heard and shown anew", [], [SOLA_LETTURA, rf"^{COPIA}$"],
     [COPIA_MOSTRATA.pattern], 60),
    ("Esc: what was sent", ["Escape"], *ANNULLATO),
    ("OK: back in the window, Up to the queue that holds its jobs", ["Return", "alt+p", "Up"],
     [FINESTRA, r"^Trattiene$"]),
    # Each control's access key: a box's key takes the focus there, a button's runs its command,
    # and Orca's Where Am I (KP_Enter) tells the key, with Orca's own settings.
    ("Shift+Tab: Riconosci codice", ["shift+Tab"], [RICONOSCI]),
    ("Where Am I tells its key", [DOVE], [RICONOSCI, r"^Alt\+D$"]),
    ("Shift+Tab: interpoint", ["shift+Tab"], [FRONTE_RETRO]),
    ("Where Am I tells its key", [DOVE], [FRONTE_RETRO, r"^Alt\+F$"]),
    ("Shift+Tab: the print page numbers", ["shift+Tab"], [PAGINE_STAMPA]),
    # Qt tells a check box's key in the caption's own case.
    ("Where Am I tells its key", [DOVE], [PAGINE_STAMPA, r"^Alt\+t$"]),
    ("Shift+Tab: Chiudi", ["shift+Tab"], [r"^Chiudi pulsante\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Chiudi pulsante\.$", r"^Alt\+H$"]),
    ("Shift+Tab: Stampa Tabella", ["shift+Tab"], [r"^Stampa Tabella pulsante\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Stampa Tabella pulsante\.$", r"^Alt\+S$"]),
    ("Shift+Tab: Carica File", ["shift+Tab"], [r"^Carica File pulsante\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Carica File pulsante\.$", r"^Alt\+C$"]),
    ("Alt+A: the characters box", ["alt+a"], [r"^Caratteri per Riga testo\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Caratteri per Riga testo\.$", r"^Alt\+A$"]),
    ("Alt+R: the lines box", ["alt+r"], [r"^Righe per Pagina testo\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Righe per Pagina testo\.$", r"^Alt\+R$"]),
    ("Alt+O: the copies box", ["alt+o"], [r"^Copie da stampare testo\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Copie da stampare testo\.$", r"^Alt\+O$"]),
    ("Alt+N: the page number's place", ["alt+n"], [NUMERI, r"^In basso\.$"]),
    ("Where Am I tells its key", [DOVE], [NUMERI, r"^Alt\+N$"]),
    ("Alt+I: the first page's number", ["alt+i"], [r"^Prima pagina testo\.$"]),
    ("Where Am I tells its key", [DOVE], [r"^Prima pagina testo\.$", r"^Alt\+I$"]),
    ("Alt+P: the printer box, which has no label to hold the key", ["alt+p"], [STAMPANTE]),
    ("Where Am I tells its key", [DOVE], [STAMPANTE, r"^Alt\+P$"]),
    ("Alt+C: the file chooser", ["alt+c"], [r"^Carica File dialogo\b"]),
    ("Esc closes it", ["Escape"], [FINESTRA, STAMPANTE]),
    ("Alt+S: the table's confirmation", ["alt+s"], *CONFERMA),
    ("Esc: nothing printed", ["Escape"], [FINESTRA, STAMPANTE]),
    ("F1: the help, whole, with the keys, the version and the licence", ["F1"], *GUIDA),
    ("OK: back in the window", ["Return"], [FINESTRA, STAMPANTE]),
    ("Alt+D: the recognition's box, and its first question where the answer is typed",
     ["alt+d"], DOMANDA_CELLA),
    ("Esc: the recognition cancelled, said whole", ["Escape"],
     *box("Avviso", r"Riconoscimento annullato: il codice dell'embosser non è cambiato\.")),
    ("OK: back in the window", ["Return"], [FINESTRA, STAMPANTE]),
]
# Never heard: the main window as a dialog.
MAI = [rf"^{CAPTION} dialogo\b"]


class Fallito(Exception):
    pass


def muori_col_padre():
    # Run in each child before it starts: it is killed when this script ends, however it ends.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def spazio_pid_proprio():
    """The prefix that runs Orca in a PID namespace of its own, or [] where none can be made.

    Orca refuses to start while another Orca runs as the same user (a user's own screen reader,
    another run of this test): in its own namespace it sees none, and it ends with it."""
    prefisso = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.getuid() != 0:
        prefisso.insert(1, "--map-current-user")
    try:
        prova = subprocess.run(prefisso + ["true"], capture_output=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return []
    return prefisso if prova.returncode == 0 else []


class Ascolto:
    """One run: the desktop, Orca, the print server and Velmarin, then the steps."""

    def __init__(self, velmarin, fine):
        self.velmarin = Path(velmarin)
        self.fine = fine  # the run's deadline, time.monotonic()
        self.processi = []  # (name, Popen), stopped in reverse order
        self.base = Path(tempfile.mkdtemp(prefix="velmarin-orca."))
        # cupsd, run as root, hands work to the user lp, who must reach its folders.
        self.base.chmod(0o755)
        self.server = self.base / "server"
        self.server_avviato = False
        self.sordo = None
        self.parlato_file = self.base / "parlato.txt"
        self.parlato = []
        # Orca's debug log, and the braille lines read from it so far.
        self.registro_orca = self.base / "orca-debug.txt"
        self.braille = []
        self.letti_registro = 0
        self.resto_registro = b""
        self.braille_aperta = None  # a braille line whose text goes on in the log's next lines
        # What a 32-cell display shows of each braille line (None where Orca logged none).
        self.visibili = []
        self.visibile_aperto = None
        self.trascrizione = []  # (step, utterances, braille lines, what the display shows of them)
        self.env = self.ambiente()

    # -- the private environment -----------------------------------------------------------

    def ambiente(self):
        b = self.base
        for d in ("home", "config", "data", "cache", "state", "app", "lavoro", "orca", "uscita"):
            (b / d).mkdir()
        (b / "runtime").mkdir(mode=0o700)
        # Nothing of the caller's session: a fresh environment with the search path alone.
        env = {
            "PATH": PERCORSO,
            "HOME": str(b / "home"),
            "XDG_CONFIG_HOME": str(b / "config"),
            "XDG_DATA_HOME": str(b / "data"),
            "XDG_CACHE_HOME": str(b / "cache"),
            "XDG_STATE_HOME": str(b / "state"),
            "XDG_RUNTIME_DIR": str(b / "runtime"),
            "LANG": "C.UTF-8",
            "LANGUAGE": "it",
            "GSETTINGS_BACKEND": "memory",
        }
        # Under the sanitizer run, its suppressions of the libraries' own leaks (its other options
        # are for the suite's programs: X's own libraries do not pass its strict string checks).
        if "LSAN_OPTIONS" in os.environ:
            env["LSAN_OPTIONS"] = os.environ["LSAN_OPTIONS"]
        # libao's null driver: speech is synthesised and thrown away.
        (b / "home" / ".libao").write_text("default_driver=null\n")
        sd = b / "config" / "speech-dispatcher"
        (sd / "modules").mkdir(parents=True)
        (sd / "speechd.conf").write_text(
            'AudioOutputMethod "libao"\n'
            'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
            'DefaultModule espeak-ng\n'
            'DefaultLanguage "it"\n'
            # Orca talks to the server started here; it must never start one of its own.
            'DisableAutoSpawn\n')
        (sd / "modules" / "espeak-ng.conf").write_text("")
        env["SPEECHD_ADDRESS"] = "unix_socket:" + str(b / "runtime" / "speechd.sock")
        # With a settings file Orca asks no first-run questions. No key echo: only what the
        # program shows is spoken. Braille on: with no display attached Orca still logs each line
        # it would show.
        (b / "orca" / "user-settings.conf").write_text(
            '{"general": {"enableKeyEcho": false, "enableEchoByCharacter": false,\n'
            '             "enableEchoByWord": false, "enableBraille": true,\n'
            '             "enableSound": false, "enableSpeech": true,\n'
            '             "speechServerFactory": "speechdispatcherfactory"},\n'
            ' "profiles": {"default": {"profile": ["Default", "default"]}},\n'
            ' "pronunciations": {}, "keybindings": {}}\n')
        shutil.copy(QUI / "orca-customizations.py", b / "orca" / "orca-customizations.py")
        env["VELMARIN_ORCA_PARLATO"] = str(self.parlato_file)
        return env

    def avvia(self, nome, argv, **opzioni):
        opzioni.setdefault("env", self.env)
        opzioni.setdefault("stdin", subprocess.DEVNULL)
        if "stdout" not in opzioni:
            registro = open(self.base / f"{nome}.log", "wb")
            opzioni["stdout"] = registro
            opzioni["stderr"] = subprocess.STDOUT
        p = subprocess.Popen(argv, preexec_fn=muori_col_padre, **opzioni)
        self.processi.append((nome, p))
        return p

    def attendi(self, condizione, entro, cosa):
        limite = min(time.monotonic() + entro, self.fine)
        while time.monotonic() < limite:
            valore = condizione()
            if valore:
                return valore
            time.sleep(0.05)
        raise Fallito(f"{cosa}: not within {entro} s")

    def comando(self, argv, **opzioni):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=60,
                              **opzioni)

    def avvia_desktop(self):
        lettura, scrittura = os.pipe()
        # Keys are held a moment (premi): with no autorepeat for a minute, a slow moment of the
        # machine never types one twice.
        self.avvia("xvfb", ["Xvfb", "-displayfd", str(scrittura), "-nolisten", "tcp",
                            "-ardelay", "60000", "-screen", "0", "1024x768x24"],
                   pass_fds=[scrittura])
        os.close(scrittura)
        with os.fdopen(lettura) as f:
            schermo = f.readline().strip()
        if not schermo:
            raise Fallito("Xvfb did not start: " + self.coda("xvfb"))
        self.env["DISPLAY"] = ":" + schermo

        lettura, scrittura = os.pipe()
        self.avvia("dbus", ["dbus-daemon", "--session", "--nofork",
                            f"--print-address={scrittura}"], pass_fds=[scrittura])
        os.close(scrittura)
        with os.fdopen(lettura) as f:
            indirizzo = f.readline().strip()
        if not indirizzo:
            raise Fallito("the D-Bus session did not start: " + self.coda("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = indirizzo

        self.avvia("openbox", ["openbox", "--sm-disable"])
        # Asks for a property that only a window manager keeps.
        self.attendi(lambda: self.comando(["xdotool", "get_desktop"]).returncode == 0, 60,
                     "openbox")

        presa = Path(self.env["SPEECHD_ADDRESS"].split(":", 1)[1])
        self.avvia("speech-dispatcher", [
            "speech-dispatcher", "--run-single", "--timeout", "0",
            "--communication-method", "unix_socket", "--socket-path", str(presa),
            "--config-dir", str(self.base / "config" / "speech-dispatcher"),
            "--log-dir", str(self.base / "runtime")])
        self.attendi(presa.exists, 60, "speech-dispatcher")

    def avvia_orca(self):
        prefisso = spazio_pid_proprio()
        if not prefisso:
            altri = self.comando(["pgrep", "-u", str(os.getuid()), "-x", "orca"]).stdout.split()
            if altri:
                raise Fallito("another Orca runs as this user (PIDs " + " ".join(altri) +
                              ") and no PID namespace can be made here to keep the two apart: "
                              "Orca would refuse to start")
        self.avvia("orca", prefisso + ["orca", "-u", str(self.base / "orca"),
                                       "--debug-file", str(self.registro_orca)])
        try:
            self.attendi(lambda: "Lettore schermo attivo." in self.leggi(), 40, "Orca's start")
        except Fallito as e:
            raise Fallito(f"{e}; Orca's output: {self.coda('orca')}") from None

    def avvia_stampa(self):
        uscita = subprocess.run(
            ["bash", str(RADICE / "scripts" / "server-stampa.sh"), "start", str(self.server),
             "Braille", str(self.base / "uscita")],
            env=self.env, capture_output=True, text=True, timeout=60)
        self.server_avviato = True
        if uscita.returncode != 0:
            raise Fallito("the print server did not start: " + uscita.stderr)
        self.env["CUPS_SERVER"] = uscita.stdout.strip()
        # A device that never answers: it takes the connection and never reads or closes it. The
        # server's own folder of backends gets the system's socket backend to reach it.
        self.sordo = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sordo.bind(("127.0.0.1", 0))
        self.sordo.listen(8)
        for backend in ("/usr/lib/cups/backend/socket", "/usr/libexec/cups/backend/socket"):
            if os.path.exists(backend):
                os.symlink(backend, self.server / "bin" / "backend" / "socket")
                break
        zitta = f"socket://127.0.0.1:{self.sordo.getsockname()[1]}"
        for argv in (["lpadmin", "-p", "Laser", "-E", "-v", "velmarin:/Laser"],
                     ["lpadmin", "-p", "Zitta", "-E", "-v", zitta],
                     ["lpadmin", "-p", "Trattiene", "-E", "-v", "velmarin:/Trattiene", "-o",
                      "job-hold-until-default=indefinite"],
                     ["lpadmin", "-d", "Laser"]):
            r = self.comando(argv)
            if r.returncode != 0:
                raise Fallito(" ".join(argv) + ": " + r.stderr)

    def avvia_velmarin(self):
        # A copy of its own: the settings file is written beside the program.
        programma = self.base / "app" / "velmarin"
        shutil.copy(self.velmarin, programma)
        # The braille table chosen in an earlier run, kept beside the program.
        # A file of printer codes (an ESC at once), sent as it is, in the chooser's first folder.
        (self.base / "home" / "t.txt").write_bytes(b"\x1b@riga\r\n")
        (self.base / "app" / "Velmarin.ini").write_bytes(
            SCELTA_BRAILLE + b"Righe=27\r\nCaratteri=29\r\n")
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        return self.avvia("velmarin", [str(programma)], env=env, cwd=self.base / "lavoro")

    # -- what Orca says -------------------------------------------------------------------

    def leggi(self):
        try:
            with open(self.parlato_file, encoding="utf-8") as f:
                righe = f.read().split("\n")
        except FileNotFoundError:
            return self.parlato
        # The last piece may be a line still being written.
        self.parlato = [r.strip() for r in righe[:-1]]
        return self.parlato

    def leggi_braille(self):
        """The lines Orca has shown on the braille display so far, each as Orca logs it."""
        try:
            with open(self.registro_orca, "rb") as f:
                f.seek(self.letti_registro)
                nuovo = f.read()
        except FileNotFoundError:
            return self.braille
        self.letti_registro += len(nuovo)
        righe = (self.resto_registro + nuovo).split(b"\n")
        self.resto_registro = righe.pop()
        # A line break in a braille line goes on in the log's next line, after 18 spaces: the
        # pieces are joined with a space, as the transcript of speech joins them. So does the
        # part of the line the display shows (VISIBLE, logged after the line).
        for riga in righe:
            testo = riga.decode("utf-8", errors="replace")
            if self.braille_aperta is not None:
                self.braille_aperta += " " + testo[18:]
            elif self.visibile_aperto is not None:
                self.visibile_aperto += " " + testo[18:]
            elif "BRAILLE LINE:  '" in testo:
                self.braille_aperta = testo.split("BRAILLE LINE:  '", 1)[1]
            elif "VISIBLE:  '" in testo:
                self.visibile_aperto = testo.split("VISIBLE:  '", 1)[1]
            else:
                continue
            if self.braille_aperta is not None and self.braille_aperta.endswith("'"):
                self.braille.append(self.braille_aperta[:-1])
                self.visibili.append(None)
                self.braille_aperta = None
            elif self.visibile_aperto is not None:
                fine = re.search(r"', cursor=-?\d+$", self.visibile_aperto)
                if fine:
                    if self.visibili:
                        self.visibili[-1] = self.visibile_aperto[:fine.start()]
                    self.visibile_aperto = None
        return self.braille

    def premi(self, tasto):
        # Held a moment, as a hand holds a key. Qt's bridge keeps each key event until the screen
        # reader has seen it; a release that reaches it while the box that its press closes still
        # stands is leaked once that box is gone (Qt 6.4), as the sanitizers' run reports.
        for azione in ("keydown", "keyup"):
            r = self.comando(["xdotool", azione, tasto])
            if r.returncode != 0:
                raise Fallito(f"xdotool {azione} {tasto}: {r.stderr}")
            if azione == "keydown":
                time.sleep(0.3)

    def passo(self, nome, tasti, attesi, braille=(), entro=20):
        """Presses the keys, then waits until the utterances `attesi` were heard in this order and
        the braille lines `braille` were shown in this order (others may come between), for at
        most `entro` seconds."""
        inizio, inizio_braille = len(self.leggi()), len(self.leggi_braille())
        for t in tasti:
            self.premi(t)
            time.sleep(0.15)

        def in_ordine(attesi, righe):
            i = 0
            for riga in righe:
                if i < len(attesi) and re.search(attesi[i], riga):
                    i += 1
            return i == len(attesi)

        def arrivati():
            return (in_ordine(attesi, self.leggi()[inizio:]) and
                    in_ordine(braille, self.leggi_braille()[inizio_braille:]))

        try:
            self.attendi(arrivati, entro, f"step \"{nome}\"")
        except Fallito:
            nuovi, mostrati = self.leggi()[inizio:], self.leggi_braille()[inizio_braille:]
            self.trascrizione.append((nome, nuovi, mostrati, self.visibili[inizio_braille:]))
            def mancanti(attesi, righe):
                if in_ordine(attesi, righe):
                    return "nothing"
                return [a for a in attesi if not any(re.search(a, r) for r in righe)] or "the order"

            raise Fallito(f"step \"{nome}\": expected in this order {attesi}, not heard: "
                          f"{mancanti(attesi, nuovi)}; on the braille display in this order "
                          f"{list(braille)}, not shown: {mancanti(braille, mostrati)}") from None
        # The step is over when Orca falls silent.
        conteggio, quando = len(self.parlato), time.monotonic()
        while time.monotonic() - quando < SILENZIO and time.monotonic() < self.fine:
            time.sleep(0.05)
            if len(self.leggi()) != conteggio:
                conteggio, quando = len(self.parlato), time.monotonic()
        self.trascrizione.append((nome, self.parlato[inizio:],
                                  self.leggi_braille()[inizio_braille:],
                                  self.visibili[inizio_braille:]))

    # -- the run ---------------------------------------------------------------------------

    def esegui(self):
        self.avvia_desktop()
        self.avvia_orca()
        self.avvia_stampa()
        velmarin = self.avvia_velmarin()
        for nome, tasti, attesi, *braille in PASSI:
            if velmarin.poll() is not None:
                raise Fallito(f"Velmarin ended before step \"{nome}\": {self.coda('velmarin')}")
            self.passo(nome, tasti, attesi, *braille)

        # Esc in the window closes the program, settings written.
        inizio = len(self.leggi())
        self.premi("Escape")
        try:
            codice = velmarin.wait(timeout=max(1, min(20, self.fine - time.monotonic())))
        except subprocess.TimeoutExpired:
            raise Fallito("Esc did not close the program") from None
        self.trascrizione.append(("Esc closes the program", self.leggi()[inizio:], [], []))
        if codice != 0:
            raise Fallito(f"Velmarin ended with code {codice}: {self.coda('velmarin')}")
        impostazioni = (self.base / "app" / "Velmarin.ini").read_bytes()
        for riga in (b"Righe=27\r\n", b"Caratteri=29\r\n", SCELTA_BRAILLE,
                     b"NumeriPagina=basso\r\n", b"FronteRetro=si\r\n"):
            if riga not in impostazioni:
                raise Fallito(f"the settings file lacks {riga!r}: {impostazioni!r}")
        # Only what was changed is written.
        for chiave in (b"PagineStampa=", b"PrimaPagina="):
            if chiave in impostazioni:
                raise Fallito(f"the settings file has {chiave!r}, never changed: {impostazioni!r}")

        # Each box's text heard once, and shown whole on the braille display, which opens at the
        # text's start.
        for nome, righe, mostrate, visibili in self.trascrizione:
            for testo in [righe[i + 1] for i in range(len(righe) - 1)
                          if re.search(SOLA_LETTURA, righe[i])]:
                if sum(testo in r for r in righe) > 1:
                    raise Fallito(f"step \"{nome}\": the box's text heard more than once: {testo}")
                intere = [v for r, v in zip(mostrate, visibili)
                          if re.search(rf" (allerta|dialogo) {re.escape(testo)} ", r)]
                if not intere:
                    raise Fallito(f"step \"{nome}\": the box's text not whole on the braille "
                                  f"display: {testo}")
                # All of it when it fits, else its first cells (a word cut may end them sooner).
                inizio = testo[:CELLE]
                if not any(v and (v.startswith(inizio) or
                                  (inizio.startswith(v) and len(v) >= CELLE // 2))
                           for v in intere):
                    raise Fallito(f"step \"{nome}\": the display does not open at the start of "
                                  f"the box's text {testo!r}, it shows {intere!r}")

        # The progress box's text, told anew as it changes: each text heard once (in whichever
        # step), each text shown on the display heard too, and a new one after the first.
        sentite, mostrate = [], []
        for nome, righe, linee, _ in self.trascrizione:
            sentite += [r for r in righe if re.fullmatch(COPIA, r)]
            for m in filter(None, map(COPIA_MOSTRATA.search, linee)):
                if not mostrate or mostrate[-1] != m.group(1):
                    mostrate.append(m.group(1))
        if len(set(sentite)) != len(sentite):
            raise Fallito(f"the progress box's text heard more than once: {sentite}")
        if len(set(mostrate)) < 2:
            raise Fallito(f"the progress box's text never shown anew on the display: {mostrate}")
        if not set(mostrate) <= set(sentite) or len(mostrate) > len(sentite):
            raise Fallito(f"the progress box's text shown more often than heard: shown "
                          f"{mostrate}, heard {sentite}")

        for riga in self.parlato:
            for mai in MAI:
                if re.search(mai, riga):
                    raise Fallito(f"heard \"{riga}\": the window announced as a dialog")

        # The table really went to the embosser chosen with the arrow keys.
        lavori = sorted((self.base / "uscita").glob("lavoro-*.bin"))
        if len(lavori) != 1 or lavori[0].stat().st_size != 1938:
            raise Fallito("expected one job of 1938 bytes, the print server holds: " +
                          ", ".join(f"{p.name} ({p.stat().st_size} bytes)" for p in lavori))
        for coda, attesi in (("Braille", 1), ("Laser", 0), ("Trattiene", 0)):
            completati = self.comando(["lpstat", "-W", "completed", "-o", coda]).stdout
            if len(completati.splitlines()) != attesi:
                raise Fallito(f"queue {coda}: expected {attesi} completed job(s), "
                              f"the server lists: {completati!r}")
        # The table that waited is still there, whole, for someone to release it.
        trattenuti = self.comando(["lpstat", "-o", "Trattiene"]).stdout
        if len(trattenuti.splitlines()) != 1:
            raise Fallito(f"queue Trattiene: expected the held table, the server lists: {trattenuti!r}")

    def coda(self, nome, righe=15):
        try:
            testo = (self.base / f"{nome}.log").read_text(errors="replace")
        except OSError:
            return "(no output)"
        return "\n".join(testo.splitlines()[-righe:]) or "(no output)"

    def ferma(self):
        for nome, p in reversed(self.processi):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    # Orca sometimes hangs on its way out.
                    p.kill()
                    p.wait(timeout=5)
        if self.server_avviato:
            subprocess.run(["bash", str(RADICE / "scripts" / "server-stampa.sh"), "stop",
                            str(self.server)], env=self.env, capture_output=True, timeout=60)
        if self.sordo is not None:
            self.sordo.close()
        shutil.rmtree(self.base, ignore_errors=True)

    def stampa_trascrizione(self):
        for nome, righe, mostrate, visibili in self.trascrizione:
            print(f"  -- {nome}")
            for r in righe:
                print(f"       {r}")
            for r, v in zip(mostrate, visibili):
                print(f"     ⠿ {r}")
                if v is not None and v != r:
                    print(f"       (32 cells: {v})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmarin", required=True, help="the Qt program to listen to")
    parser.add_argument("--volte", type=int, default=1, help="how many runs (each from scratch)")
    args = parser.parse_args()

    mancanti = sorted({f"{p} (package {d})" for p, d in PROGRAMMI.items()
                       if not shutil.which(p, path=PERCORSO)})
    if mancanti:
        print("orca test: missing " + ", ".join(mancanti) +
              "; scripts/dipendenze.sh test installs them", file=sys.stderr)
        return 1
    # Stopped by the suite or by hand: still stop every process of the run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    riusciti = 0
    for volta in range(1, args.volte + 1):
        inizio = time.monotonic()
        ascolto = Ascolto(args.velmarin, inizio + DURATA_MASSIMA)
        print(f"== run {volta} of {args.volte}: what Orca spoke", flush=True)
        try:
            ascolto.esegui()
            riusciti += 1
            esito = "heard as expected"
        except Fallito as e:
            esito = f"FAILED: {e}"
        finally:
            ascolto.ferma()
        ascolto.stampa_trascrizione()
        print(f"== run {volta}: {esito} ({time.monotonic() - inizio:.0f} s)", flush=True)
    print(f"{riusciti} passed, {args.volte - riusciti} failed")
    return 0 if riusciti == args.volte else 1


if __name__ == "__main__":
    sys.exit(main())
