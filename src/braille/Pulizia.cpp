#include "Pulizia.h"

namespace velmarin {

namespace {

constexpr char32_t CR = 0x0D, LF = 0x0A, FF = 0x0C;

bool fineDiRiga(char32_t c) { return c == 0x85 || c == 0x2028 || c == 0x2029; }

// Formatting that shows nothing: the soft hyphen (the layout breaks lines itself), zero-width
// spaces and joiners, the word joiner, a byte order mark inside the text.
bool invisibile(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

}  // namespace

bool SpazioUnicode(char32_t c) {
    return c == 0x09 || c == 0x0B || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

Pulizia::Pulizia(DestinazionePulizia& destinazione, RegolaRighe regola)
    : destinazione_(destinazione), regola_(regola) {}

void Pulizia::svuota() {
    if (pronto_.empty()) return;
    destinazione_.testo(pronto_);
    pronto_.clear();
}

void Pulizia::finisciRiga() {
    svuota();
    if (!pezzoVuoto_ || !ffNellaRiga_) destinazione_.fineRiga();
    rigaAperta_ = false;
    pezzoVuoto_ = true;
    ffNellaRiga_ = false;
}

void Pulizia::aggiungi(std::u32string_view pezzo) {
    for (char32_t c : pezzo) {
        if (dopoCR_) {
            dopoCR_ = false;
            if (c == LF) continue;  // CR LF is one line end
        }
        if (c == CR || (c == LF && regola_ == RegolaRighe::AncheLf) || fineDiRiga(c)) {
            dopoCR_ = c == CR;
            finisciRiga();
            continue;
        }
        rigaAperta_ = true;
        if (c == FF) {
            svuota();
            if (!pezzoVuoto_) destinazione_.fineRiga();
            destinazione_.saltoPagina();
            pezzoVuoto_ = true;
            ffNellaRiga_ = true;
            continue;
        }
        if (invisibile(c)) continue;
        pezzoVuoto_ = false;
        pronto_ += SpazioUnicode(c) || c == LF ? U' ' : c;
        if (pronto_.size() >= 4096) svuota();
    }
    svuota();
}

void Pulizia::fine() {
    if (rigaAperta_) finisciRiga();
    dopoCR_ = false;
}

}  // namespace velmarin
