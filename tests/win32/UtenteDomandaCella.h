// A user at the box that asks a cell, on a thread of its own while the window's thread waits in
// the box's modal loop: each box as it comes, what it shows and what a screen reader hears of its
// answer line, then the answer typed into the line and Enter (or Esc), as the keyboard sends them.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestoPiattaforma.h"
#include "WinDomandaCella.h"

namespace velmarin::test {

class UtenteDomandaCella {
public:
    struct Vista {
        std::string titolo, domanda, avviso;
        std::string nome;        // the answer line's, as a screen reader reads it
        bool focus = false;      // the answer line has the focus
        bool inOrdine = false;   // avviso, question, line, OK, Annulla in creation order
        HWND proprietario = nullptr;
        bool proprietarioDisabilitato = false;
        bool okPredefinito = false;
    };
    // What to type for a box: the answer, or nullopt for Esc.
    using Risposta = std::function<std::optional<std::string>(const Vista&)>;
    static constexpr const wchar_t* kTitolo = L"Riconosci il codice dell'embosser";

    // Answers at most `massimo` boxes, then presses Esc in any other one.
    UtenteDomandaCella(DWORD filoFinestra, Risposta risposta, int massimo)
        : filo_([=, this] { lavora(filoFinestra, risposta, massimo); }) {}
    ~UtenteDomandaCella() { ferma(); }
    // Once the command that asked has returned.
    std::vector<Vista> ferma() {
        fine_ = true;
        if (filo_.joinable()) filo_.join();
        return viste_;
    }

private:
    static std::string testo(HWND h) {
        if (!h) return {};
        std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
        t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
        return Utf16InUtf8(t);
    }
    static std::string nomeAccessibile(HWND h) {
        IAccessible* i = nullptr;
        if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT),
                                              __uuidof(IAccessible), reinterpret_cast<void**>(&i))) ||
            !i)
            return "(none)";
        VARIANT se;
        se.vt = VT_I4;
        se.lVal = CHILDID_SELF;
        BSTR b = nullptr;
        std::string nome;
        if (i->get_accName(se, &b) == S_OK && b) nome = Utf16InUtf8(b);
        SysFreeString(b);
        i->Release();
        return nome;
    }
    static void tasto(HWND h, UINT vk) {
        const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        PostMessageW(h, WM_KEYDOWN, vk, 1 | (scan << 16));
        PostMessageW(h, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
    }

    void lavora(DWORD filoFinestra, const Risposta& risposta, int massimo) {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        using Id = WinDomandaCella::Id;
        // Bounded, so that a box that never closes fails the test instead of hanging it.
        const ULONGLONG limite = GetTickCount64() + 120000;
        while (!fine_ && GetTickCount64() < limite) {
            HWND box = FindWindowW(L"#32770", kTitolo);
            HWND riga = box ? GetDlgItem(box, Id::IdRispostaCella) : nullptr;
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            // Shown, and the focus in it, as the box is activated.
            const bool pronto = riga && IsWindowVisible(box) &&
                                GetGUIThreadInfo(filoFinestra, &info) && info.hwndFocus == riga;
            if (!pronto) {
                // A box whose line never takes the focus is still seen, after a while.
                if (!riga || (attese_ += 1) < 100) {
                    Sleep(20);
                    continue;
                }
            }
            attese_ = 0;
            Vista v;
            v.titolo = testo(box);
            HWND avviso = GetDlgItem(box, Id::IdAvvisoCella);
            HWND domanda = GetDlgItem(box, Id::IdTestoDomanda);
            v.avviso = testo(avviso);
            v.domanda = testo(domanda);
            v.nome = nomeAccessibile(riga);
            v.focus = pronto;
            HWND ok = GetDlgItem(box, Id::IdOk), annulla = GetDlgItem(box, Id::IdAnnulla);
            std::vector<HWND> ordine;
            for (HWND f = GetWindow(box, GW_CHILD); f; f = GetWindow(f, GW_HWNDNEXT))
                ordine.push_back(f);
            std::vector<HWND> atteso = {domanda, riga, ok, annulla};
            if (avviso) atteso.insert(atteso.begin(), avviso);
            v.inOrdine = ordine == atteso;
            v.proprietario = GetWindow(box, GW_OWNER);
            v.proprietarioDisabilitato = v.proprietario && !IsWindowEnabled(v.proprietario);
            v.okPredefinito = (GetWindowLongW(ok, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
            viste_.push_back(v);
            const auto r = static_cast<int>(viste_.size()) <= massimo ? risposta(v) : std::nullopt;
            if (r) {
                for (wchar_t c : Utf8InUtf16(*r)) PostMessageW(riga, WM_CHAR, c, 1);
                tasto(riga, VK_RETURN);
            } else {
                tasto(riga, VK_ESCAPE);
            }
            // The next box may stand where this one stood: wait until this one is gone.
            while (IsWindow(box) && GetTickCount64() < limite) Sleep(10);
        }
        if (SUCCEEDED(com)) CoUninitialize();
    }

    std::atomic<bool> fine_{false};
    std::vector<Vista> viste_;
    int attese_ = 0;
    std::thread filo_;
};

}  // namespace velmarin::test
