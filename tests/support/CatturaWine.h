// The virtual embosser of scripts/test-windows.sh, as the tests under Wine see it: every job that
// the private print server's queues receive lands in one folder, one file a job, named by the
// job's number (lavoro-00012.bin), under a hidden name until it is whole.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LeggiFile.h"

namespace velmarin::test {

class CatturaWine {
public:
    // The folder and the queue from the script's environment; empty() when there is none.
    CatturaWine() {
        const char* c = std::getenv("VELMARIN_TEST_CATTURA");
        const char* s = std::getenv("VELMARIN_TEST_STAMPANTE");
        std::string cartella = c ? c : "";
        stampante_ = s ? s : "";
        // Wine sees the Unix root as drive Z:.
        if (!cartella.empty() && cartella.front() == '/') cartella = "Z:" + cartella;
        cartella_ = cartella;
        if (!empty()) viste_ = complete();
    }
    bool empty() const { return cartella_.empty() || stampante_.empty(); }
    // The queue the tests print on.
    const std::string& stampante() const { return stampante_; }
    const std::filesystem::path& cartella() const { return cartella_; }

    // The jobs the device holds whole.
    std::set<std::string> complete() const {
        std::set<std::string> nomi;
        for (const auto& voce : std::filesystem::directory_iterator(cartella_)) {
            const std::string nome = voce.path().filename().string();
            if (voce.path().extension() == ".bin" && nome.front() != '.') nomi.insert(nome);
        }
        return nomi;
    }
    // True when no job has come since the last look.
    bool nienteDiNuovo() const { return complete() == viste_; }

    // The next n jobs the device received whole, in the order the server numbered them (a job
    // may be filed before an earlier one is).
    std::vector<std::string> prossime(std::size_t n) {
        std::vector<std::string> nuove;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            nuove.clear();
            for (const auto& nome : complete())
                if (!viste_.count(nome)) nuove.push_back(nome);
            if (nuove.size() >= n || std::chrono::steady_clock::now() > limite) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(nuove.size(), n) << "jobs that reached the device within 30 s";
        std::vector<std::string> r;
        for (std::size_t i = 0; i < nuove.size() && i < n; ++i) {
            viste_.insert(nuove[i]);
            r.push_back(leggiFile(cartella_ / nuove[i]));
        }
        return r;
    }
    // Every job that reaches the device up to and including the first whose bytes are `ultimo`
    // (within 30 s), in the order they came: what a withdrawn job left may come with it.
    std::vector<std::string> finoA(const std::string& ultimo) {
        std::vector<std::string> r;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (r.empty() || r.back() != ultimo) {
            bool nuova = false;
            for (const auto& nome : complete()) {
                if (viste_.count(nome)) continue;
                viste_.insert(nome);
                r.push_back(leggiFile(cartella_ / nome));
                nuova = true;
                if (r.back() == ultimo) break;
            }
            if (nuova) continue;
            if (std::chrono::steady_clock::now() > limite) {
                ADD_FAILURE() << "no job of " << ultimo.size() << " bytes reached the device within 30 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return r;
    }
    std::string prossima() {
        auto r = prossime(1);
        return r.empty() ? std::string() : r.front();
    }

    // A title that the script then looks for among the server's completed jobs.
    void annotaTitolo(const std::string& titolo) const {
        std::ofstream(cartella_ / "titoli-attesi.txt", std::ios::binary | std::ios::app)
            << titolo << '\n';
    }

private:
    std::filesystem::path cartella_;
    std::string stampante_;
    std::set<std::string> viste_;
};

}  // namespace velmarin::test
