// The embosser's code: the byte that makes each braille cell, read off a liblouis display table
// once, cell by cell, each checked by reading it back (liblouis gives a space for a cell it
// cannot express, silently). A cell without a byte here is never sent as some other cell.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Braille.h"

namespace velmarin {

class CodiceEmbosser {
public:
    // The code of the display table at `percorso` (a full path); nullopt when it gives no cell
    // at all (not a display table, or not there).
    static std::optional<CodiceEmbosser> DaTabella(const std::string& percorso);
    // From a byte per cell, -1 for none (the tests' own codes).
    explicit CodiceEmbosser(const std::array<int, 256>& byte) : byte_(byte) {}

    // The byte of the cell with these dots, or -1.
    int byte(unsigned punti) const { return byte_[punti & 0xFF]; }
    // Every cell of dots 1 to 6 has its byte.
    bool seiPunti() const;
    // Some cell with dot 7 or 8 has one: the code can be given an 8-dot table.
    bool ottoPunti() const;

private:
    std::array<int, 256> byte_;
};

// The display tables of liblouis's folder that are embossers' codes, with the cell of each byte
// read through liblouis, by file name: those that give a cell to most printable ASCII codes
// (not Unicode braille, nor a table of corrections), each marked with whether the translation
// can use it (DaTabella and seiPunti).
std::vector<CodiceCandidato> CodiciEmbosser();

}  // namespace velmarin
