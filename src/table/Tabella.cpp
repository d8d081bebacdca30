#include "Tabella.h"

#include <cmath>
#include <limits>

namespace velmarin {

namespace {

// Characters per line rounded to the nearest whole number, halfway values to the even one, then
// divided by 8. Values whose count of groups cannot be held in 32 bits (infinity among them) give
// the largest count, which lays the whole table out as one line; values below 8 (and NaN), which
// the table command never lets through, give 1 so that every line still holds an entry.
std::int32_t gruppiPerRiga(double caratteri) {
    constexpr std::int32_t massimo = std::numeric_limits<std::int32_t>::max();
    if (!(caratteri >= 8.0)) return 1;
    if (caratteri >= 8.0 * 4294967296.0) return massimo;  // far past 8 * 2^31: no rounding needed
    const double sotto = std::floor(caratteri);
    const double resto = caratteri - sotto;
    double intero = sotto;
    if (resto > 0.5 || (resto == 0.5 && std::fmod(sotto, 2.0) != 0.0)) intero = sotto + 1.0;
    const auto gruppi = static_cast<std::int64_t>(intero) / 8;
    return gruppi > massimo ? massimo : static_cast<std::int32_t>(gruppi);
}

const std::string crlf = "\r\n";
const std::string ff = "\f";

}  // namespace

std::string NumeroInLettere(std::string_view testo) {
    const auto inizio = testo.find_first_not_of(' ');
    if (inizio == std::string_view::npos) return {};
    testo = testo.substr(inizio, testo.find_last_not_of(' ') - inizio + 1);

    std::string lettere;
    lettere.reserve(testo.size());
    for (char c : testo) {
        const int cifra = (c >= '1' && c <= '9') ? c - '0' : 0;
        lettere += "jabcdefghi"[cifra];
    }
    return lettere;
}

std::string VoceTabella(int n) {
    std::string voce = NumeroInLettere(std::to_string(n));
    voce += ' ';
    voce += static_cast<char>(static_cast<unsigned char>(n));
    voce += 'l';
    voce.append(n < 100 ? 3 : 2, ' ');
    return voce;
}

std::string Impaginazione::flussoStampante() const {
    std::string flusso;
    for (const auto& riga : righe) flusso += riga.formaStampante();
    return flusso;
}

std::string Impaginazione::copiaTesto() const {
    std::string copia;
    for (const auto& riga : righe) copia += riga.formaCopia();
    return copia;
}

Impaginazione ImpaginaTabella(double caratteri, double righe) {
    Impaginazione tabella;
    tabella.gruppiPerRiga = gruppiPerRiga(caratteri);
    tabella.parolaGruppo = tabella.gruppiPerRiga == 1 ? "gruppo" : "gruppi";
    tabella.pagine = 1;
    const std::int64_t larghezza = std::int64_t{8} * tabella.gruppiPerRiga;

    int numeroRiga = 1;
    RigaTabella corrente;
    for (int n = 32; n <= 255; ++n) {
        if (static_cast<std::int64_t>(corrente.voci.size()) >= larghezza) {
            const double numero = numeroRiga;
            if (numero < righe) {
                corrente.fineStampante = crlf;
                corrente.fineCopia = crlf;
                ++numeroRiga;
            } else if (numero == righe) {
                corrente.fineStampante = ff;
                corrente.fineCopia = ff + crlf;
                ++tabella.pagine;
                numeroRiga = 1;
            } else {
                // Past the page's last line number (R not a positive whole number): the printer
                // gets the lines run together, the copy still breaks them.
                corrente.fineCopia = crlf;
                ++numeroRiga;
            }
            tabella.righe.push_back(std::move(corrente));
            corrente = RigaTabella{};
        }
        corrente.voci += VoceTabella(n);
    }
    tabella.righe.push_back(std::move(corrente));
    return tabella;
}

std::string NomeFileCopia(std::string_view testoBox) {
    std::string nome(testoBox);
    const std::string_view vietati = "\\/:*?\"<>|";
    for (char& c : nome)
        if (static_cast<unsigned char>(c) < 32 || vietati.find(c) != std::string_view::npos)
            c = '_';
    // Windows takes these names for devices whatever follows a dot, and spaces before the dot.
    std::string base = nome.substr(0, nome.find('.'));
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool numerato = base.size() == 4 && (base.compare(0, 3, "COM") == 0 ||
                                               base.compare(0, 3, "LPT") == 0) &&
                          base[3] >= '1' && base[3] <= '9';
    if (numerato || base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        nome.insert(0, 1, '_');
    return nome + ".txt";
}

}  // namespace velmarin
