// The settings file Velmarin.ini: its reader takes the file's lines as they come, in any order and
// with blanks around its keys; its writer never leaves a half-written file behind.
#include "Impostazioni.h"

#include "FilePiattaforma.h"
#include "TestoPiattaforma.h"

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarin {

namespace {

const char* const kNomeFile = "Velmarin.ini";
// Beside the file it replaces, so that the final rename stays inside one folder.
const char* const kSuffissoTemporaneo = ".tmp";

bool finisceConSeparatore(const std::string& cartella) {
    if (cartella.empty()) return false;
    const char ultimo = cartella.back();
#ifdef _WIN32
    return ultimo == '\\' || ultimo == '/';
#else
    return ultimo == '/';
#endif
}

// ---- Files ---------------------------------------------------------------------------------

// Each returns an empty text on success, otherwise the reason.

#ifdef _WIN32

// A new file in place of any stale one left by an interrupted save.
HANDLE creaNuovo(const std::wstring& nome, DWORD attributi) {
    HANDLE h = CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributi, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileW(nome.c_str()))
        h = CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributi, nullptr);
    return h;
}

std::string scriviSostituendo(const std::string& percorso, const std::string& byte) {
    const std::wstring finale = Utf8InUtf16(percorso);
    const std::wstring temporaneo = Utf8InUtf16(percorso + kSuffissoTemporaneo);
    HANDLE h = creaNuovo(temporaneo, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return MotivoUltimoErrore();
    DWORD scritti = 0;
    const bool completo = WriteFile(h, byte.data(), static_cast<DWORD>(byte.size()), &scritti,
                                    nullptr) &&
                          scritti == byte.size() && FlushFileBuffers(h);
    const DWORD errore = GetLastError();
    CloseHandle(h);
    if (!completo) {
        DeleteFileW(temporaneo.c_str());
        return MotivoErrore(errore ? errore : ERROR_WRITE_FAULT);
    }
    const DWORD attributi = GetFileAttributesW(finale.c_str());
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY)) {
        // Some implementations of ReplaceFileW would move a folder aside to put the file there.
        DeleteFileW(temporaneo.c_str());
        return kMotivoCartella;
    }
    // ReplaceFileW keeps the old file's attributes and permissions; with no old file, or when it
    // refuses, a plain move does the job.
    if (attributi != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(finale.c_str(), temporaneo.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
        return {};
    if (MoveFileExW(temporaneo.c_str(), finale.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const std::string perche = MotivoUltimoErrore();
    DeleteFileW(temporaneo.c_str());
    return perche;
}

// A file of a name of its own, never one that exists already (another user's save in progress,
// say), removed as soon as it is closed.
bool cartellaScrivibile(const std::string& cartella) {
    const std::string base = cartella + "Velmarin-prova-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(GetTickCount64()) + "-";
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        HANDLE h = CreateFileW(Utf8InUtf16(base + std::to_string(tentativo)).c_str(),
                               GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

#else

// A new file in place of any stale one left by an interrupted save; O_EXCL so that nothing
// already there (a link above all) is written through.
int creaNuovo(const std::string& nome, mode_t modo) {
    int fd = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    if (fd < 0 && errno == EEXIST && unlink(nome.c_str()) == 0)
        fd = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    return fd;
}

bool scriviTutto(int fd, const std::string& byte) {
    size_t fatto = 0;
    while (fatto < byte.size()) {
        const ssize_t n = write(fd, byte.data() + fatto, byte.size() - fatto);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        fatto += static_cast<size_t>(n);
    }
    return true;
}

std::string scriviSostituendo(const std::string& richiesto, const std::string& byte) {
    // A settings file that is a link stays a link: the file it points to is the one replaced.
    std::string percorso = richiesto;
    struct stat st {};
    if (lstat(richiesto.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char risolto[PATH_MAX];
        if (realpath(richiesto.c_str(), risolto)) percorso = risolto;
    }
    const std::string temporaneo = percorso + kSuffissoTemporaneo;
    const int fd = creaNuovo(temporaneo, 0666);
    if (fd < 0) return MotivoUltimoErrore();
    // The new file keeps the permissions of the one it replaces.
    if (stat(percorso.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)fchmod(fd, st.st_mode & 07777);
    if (!scriviTutto(fd, byte) || fsync(fd) != 0) {
        const std::string perche = MotivoUltimoErrore();
        close(fd);
        unlink(temporaneo.c_str());
        return perche;
    }
    if (close(fd) != 0) {
        const std::string perche = MotivoUltimoErrore();
        unlink(temporaneo.c_str());
        return perche;
    }
    if (rename(temporaneo.c_str(), percorso.c_str()) != 0) {
        const std::string perche = MotivoUltimoErrore();
        unlink(temporaneo.c_str());
        return perche;
    }
    // The rename itself reaches the disk with the folder's entry.
    const auto fine = percorso.find_last_of('/');
    const std::string cartella = fine == std::string::npos ? "." : percorso.substr(0, fine + 1);
    const int dir = open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    return {};
}

// Actually creating a file is the only honest test: access() says yes to root on a read-only
// mount, and says nothing of ACLs. mkstemp picks a name nothing else uses and never opens or
// removes a file that is there already (another user's save in progress, say).
bool cartellaScrivibile(const std::string& cartella) {
    std::string prova = cartella + ".Velmarin-prova-XXXXXX";
    const int fd = mkostemp(prova.data(), O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    unlink(prova.c_str());
    return true;
}

#endif

// Far beyond three lines of any sensible length, and small enough to read at once: a larger
// file is not a settings file, and reading it could exhaust the memory.
constexpr std::uintmax_t kDimensioneMassima = std::uintmax_t{16} << 20;
const char* const kTroppoGrande = "il file supera i 16 MiB";

std::string leggiFile(const std::string& percorso, std::string& contenuto) {
    FileLettura file;
    if (std::string perche = file.apri(percorso); !perche.empty()) return perche;
    if (file.dimensione() > kDimensioneMassima) return kTroppoGrande;
    std::string letto;
    letto.resize(static_cast<std::size_t>(file.dimensione()));
    std::size_t fatto = 0;
    for (;;) {
        // One byte past the cap tells a file that grew since it was opened.
        if (letto.size() - fatto < 4096) letto.resize(fatto + 4096);
        const std::ptrdiff_t n = file.leggi(letto.data() + fatto, letto.size() - fatto);
        if (n < 0) return file.motivo();
        if (n == 0) break;
        fatto += static_cast<std::size_t>(n);
        if (fatto > kDimensioneMassima) return kTroppoGrande;
    }
    letto.resize(fatto);
    contenuto = std::move(letto);
    return {};
}

std::string messaggioLettura(const std::string& percorso, const std::string& perche) {
    return "Impossibile leggere il file delle impostazioni:\r\n" + percorso + "\r\n(" + perche +
           ").\r\nVerranno usate le impostazioni predefinite.";
}

std::string messaggioScrittura(const std::string& percorso, const std::string& perche) {
    return "Impossibile scrivere il file delle impostazioni:\r\n" + percorso + "\r\n(" + perche +
           ").\r\nLe impostazioni non sono state salvate.";
}

// The value of a line: what follows its first "=", blanks (spaces alone) trimmed at both ends.
std::string valoreDi(std::string_view riga) {
    std::string_view valore = riga.substr(riga.find('=') + 1);
    const auto inizio = valore.find_first_not_of(' ');
    if (inizio == std::string_view::npos) return {};
    const auto fine = valore.find_last_not_of(' ');
    return std::string(valore.substr(inizio, fine - inizio + 1));
}

void applicaRiga(std::string_view riga, ValoriImpostazioni& valori) {
    if (riga.find('=') == std::string_view::npos) return;
    // Three independent tests: one line may set several values.
    if (riga.find("DefaultPath") != std::string_view::npos) valori.DefaultPath = valoreDi(riga);
    if (riga.find("Righe") != std::string_view::npos) valori.Righe = valoreDi(riga);
    if (riga.find("Caratteri") != std::string_view::npos) valori.Caratteri = valoreDi(riga);
}

}  // namespace

void LeggiContenuto(std::string_view contenuto, ValoriImpostazioni& valori, char separatore,
                    RegolaRighe regola) {
    // Parsed as UTF-8: there no byte of a multi-byte character can pass for "=" or a key letter.
    const std::string testo = CodePageInUtf8(contenuto);
    const std::string_view resto(testo);
    const char* const fineRiga = regola == RegolaRighe::AncheLf ? "\r\n" : "\r";
    size_t inizio = 0;
    while (inizio < resto.size()) {
        const size_t fine = resto.find_first_of(fineRiga, inizio);
        applicaRiga(resto.substr(inizio, fine == std::string_view::npos ? std::string_view::npos
                                                                         : fine - inizio),
                    valori);
        if (fine == std::string_view::npos) break;
        inizio = fine + 1;
        // CR LF is one line end.
        if (resto[fine] == '\r' && inizio < resto.size() && resto[inizio] == '\n') ++inizio;
    }
    if (valori.DefaultPath.empty() || valori.DefaultPath.back() != separatore)
        valori.DefaultPath += separatore;
}

std::string ScriviContenuto(const ValoriImpostazioni& valori) {
    return Utf8InCodePage("DefaultPath=" + valori.DefaultPath + "\r\n" + "Righe=" + valori.Righe +
                         "\r\n" + "Caratteri=" + valori.Caratteri + "\r\n");
}

EsitoImpostazioni LeggiImpostazioni(const std::string& percorso, ValoriImpostazioni& valori,
                                    char separatore) {
    std::string contenuto;
    const std::string perche = leggiFile(percorso, contenuto);
    if (!perche.empty()) return {false, messaggioLettura(percorso, perche)};
    LeggiContenuto(contenuto, valori, separatore);
    return {};
}

EsitoImpostazioni SalvaImpostazioni(const std::string& percorso, const ValoriImpostazioni& valori) {
    // The user's configuration folder may not exist yet on the first save.
    const auto cartella = percorsoFile(percorso).parent_path();
    if (!cartella.empty()) {
        // A failure here shows again, with the system's own reason, when the file is created.
        std::error_code ec;
        std::filesystem::create_directories(cartella, ec);
    }
    const std::string byte = ScriviContenuto(valori);
    // The reader would refuse it at the next start: say so now, while the values are still there.
    if (byte.size() > kDimensioneMassima)
        return {false, messaggioScrittura(percorso, kTroppoGrande)};
    const std::string perche = scriviSostituendo(percorso, byte);
    if (!perche.empty()) return {false, messaggioScrittura(percorso, perche)};
    return {};
}

PercorsiImpostazioni PercorsoImpostazioni(const std::string& appDir,
                                          const std::string& cartellaUtente) {
    const std::string accanto = appDir + kNomeFile;
    if (cartellaUtente.empty()) return {accanto, accanto};
    std::string cartella = cartellaUtente;
    if (!finisceConSeparatore(cartella)) cartella += kSeparatore;
    const std::string proprio = cartella + kNomeFile;
    std::error_code ec;
    (void)std::filesystem::file_size(percorsoFile(proprio), ec);
    // The user's own file, once there, is the one in use: written where it is read, or the next
    // start would read it again and not what was saved.
    if (!ec) return {proprio, proprio};
    return {accanto, cartellaScrivibile(appDir) ? accanto : proprio};
}

}  // namespace velmarin
