// Writes the tests' documents into a folder, for the Windows run to read them with both builds:
//   scrivi_documenti CARTELLA
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DocumentiProva.h"
#include "Pdf.h"

using namespace velmarin::test;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s CARTELLA\n", argv[0]);
        return 2;
    }
    const std::vector<std::pair<std::string, std::string>> documenti = {
        {"lettera.docx", docx()},
        {"lettera.odt", odt()},
        {"libro.epub", epub()},
        {"pagina.html", html()},
        {"nota.md", markdown()},
        {"lettera.pdf", ScriviPdf({{"Prima riga del testo che", "continua qui."}, {"Fine."}})},
        // Letters beyond ASCII, which reach the reader through poppler's UTF-16 and UTF-8.
        {"accenti.pdf",
         ScriviPdf({{"Perch\xE9 l\x92" "uomo \x93" "cos\xEC\x94 in citt\xE0:", "\x80 5 \x96 fine\x85"}})},
    };
    for (const auto& [nome, byte] : documenti) {
        std::ofstream f(std::string(argv[1]) + "/" + nome, std::ios::binary);
        f.write(byte.data(), static_cast<std::streamsize>(byte.size()));
        if (!f.flush()) {
            std::fprintf(stderr, "scrivi_documenti: %s non si scrive\n", nome.c_str());
            return 1;
        }
    }
    return 0;
}
