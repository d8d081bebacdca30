// The classification pass (ClassificaFile: the escape test, the line rule and the encoding) timed
// against its peer, a plain loop that reads the same file the same way (64 KiB blocks) and looks
// for CR or LF 16 bytes at a time with SSE2 compares, applying the same line rule and the same
// escape test at each line's start. Runs alternate after one untimed warm-up of each, with the
// file in the system's cache; each row prints min / median / max of both in GB/s and the ratio
// of the median speeds (ours / peer). It prints; it judges nothing. Built for Linux and Windows.
//
//   bench_classifica [--ripetizioni N] [--mib N] [--etichetta TEXT]
//
// --mib scales the files (256 by default: 256 MiB of lines, four times that without a line end).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <emmintrin.h>

#include "Invio.h"

namespace {

using namespace velmarin;
namespace fs = std::filesystem;

[[noreturn]] void muori(const std::string& perche) {
    std::fprintf(stderr, "bench_classifica: %s\n", perche.c_str());
    std::exit(1);
}

// The peer: the line ends found 16 bytes at a time, and at each line's start its first byte that
// is not a space compared with ESC. True when some line begins with ESC.
bool scansioneSse2(const std::string& percorso, RegolaRighe regola) {
    FileLettura file;
    if (!file.apri(percorso).empty()) muori("cannot open " + percorso);
    std::vector<char> blocco(LettoreRighe::kBuffer);
    const bool ancheLf = regola == RegolaRighe::AncheLf;
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    bool inizio = true, dopoCr = false;
    for (;;) {
        const std::ptrdiff_t letti = file.leggi(blocco.data(), blocco.size());
        if (letti < 0) muori("cannot read " + percorso);
        if (letti == 0) return false;
        const char* p = blocco.data();
        const auto n = static_cast<std::size_t>(letti);
        std::size_t i = 0;
        while (i < n) {
            if (inizio) {
                const char c = p[i++];
                if (dopoCr && c == '\n') {
                    dopoCr = false;
                    continue;
                }
                dopoCr = c == '\r';
                if (c == ' ' || c == '\r' || (ancheLf && c == '\n')) continue;
                if (c == '\x1b') return true;
                inizio = false;
                continue;
            }
            std::size_t fine = n;
            for (; i + 16 <= n; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                __m128i e = _mm_cmpeq_epi8(v, cr);
                if (ancheLf) e = _mm_or_si128(e, _mm_cmpeq_epi8(v, lf));
                if (const int m = _mm_movemask_epi8(e)) {
                    fine = i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
                    break;
                }
            }
            if (fine == n)
                for (; i < n; ++i)
                    if (p[i] == '\r' || (ancheLf && p[i] == '\n')) {
                        fine = i;
                        break;
                    }
            if (fine == n) {
                i = n;
                break;
            }
            dopoCr = p[fine] == '\r';
            inizio = true;
            i = fine + 1;
        }
    }
}

double secondi(const std::function<void()>& fai) {
    const auto t0 = std::chrono::steady_clock::now();
    fai();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Misure {
    std::vector<double> gbs;
    double mediana() const {
        std::vector<double> v = gbs;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::string testo() const {
        char b[96];
        std::snprintf(b, sizeof b, "%.2f / **%.2f** / %.2f GB/s", *std::min_element(gbs.begin(), gbs.end()),
                      mediana(), *std::max_element(gbs.begin(), gbs.end()));
        return b;
    }
};

void riga(const std::string& lavoro, const fs::path& file, int ripetizioni) {
    const std::string percorso = file.string();
    const double byte = static_cast<double>(fs::file_size(file));
    auto nostro = [&] {
        const auto c = ClassificaFile(percorso);
        if (!c || c->escape) muori("ClassificaFile did not read " + percorso + " as text");
    };
    auto loro = [&] {
        if (scansioneSse2(percorso, kRegolaRighe)) muori("the scan found ESC in " + percorso);
    };
    nostro();
    loro();
    Misure noi, essi;
    for (int i = 0; i < ripetizioni; ++i) {
        noi.gbs.push_back(byte / secondi(nostro) / 1e9);
        essi.gbs.push_back(byte / secondi(loro) / 1e9);
    }
    std::printf("| %s | %s | a plain SSE2 CR/LF scan | %s | %.2f |\n", lavoro.c_str(),
                noi.testo().c_str(), essi.testo().c_str(), noi.mediana() / essi.mediana());
    std::fflush(stdout);
}

void scriviFile(const fs::path& p, std::uintmax_t dimensione, const std::string& motivo) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::string blocco;
    while (blocco.size() < (std::size_t{1} << 20)) blocco += motivo;
    for (std::uintmax_t fatti = 0; fatti < dimensione && out;) {
        const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(blocco.size(), dimensione - fatti));
        out.write(blocco.data(), static_cast<std::streamsize>(n));
        fatti += n;
    }
    if (!out) muori("cannot write " + p.string());
}

}  // namespace

int main(int argc, char** argv) {
    int ripetizioni = 7;
    std::uintmax_t mib = 256;
    std::string etichetta;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) muori(a + " needs a value");
        if (a == "--ripetizioni") ripetizioni = std::atoi(argv[++i]);
        else if (a == "--mib") mib = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--etichetta") etichetta = argv[++i];
        else muori("unknown option " + a);
    }
    const fs::path cartella = fs::temp_directory_path() / "velmarin-bench-classifica";
    fs::create_directories(cartella);
    constexpr std::uintmax_t MiB = std::uintmax_t{1} << 20;
    const std::string fine = kRegolaRighe == RegolaRighe::AncheLf ? "\n" : "\r\n";
    std::string ascii, italiano;
    for (int n = 0; n < 13; ++n) {
        std::string r(79, ' ');
        for (std::size_t k = 0; k < r.size(); ++k) r[k] = static_cast<char>('!' + (n * 7 + k) % 90);
        ascii += r + fine;
    }
    for (int n = 0; n < 7; ++n)
        italiano += "Perch\xC3\xA9 la citt\xC3\xA0 \xC3\xA8 cos\xC3\xAC bella? L'universit\xC3\xA0 "
                    "\xC3\xA8 aperta dal luned\xC3\xAC al venerd\xC3\xAC." + fine;

    const fs::path righe = cartella / "righe.txt", senzaFine = cartella / "senza-fine.txt",
                   utf8 = cartella / "italiano.txt";
    scriviFile(righe, mib * MiB, ascii);
    scriviFile(senzaFine, 4 * mib * MiB, "abcdefghijklmnopqrstuvwxyz0123456789");
    scriviFile(utf8, mib * MiB, italiano);
    const std::string dove = etichetta.empty() ? "" : ", " + etichetta;
    riga("classification, " + std::to_string(mib) + " MiB of 80-character lines" + dove, righe, ripetizioni);
    riga("classification, " + std::to_string(4 * mib) + " MiB without a line end" + dove, senzaFine,
         ripetizioni);
    riga("classification, " + std::to_string(mib) + " MiB of Italian UTF-8 lines" + dove, utf8, ripetizioni);
    std::error_code ec;
    fs::remove_all(cartella, ec);
    return 0;
}
