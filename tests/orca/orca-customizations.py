# Orca loads this file from its preferences folder at start. It writes every utterance, one a
# line, to the file named by VELMARIN_ORCA_PARLATO, and speaks it as usual; and it writes Orca's
# own debug file (--debug-file) a line at a time, so that its braille lines can be read while Orca
# runs.
import os

import orca.debug as _debug
import orca.speech as _speech

_file = os.environ.get("VELMARIN_ORCA_PARLATO")


def _annota(funzione):
    def annotata(testo, *altri, **nominati):
        with open(_file, "a", encoding="utf-8") as f:
            f.write(str(testo).replace("\n", " ") + "\n")
        return funzione(testo, *altri, **nominati)

    return annotata


if _file:
    # Every utterance passes through one of these two.
    _speech._speak = _annota(_speech._speak)
    _speech.speakCharacter = _annota(_speech.speakCharacter)

if _debug.debugFile:
    _debug.debugFile.reconfigure(line_buffering=True)
