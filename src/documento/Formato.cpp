#include "Formato.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "FilePiattaforma.h"

namespace velmarin {

using namespace std::literals;

namespace {

constexpr std::size_t kTesta = 64 * 1024;
// The zip's central directory is read for its names up to this size: a document's has a few
// hundred entries at most, and a larger one is only looked at so far.
constexpr std::size_t kDirettorioMassimo = 4 * 1024 * 1024;

const char* const kConsiglioVideoscrittura =
    "Aprirlo con il programma di videoscrittura e salvarlo come documento DOCX, ODT o come testo "
    "(.txt), poi caricare quel file.";
const char* const kConsiglioUfficio =
    "Aprirlo con il programma che lo ha creato e salvarne il testo come documento DOCX, ODT o "
    "come testo (.txt), poi caricare quel file.";
const char* const kConsiglioImmagine =
    "Un'immagine non ha testo da scrivere in braille: serve la sua descrizione, scritta in un "
    "documento o in un file di testo.";
const char* const kConsiglioArchivio =
    "Estrarre dall'archivio il file da stampare e caricare quello.";
const char* const kConsiglioProgramma = "Un programma non è un testo da stampare.";
const char* const kConsiglioAudio =
    "Un file audio o video non ha testo da scrivere in braille: serve la sua trascrizione, in "
    "un documento o in un file di testo.";

Riconoscimento nonLetto(std::string nome, const char* consiglio) {
    return {Formato::NonLetto, std::move(nome), consiglio};
}
Riconoscimento documento(Formato f, std::string nome) { return {f, std::move(nome), {}}; }

bool iniziaCon(std::string_view s, std::string_view prefisso, std::size_t da = 0) {
    return s.size() >= da + prefisso.size() && s.substr(da, prefisso.size()) == prefisso;
}
unsigned char byte(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}
std::uint32_t le16(std::string_view s, std::size_t i) { return byte(s, i) | byte(s, i + 1) << 8; }
std::uint32_t le32(std::string_view s, std::size_t i) {
    return le16(s, i) | static_cast<std::uint32_t>(le16(s, i + 2)) << 16;
}
char minuscola(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool iniziaConSenzaCaso(std::string_view s, std::string_view prefisso) {
    if (s.size() < prefisso.size()) return false;
    for (std::size_t i = 0; i < prefisso.size(); ++i)
        if (minuscola(s[i]) != prefisso[i]) return false;
    return true;
}
bool contieneSenzaCaso(std::string_view s, std::string_view cercato) {
    const auto it = std::search(s.begin(), s.end(), cercato.begin(), cercato.end(),
                                [](char a, char b) { return minuscola(a) == b; });
    return it != s.end();
}
bool estensione(std::string_view nome, std::initializer_list<std::string_view> estensioni) {
    const auto punto = nome.find_last_of('.');
    if (punto == std::string_view::npos) return false;
    std::string e(nome.substr(punto + 1));
    for (char& c : e) c = minuscola(c);
    return std::find(estensioni.begin(), estensioni.end(), e) != estensioni.end();
}
// UTF-16LE, as the compound file's directory writes its names.
bool contieneUtf16(std::string_view s, std::string_view ascii) {
    std::string cercato;
    for (char c : ascii) {
        cercato += c;
        cercato += '\0';
    }
    return s.find(cercato) != std::string_view::npos;
}

// The signatures of what is not read, at the file's start.
std::optional<Riconoscimento> firma(std::string_view t) {
    if (iniziaCon(t, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        if (contieneUtf16(t, "WordDocument"))
            return nonLetto("un documento Word nel formato vecchio (.doc)", kConsiglioVideoscrittura);
        if (contieneUtf16(t, "Workbook") || contieneUtf16(t, "Book"))
            return nonLetto("un foglio di calcolo Excel nel formato vecchio (.xls)", kConsiglioUfficio);
        if (contieneUtf16(t, "PowerPoint Document"))
            return nonLetto("una presentazione PowerPoint nel formato vecchio (.ppt)", kConsiglioUfficio);
        return nonLetto("un file composto di Office nel formato vecchio (.doc, .xls, .ppt o simili)",
                        kConsiglioUfficio);
    }
    if (iniziaCon(t, "{\\rtf")) return nonLetto("un documento RTF", kConsiglioVideoscrittura);
    // Images.
    if (iniziaCon(t, "\x89PNG\r\n\x1A\n")) return nonLetto("un'immagine PNG", kConsiglioImmagine);
    if (iniziaCon(t, "\xFF\xD8\xFF")) return nonLetto("un'immagine JPEG", kConsiglioImmagine);
    if (iniziaCon(t, "GIF87a") || iniziaCon(t, "GIF89a"))
        return nonLetto("un'immagine GIF", kConsiglioImmagine);
    if (iniziaCon(t, "II*\0"sv) || iniziaCon(t, "MM\0*"sv))
        return nonLetto("un'immagine TIFF", kConsiglioImmagine);
    if (iniziaCon(t, "RIFF") && iniziaCon(t, "WEBP", 8))
        return nonLetto("un'immagine WebP", kConsiglioImmagine);
    // BMP: "BM" alone begins words; its header's reserved fields are zero and its second header
    // has one of a few sizes.
    if (iniziaCon(t, "BM") && le32(t, 6) == 0) {
        const std::uint32_t h = le32(t, 14);
        if (h == 12 || h == 40 || h == 52 || h == 56 || h == 64 || h == 108 || h == 124)
            return nonLetto("un'immagine BMP", kConsiglioImmagine);
    }
    if (iniziaCon(t, "ftyp", 4)) {
        const std::string_view marca = t.substr(8, std::min<std::size_t>(4, t.size() - 8));
        if (marca == "heic" || marca == "heix" || marca == "mif1" || marca == "avif")
            return nonLetto("un'immagine HEIF", kConsiglioImmagine);
        if (marca == "M4A " || marca == "M4B ")
            return nonLetto("un file audio (M4A)", kConsiglioAudio);
        if (marca == "qt  ") return nonLetto("un video QuickTime (MOV)", kConsiglioAudio);
        return nonLetto("un video MP4", kConsiglioAudio);
    }
    // Archives.
    if (iniziaCon(t, "\x1F\x8B"sv)) return nonLetto("un archivio compresso GZIP", kConsiglioArchivio);
    if (iniziaCon(t, "BZh") && byte(t, 3) >= '1' && byte(t, 3) <= '9' && iniziaCon(t, "1AY&SY", 4))
        return nonLetto("un archivio compresso BZIP2", kConsiglioArchivio);
    if (iniziaCon(t, "\xFD" "7zXZ\0"sv)) return nonLetto("un archivio compresso XZ", kConsiglioArchivio);
    if (iniziaCon(t, "7z\xBC\xAF\x27\x1C")) return nonLetto("un archivio 7-Zip", kConsiglioArchivio);
    if (iniziaCon(t, "Rar!\x1A\x07")) return nonLetto("un archivio RAR", kConsiglioArchivio);
    if (iniziaCon(t, "\x28\xB5\x2F\xFD")) return nonLetto("un archivio compresso Zstandard", kConsiglioArchivio);
    if (iniziaCon(t, "ustar", 257)) return nonLetto("un archivio TAR", kConsiglioArchivio);
    // Programs.
    if (iniziaCon(t, "\x7F" "ELF")) return nonLetto("un programma (ELF)", kConsiglioProgramma);
    // "MZ" begins words too: a program's header holds zeros.
    if (iniziaCon(t, "MZ") && t.size() >= 64 && t.substr(0, 64).find('\0') != std::string_view::npos)
        return nonLetto("un programma per Windows (EXE o DLL)", kConsiglioProgramma);
    if (iniziaCon(t, "\xFE\xED\xFA\xCE") || iniziaCon(t, "\xFE\xED\xFA\xCF") ||
        iniziaCon(t, "\xCE\xFA\xED\xFE") || iniziaCon(t, "\xCF\xFA\xED\xFE") ||
        iniziaCon(t, "\xCA\xFE\xBA\xBE"))
        return nonLetto("un programma (Mach-O o Java)", kConsiglioProgramma);
    // Audio and video.
    if (iniziaCon(t, "ID3") && byte(t, 3) >= 2 && byte(t, 3) <= 4 && byte(t, 4) != 0xFF)
        return nonLetto("un file audio MP3", kConsiglioAudio);
    // A bare MPEG layer 3 frame: its header's version, layer, rate and frequency. UTF-16's byte
    // order marks (FF FE, FE FF) are text and match none of them.
    if (const unsigned b1 = byte(t, 1), b2 = byte(t, 2);
        t.size() >= 4 && byte(t, 0) == 0xFF &&
        (b1 == 0xFB || b1 == 0xFA || b1 == 0xF3 || b1 == 0xF2 || b1 == 0xE3 || b1 == 0xE2) &&
        (b2 >> 4) != 0 && (b2 >> 4) != 0xF && ((b2 >> 2) & 3) != 3)
        return nonLetto("un file audio MP3", kConsiglioAudio);
    if (iniziaCon(t, "fLaC")) return nonLetto("un file audio FLAC", kConsiglioAudio);
    if (iniziaCon(t, "OggS\0"sv)) return nonLetto("un file audio o video Ogg", kConsiglioAudio);
    if (iniziaCon(t, "RIFF") && iniziaCon(t, "WAVE", 8)) return nonLetto("un file audio WAV", kConsiglioAudio);
    if (iniziaCon(t, "RIFF") && iniziaCon(t, "AVI ", 8)) return nonLetto("un video AVI", kConsiglioAudio);
    if (iniziaCon(t, "FORM") && (iniziaCon(t, "AIFF", 8) || iniziaCon(t, "AIFC", 8)))
        return nonLetto("un file audio AIFF", kConsiglioAudio);
    if (iniziaCon(t, "MThd\0\0\0\x06"sv)) return nonLetto("un file MIDI", kConsiglioAudio);
    if (iniziaCon(t, "\x1A\x45\xDF\xA3")) return nonLetto("un video Matroska o WebM", kConsiglioAudio);
    if (iniziaCon(t, "FLV\x01")) return nonLetto("un video FLV", kConsiglioAudio);
    if (iniziaCon(t, "\0\0\x01\xBA"sv) || iniziaCon(t, "\0\0\x01\xB3"sv))
        return nonLetto("un video MPEG", kConsiglioAudio);
    if (iniziaCon(t, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"))
        return nonLetto("un file audio o video Windows Media", kConsiglioAudio);
    return std::nullopt;
}

// The names of a zip's entries, from its central directory; empty when none can be found.
std::optional<std::vector<std::string>> nomiZip(const SorgenteByte& s, bool& errore) {
    std::vector<std::string> nomi;
    const std::uintmax_t coda = std::min<std::uintmax_t>(s.dimensione, 22 + 65535);
    const auto fine = s.leggi(s.dimensione - coda, static_cast<std::size_t>(coda));
    if (!fine) {
        errore = true;
        return std::nullopt;
    }
    const std::size_t eocd = fine->rfind("PK\x05\x06");
    if (eocd == std::string::npos || fine->size() - eocd < 22) return nomi;
    const std::uint32_t dimensione = le32(*fine, eocd + 12);
    const std::uint32_t inizio = le32(*fine, eocd + 16);
    if (inizio == 0xFFFFFFFFu || inizio >= s.dimensione) return nomi;  // zip64, or damaged
    const auto cd = s.leggi(inizio, std::min<std::size_t>(dimensione, kDirettorioMassimo));
    if (!cd) {
        errore = true;
        return std::nullopt;
    }
    std::size_t p = 0;
    while (p + 46 <= cd->size() && iniziaCon(*cd, "PK\x01\x02", p)) {
        const std::size_t n = le16(*cd, p + 28);
        const std::size_t altro = le16(*cd, p + 30) + le16(*cd, p + 32);
        if (p + 46 + n > cd->size()) break;
        nomi.emplace_back(cd->substr(p + 46, n));
        p += 46 + n + altro;
    }
    return nomi;
}

// A zip: the document it holds, by its first entry "mimetype" (ODF, EPUB) or its parts.
Riconoscimento zip(const SorgenteByte& s, std::string_view testa, bool& errore) {
    if (iniziaCon(testa, "PK\x03\x04") && le16(testa, 26) == 8 && iniziaCon(testa, "mimetype", 30) &&
        le16(testa, 8) == 0) {
        const std::size_t dati = 30 + 8 + le16(testa, 28);
        const std::size_t lunghezza = std::min<std::uint32_t>(le32(testa, 18), 200);
        const std::string_view tipo = dati < testa.size() ? testa.substr(dati, lunghezza) : "";
        if (tipo == "application/vnd.oasis.opendocument.text")
            return documento(Formato::Odt, "un documento OpenDocument (ODT)");
        if (tipo == "application/epub+zip") return documento(Formato::Epub, "un libro EPUB");
        if (tipo == "application/vnd.oasis.opendocument.spreadsheet")
            return nonLetto("un foglio di calcolo OpenDocument (ODS)", kConsiglioUfficio);
        if (tipo == "application/vnd.oasis.opendocument.presentation")
            return nonLetto("una presentazione OpenDocument (ODP)", kConsiglioUfficio);
        if (iniziaCon(tipo, "application/vnd.oasis.opendocument."))
            return nonLetto("un file OpenDocument che non è un testo (" + std::string(tipo) + ")",
                            kConsiglioUfficio);
    }
    std::vector<std::string> nomi;
    if (auto n = nomiZip(s, errore)) nomi = std::move(*n);
    if (errore) return {};
    // A zip cut short has no directory: its parts' names still stand in their local headers.
    auto ha = [&](std::string_view nome) {
        return std::find(nomi.begin(), nomi.end(), nome) != nomi.end() ||
               (nomi.empty() && testa.find(nome) != std::string_view::npos);
    };
    if (ha("word/document.xml")) return documento(Formato::Docx, "un documento Word (DOCX)");
    if (ha("xl/workbook.xml"))
        return nonLetto("un foglio di calcolo Excel (XLSX)", kConsiglioUfficio);
    if (ha("ppt/presentation.xml"))
        return nonLetto("una presentazione PowerPoint (PPTX)", kConsiglioUfficio);
    if (ha("content.xml") && ha("META-INF/manifest.xml") && testa.find("opendocument.text") != std::string_view::npos)
        return documento(Formato::Odt, "un documento OpenDocument (ODT)");
    if (ha("META-INF/container.xml")) return documento(Formato::Epub, "un libro EPUB");
    return nonLetto("un archivio compresso ZIP", kConsiglioArchivio);
}

// HTML by its declaration or first element, past a byte order mark, blanks and comments.
bool html(std::string_view t, std::string_view nomeFile) {
    if (iniziaCon(t, "\xEF\xBB\xBF")) t.remove_prefix(3);
    for (;;) {
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
        if (!iniziaCon(t, "<!--")) break;
        const auto fine = t.find("-->");
        if (fine == std::string_view::npos) return false;
        t.remove_prefix(fine + 3);
    }
    if (iniziaConSenzaCaso(t, "<!doctype html") || iniziaConSenzaCaso(t, "<html")) return true;
    if (iniziaCon(t, "<?xml"))
        return contieneSenzaCaso(t.substr(0, 4096), "<html") ||
               contieneSenzaCaso(t.substr(0, 4096), "<!doctype html");
    return iniziaCon(t, "<") && estensione(nomeFile, {"htm", "html", "xhtml"});
}

Riconoscimento riconosci(const SorgenteByte& s, std::string_view testa, std::string_view nomeFile,
                         bool& errore) {
    if (iniziaCon(testa, "%PDF-")) return documento(Formato::Pdf, "un documento PDF");
    if (iniziaCon(testa, "PK\x03\x04") || iniziaCon(testa, "PK\x05\x06") ||
        iniziaCon(testa, "PK\x07\x08"))
        return zip(s, testa, errore);
    if (auto r = firma(testa)) return *r;
    if (html(testa, nomeFile)) return documento(Formato::Html, "una pagina web (HTML)");
    if (estensione(nomeFile, {"md", "markdown"}))
        return documento(Formato::Markdown, "un testo Markdown");
    return {};
}

}  // namespace

std::optional<Riconoscimento> RiconosciFormato(const SorgenteByte& sorgente,
                                               std::string_view nomeFile) {
    const auto testa = sorgente.leggi(0, static_cast<std::size_t>(
                                             std::min<std::uintmax_t>(sorgente.dimensione, kTesta)));
    if (!testa) return std::nullopt;
    bool errore = false;
    Riconoscimento r = riconosci(sorgente, *testa, nomeFile, errore);
    if (errore) return std::nullopt;
    return r;
}

Riconoscimento RiconosciByte(std::string_view byte, std::string_view nomeFile) {
    SorgenteByte s;
    s.dimensione = byte.size();
    s.leggi = [byte](std::uintmax_t da, std::size_t quanti) -> std::optional<std::string> {
        if (da >= byte.size()) return std::string();
        return std::string(byte.substr(static_cast<std::size_t>(da), quanti));
    };
    return *RiconosciFormato(s, nomeFile);
}

std::optional<Riconoscimento> RiconosciFile(const std::string& percorso, std::string& motivo) {
    FileLettura file;
    if (std::string perche = file.apri(percorso); !perche.empty()) {
        motivo = std::move(perche);
        return std::nullopt;
    }
    SorgenteByte s;
    s.dimensione = file.dimensione();
    s.leggi = [&file](std::uintmax_t da, std::size_t quanti) -> std::optional<std::string> {
        if (!file.posiziona(da)) return std::nullopt;
        std::string byte(quanti, '\0');
        std::size_t letti = 0;
        while (letti < quanti) {
            const std::ptrdiff_t n = file.leggi(byte.data() + letti, quanti - letti);
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            letti += static_cast<std::size_t>(n);
        }
        byte.resize(letti);
        return byte;
    };
    const auto nome = percorso.substr(percorso.find_last_of("/\\") + 1);
    auto r = RiconosciFormato(s, nome);
    if (!r) motivo = file.motivo();
    return r;
}

std::string NomeBreve(Formato formato) {
    switch (formato) {
    case Formato::Docx: return "documento Word";
    case Formato::Odt: return "documento OpenDocument";
    case Formato::Html: return "pagina web";
    case Formato::Epub: return "libro EPUB";
    case Formato::Markdown: return "Markdown";
    case Formato::Pdf: return "PDF";
    case Formato::Testo:
    case Formato::NonLetto: break;
    }
    return "testo";
}

std::string MessaggioFormatoNonLetto(const std::string& percorso, const Riconoscimento& r,
                                     bool lettoriDisponibili) {
    std::string testo = "Il file " + percorso + " è " + r.nome;
    if (r.formato == Formato::NonLetto) {
        testo += ", un formato che Velmarin non legge: non è stato inviato nulla.\r\n" + r.consiglio;
    } else {
        testo += lettoriDisponibili
                     ? ", che Velmarin non sa leggere: non è stato inviato nulla.\r\n"
                     : ", che questa versione di Velmarin (per Windows) non legge: non è stato "
                       "inviato nulla.\r\n";
        testo += "Salvarlo come testo (.txt) dal programma che lo apre, poi caricare quel file.";
    }
    return testo;
}

}  // namespace velmarin
