#include "Decodifica.h"

namespace velmarin {

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F (0 where it has none: the byte's own
// code point stands).
constexpr char16_t kCp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool iniziaCon(std::string_view s, std::string_view prefisso) {
    return s.substr(0, prefisso.size()) == prefisso;
}

}  // namespace

void RiconoscimentoCodifica::aggiungi(std::string_view byte) {
    if (inizio_.size() < 3) inizio_ += byte.substr(0, 3 - inizio_.size());
    for (unsigned char b : byte) {
        if (!valido_) return;
        if (seguito_ > 0) {
            if ((b & 0xC0) != 0x80) {
                valido_ = false;
                return;
            }
            parziale_ = (parziale_ << 6) | (b & 0x3F);
            if (--seguito_ == 0 && (parziale_ < minimo_ || parziale_ > 0x10FFFF ||
                                    (parziale_ >= 0xD800 && parziale_ <= 0xDFFF)))
                valido_ = false;
            continue;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF) {
            seguito_ = 1, minimo_ = 0x80, parziale_ = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            seguito_ = 2, minimo_ = 0x800, parziale_ = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            seguito_ = 3, minimo_ = 0x10000, parziale_ = b & 0x07;
        } else {
            valido_ = false;
        }
    }
}

CodificaTesto RiconoscimentoCodifica::codifica() const {
    if (iniziaCon(inizio_, "\xEF\xBB\xBF")) return CodificaTesto::Utf8;
    if (iniziaCon(inizio_, "\xFF\xFE")) return CodificaTesto::Utf16Le;
    if (iniziaCon(inizio_, "\xFE\xFF")) return CodificaTesto::Utf16Be;
    return valido_ && seguito_ == 0 ? CodificaTesto::Utf8 : CodificaTesto::Windows1252;
}

void Decodificatore::decodifica(std::string_view byte, std::u32string& uscita) {
    std::string dati = resto_ + std::string(byte);
    resto_.clear();
    std::string_view s(dati);
    if (inizio_) {
        const std::string_view bom = codifica_ == CodificaTesto::Utf8 ? "\xEF\xBB\xBF"
                                     : codifica_ == CodificaTesto::Utf16Le ? "\xFF\xFE"
                                     : codifica_ == CodificaTesto::Utf16Be ? "\xFE\xFF"
                                                                           : "";
        if (s.size() < bom.size() && iniziaCon(bom, s)) {
            resto_ = dati;  // too few bytes yet to tell
            return;
        }
        inizio_ = false;
        if (!bom.empty() && iniziaCon(s, bom)) s.remove_prefix(bom.size());
    }
    std::size_t i = 0;
    switch (codifica_) {
    case CodificaTesto::Windows1252:
        for (unsigned char b : s) {
            const char16_t c = b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : 0;
            uscita += c ? char32_t(c) : char32_t(b);
        }
        return;
    case CodificaTesto::Utf16Le:
    case CodificaTesto::Utf16Be: {
        const bool le = codifica_ == CodificaTesto::Utf16Le;
        auto unita = [&](std::size_t k) {
            const auto a = static_cast<unsigned char>(s[k]), b = static_cast<unsigned char>(s[k + 1]);
            return static_cast<char32_t>(le ? a | (b << 8) : (a << 8) | b);
        };
        while (i + 2 <= s.size()) {
            const char32_t u = unita(i);
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (i + 4 > s.size()) break;
                const char32_t v = unita(i + 2);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    uscita += 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                    i += 4;
                    continue;
                }
                uscita += 0xFFFD;
            } else {
                uscita += u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u;
            }
            i += 2;
        }
        resto_ = std::string(s.substr(i));
        return;
    }
    case CodificaTesto::Utf8:
        while (i < s.size()) {
            const auto b = static_cast<unsigned char>(s[i]);
            int n = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2
                                : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
            if (n < 0) {
                uscita += 0xFFFD;
                ++i;
                continue;
            }
            if (i + static_cast<std::size_t>(n) >= s.size()) {
                // Cut at the piece's end: the rest comes with the next piece, if it is valid.
                bool seguiti = true;
                for (std::size_t k = i + 1; k < s.size(); ++k)
                    seguiti = seguiti && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
                if (n > 0 && seguiti) break;
            }
            char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
            bool ok = true;
            for (int k = 1; k <= n; ++k) {
                const std::size_t j = i + static_cast<std::size_t>(k);
                if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
            }
            const char32_t minimo = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
            if (!ok || (n > 0 && (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))) {
                uscita += 0xFFFD;
                ++i;
                continue;
            }
            uscita += c;
            i += static_cast<std::size_t>(n) + 1;
        }
        resto_ = std::string(s.substr(i));
        return;
    }
}

void Decodificatore::fine(std::u32string& uscita) {
    if (!resto_.empty()) {
        if (inizio_) {
            // A file shorter than its would-be mark: its bytes are text after all.
            inizio_ = false;
            const std::string r = std::move(resto_);
            resto_.clear();
            decodifica(r, uscita);
        }
        if (!resto_.empty()) uscita += 0xFFFD;
    }
    resto_.clear();
}

}  // namespace velmarin
