/*
 * Reads numbers typed by the user, in two independent steps. IsNumeric judges the whole text by
 * the regional separators and yields no value; Val takes the number at the start of the text, with
 * "." as its only decimal point, and never refuses. They can therefore differ on one text: with a
 * decimal comma, "1,5" is numeric, yet Val stops at the comma and gives 1.
 */
#include "Numeri.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace velmarin {

namespace {

bool cifra(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsNumeric(std::string_view testo, const FormatoNumeri& formato) {
    const auto inizio = testo.find_first_not_of(" \t");
    if (inizio == std::string_view::npos) return false;
    testo = testo.substr(inizio, testo.find_last_not_of(" \t") - inizio + 1);

    std::size_t i = 0;
    // Gives a zero character at the end of the text, so the tests below need no bounds check of
    // their own.
    const auto qui = [&] { return i < testo.size() ? testo[i] : '\0'; };
    if (qui() == '+' || qui() == '-') ++i;

    // Integer part: digits, a group separator only between two digits.
    std::size_t cifre = 0;
    // Group lengths are not checked: with "." as group separator, "1.2.3" passes as well as
    // "1.234".
    while (i < testo.size()) {
        if (cifra(testo[i])) {
            ++cifre;
            ++i;
        } else if (formato.separatoreMigliaia != '\0' && testo[i] == formato.separatoreMigliaia &&
                   cifre > 0 && cifra(testo[i - 1]) && i + 1 < testo.size() &&
                   cifra(testo[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    if (i < testo.size() && testo[i] == formato.separatoreDecimale) {
        ++i;
        while (i < testo.size() && cifra(testo[i])) {
            ++cifre;
            ++i;
        }
    }
    // One digit on either side is enough: with a decimal comma ",5" and "5," pass, while a lone
    // "," or sign does not.
    if (cifre == 0) return false;

    if (qui() == 'e' || qui() == 'E') {
        ++i;
        if (qui() == '+' || qui() == '-') ++i;
        // Stricter than Val: an "e" without digits makes the whole text not numeric.
        if (!cifra(qui())) return false;
        while (cifra(qui())) ++i;
    }
    return i == testo.size();
}

double Val(std::string_view testo) {
    std::size_t i = 0;
    // Runs before each character is looked at, so "1 2 3" reads as 123.
    const auto salta = [&] {
        while (i < testo.size() && (testo[i] == ' ' || testo[i] == '\t' || testo[i] == '\n')) ++i;
    };
    const auto qui = [&] {
        salta();
        return i < testo.size() ? testo[i] : '\0';
    };

    bool negativo = false;
    if (qui() == '+' || qui() == '-') {
        negativo = testo[i] == '-';
        ++i;
    }

    // A clean copy of the number for from_chars, which reads "." whatever the C locale says.
    std::string pulito;
    // For example "250" gives 3 and "0.004" gives -2. It serves only to tell overflow from
    // underflow at the end.
    std::int64_t ordine = 0;  // decimal position of the first significant digit
    bool significativa = false;
    while (cifra(qui())) {
        pulito += testo[i++];
        if (significativa || pulito.back() != '0') {
            significativa = true;
            ++ordine;
        }
    }
    const bool conInteri = !pulito.empty();
    bool conDecimali = false;
    if (qui() == '.') {
        ++i;
        pulito += '.';
        while (cifra(qui())) {
            pulito += testo[i++];
            conDecimali = true;
            if (!significativa) {
                if (pulito.back() == '0') {
                    --ordine;
                } else {
                    significativa = true;
                }
            }
        }
    }
    if (!conInteri && !conDecimali) return 0.0;
    // Zero whatever exponent follows, so the exponent is not read at all.
    if (!significativa) return 0.0;

    // An exponent only counts with at least one digit; otherwise reading stops before the "e".
    if (qui() == 'e' || qui() == 'E') {
        ++i;
        bool esponenteNegativo = false;
        if (qui() == '+' || qui() == '-') {
            esponenteNegativo = testo[i] == '-';
            ++i;
        }
        if (cifra(qui())) {
            // Far beyond any double's range either way, and well inside int64.
            constexpr std::int64_t tetto = 1'000'000'000;
            std::int64_t esponente = 0;
            while (cifra(qui())) {
                esponente = std::min(tetto, esponente * 10 + (testo[i++] - '0'));
            }
            if (esponenteNegativo) esponente = -esponente;
            ordine += esponente;
            // Added only once a digit is seen, so "5e" leaves "5" and reads as 5.
            pulito += 'e';
            pulito += std::to_string(esponente);
        }
    }

    double valore = 0.0;
    const auto [fine, errore] =
        std::from_chars(pulito.data(), pulito.data() + pulito.size(), valore);
    (void)fine;
    // from_chars reports too large and too small with the same error and leaves valore untouched.
    // The sign of the order decides: "1e400" has order 401 and gives infinity, "1e-400" has -399
    // and gives 0.
    if (errore == std::errc::result_out_of_range) {
        valore = ordine > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (errore != std::errc{}) {
        return 0.0;
    }
    if (valore == 0.0) return 0.0;  // no negative zero
    return negativo ? -valore : valore;
}

}  // namespace velmarin
