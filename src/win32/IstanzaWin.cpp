#include "IstanzaWin.h"

#include <sddl.h>

#include "FilePiattaforma.h"
#include "TestoPiattaforma.h"

#include <iterator>
#include <vector>

namespace velmarin {

namespace {

// The user's SID as text ("S-1-5-21-..."), empty when the token cannot be read.
std::wstring sidUtente() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD n = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &n);
    std::vector<unsigned char> dati(n ? n : 1);
    std::wstring risultato;
    if (n && GetTokenInformation(token, TokenUser, dati.data(), n, &n)) {
        LPWSTR testo = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(dati.data())->User.Sid, &testo)) {
            risultato = testo;
            LocalFree(testo);
        }
    }
    CloseHandle(token);
    return risultato;
}

std::wstring nomeUtente() {
    wchar_t nome[257] = {};
    DWORD n = static_cast<DWORD>(std::size(nome));
    return GetUserNameW(nome, &n) ? std::wstring(nome) : std::wstring();
}

}  // namespace

std::wstring IstanzaWin::nomePredefinito() {
    // Per user, in the session's namespace: another user on the same machine has a program of
    // their own. A backslash is not allowed in the rest of the name, and a SID holds none.
    std::wstring chi = sidUtente();
    if (chi.empty()) chi = nomeUtente();
    for (auto& c : chi)
        if (c == L'\\') c = L'_';
    return L"Local\\Velmarin-" + chi;
}

IstanzaWin::IstanzaWin(std::wstring nome) : nome_(std::move(nome)) {}

IstanzaWin::~IstanzaWin() { rilascia(); }

EsitoIstanza IstanzaWin::acquisisci() {
    if (mutex_) return EsitoIstanza::Unica;
    HANDLE h = CreateMutexW(nullptr, FALSE, nome_.c_str());
    const DWORD errore = GetLastError();
    if (h && errore == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return EsitoIstanza::GiaInEsecuzione;
    }
    if (!h) {
        // A mutex of that name that this process may not open exists all the same.
        if (errore == ERROR_ACCESS_DENIED) return EsitoIstanza::GiaInEsecuzione;
        motivo_ = "Impossibile creare il blocco " + Utf16InUtf8(nome_) + " (" +
                  MotivoErrore(errore) + ").";
        return EsitoIstanza::Errore;
    }
    mutex_ = h;
    return EsitoIstanza::Unica;
}

void IstanzaWin::rilascia() {
    if (mutex_) CloseHandle(mutex_);
    mutex_ = nullptr;
}

}  // namespace velmarin
