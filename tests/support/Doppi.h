// Recording doubles of the seams, for tests that must not open a real box or printer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Messaggi.h"
#include "Spooler.h"

namespace velmarin::test {

// Records every box and answers from a queue (OK when the queue is empty).
class MessaggiRegistrati : public Messaggi {
public:
    struct Box {
        std::string testo, titolo;
        Pulsanti pulsanti;
        Icona icona;
    };
    std::vector<Box> mostrati;
    std::deque<bool> risposte;

    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override {
        mostrati.push_back({testo, titolo, pulsanti, icona});
        if (risposte.empty()) return true;
        bool r = risposte.front();
        risposte.pop_front();
        return r;
    }
};

// A spooler in memory: printers by name, one record per call, and faults to order.
class SpoolerRegistratore : public Spooler {
public:
    struct Lavoro {
        std::string stampante;
        std::string nomeDocumento;
        std::vector<std::string> scritture;  // one entry per write, as received
        bool terminato = false;
        bool annullato = false;
        std::string dati() const {
            std::string d;
            for (const auto& s : scritture) d += s;
            return d;
        }
    };

    std::vector<std::string> elenco;
    std::string predefinitaDiSistema;
    std::vector<std::string> chiamate;  // "apri:NAME", "inizia", "scrivi", "termina", "annulla", "chiudi"
    std::vector<Lavoro> lavori;

    // Faults: the n-th write (from 1) of every job fails; 0 for none.
    int scritturaCheFallisce = 0;
    // Called at every write with its number in the job (it may throw, as a broken backend would).
    std::function<void(int)> allaScrittura;
    // False for huge jobs: only their size is kept.
    bool conservaDati = true;
    std::uintmax_t byteRicevuti = 0;
    EsitoSpooler esitoInizio = EsitoSpooler::riuscito();
    EsitoSpooler esitoFine = EsitoSpooler::riuscito();
    // Following jobs: with ids on, a job handed over gets its number in `lavori` (from 1) as its
    // id, and each look at it asks `statoDi` (id, look from 1); without `statoDi` it is delivered.
    bool conId = false;
    std::function<StatoConsegna(std::uint32_t, int)> statoDi;
    std::vector<std::uint32_t> sguardi;  // the ids looked at, in order

    // The print server as it answers a look-up: another result than success stands for one that
    // cannot be reached.
    EsitoSpooler esitoRicerca = EsitoSpooler::riuscito();

    Ricerca cerca(const std::string& nome) override {
        if (!esitoRicerca.ok()) return {false, esitoRicerca};
        return Spooler::cerca(nome);
    }
    Ricerca almenoUna() override {
        if (!esitoRicerca.ok()) return {false, esitoRicerca};
        return Spooler::almenoUna();
    }
    std::vector<std::string> stampanti() override { return elenco; }
    std::string predefinita() override { return predefinitaDiSistema; }

    Handle apri(const std::string& nome) override {
        chiamate.push_back("apri:" + nome);
        for (const auto& s : elenco)
            if (s == nome) {
                aperta_ = nome;
                return ++ultimo_;
            }
        return 0;
    }
    EsitoSpooler iniziaDocumento(Handle, const std::string& nomeDocumento) override {
        chiamate.push_back("inizia");
        if (esitoInizio.ok()) lavori.push_back({aperta_, nomeDocumento, {}, false, false});
        scrittureLavoro_ = 0;
        return esitoInizio;
    }
    EsitoSpooler scrivi(Handle, std::string_view dati) override {
        ++scrittureLavoro_;
        if (allaScrittura) allaScrittura(scrittureLavoro_);
        if (conservaDati) chiamate.push_back("scrivi");
        if (scritturaCheFallisce != 0 && scrittureLavoro_ >= scritturaCheFallisce)
            return EsitoSpooler::errore("scrittura rifiutata");
        byteRicevuti += dati.size();
        if (conservaDati && !lavori.empty()) lavori.back().scritture.emplace_back(dati);
        return EsitoSpooler::riuscito();
    }
    EsitoSpooler terminaDocumento(Handle) override {
        chiamate.push_back("termina");
        if (!lavori.empty() && esitoFine.ok()) lavori.back().terminato = true;
        return esitoFine;
    }
    void annullaDocumento(Handle) override {
        chiamate.push_back("annulla");
        if (!lavori.empty()) lavori.back().annullato = true;
    }
    void chiudi(Handle) override { chiamate.push_back("chiudi"); }
    std::uint32_t idLavoro(Handle) override {
        return conId && !lavori.empty() && lavori.back().terminato
                   ? static_cast<std::uint32_t>(lavori.size())
                   : 0;
    }
    StatoConsegna statoLavoro(const std::string&, std::uint32_t id) override {
        sguardi.push_back(id);
        const auto volte = static_cast<int>(std::count(sguardi.begin(), sguardi.end(), id));
        return statoDi ? statoDi(id, volte) : StatoConsegna{};
    }

private:
    Handle ultimo_ = 0;
    std::string aperta_;
    int scrittureLavoro_ = 0;
};

}  // namespace velmarin::test
