// A folder of the running test's own under the temporary folder, named after the process and the
// test so that parallel runs never share one, with its files written byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velmarin::test {

class CartellaProva {
public:
    explicit CartellaProva(const std::string& prefisso)
        : percorso_(std::filesystem::temp_directory_path() /
                    (prefisso + "-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(percorso_);
    }
    ~CartellaProva() {
        std::error_code ec;
        std::filesystem::remove_all(percorso_, ec);
    }
    CartellaProva(const CartellaProva&) = delete;
    CartellaProva& operator=(const CartellaProva&) = delete;

    const std::filesystem::path& percorso() const { return percorso_; }
    // A file of the folder holding `dati`; its path.
    std::string file(const std::string& nome, const std::string& dati) const {
        const std::filesystem::path p = percorso_ / nome;
        std::ofstream(p, std::ios::binary) << dati;
        return p.string();
    }

private:
    std::filesystem::path percorso_;
};

}  // namespace velmarin::test
