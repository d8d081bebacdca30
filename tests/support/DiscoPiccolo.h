// A tiny filesystem of the test's own (a tmpfs of a few KiB, mounted on a fresh folder), to meet a
// full disk for real; filled up on request. Mounting needs root (CI runs as root): elsewhere the
// test skips and says why.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace velmarin::test {

class DiscoPiccolo {
public:
    explicit DiscoPiccolo(unsigned kib) {
        std::string modello =
            (std::filesystem::temp_directory_path() / "velmarin-disco-XXXXXX").string();
        if (!mkdtemp(modello.data())) {
            perche_ = std::strerror(errno);
            return;
        }
        percorso_ = modello;
        const std::string opzioni = "size=" + std::to_string(kib) + "k,mode=0777";
        if (::mount("velmarin-prova", percorso_.c_str(), "tmpfs", 0, opzioni.c_str()) != 0)
            perche_ = "cannot mount a tiny tmpfs here (needs root): " +
                      std::string(std::strerror(errno));
        else
            montato_ = true;
    }
    ~DiscoPiccolo() {
        if (montato_) ::umount2(percorso_.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!percorso_.empty()) std::filesystem::remove(percorso_, ec);
    }
    DiscoPiccolo(const DiscoPiccolo&) = delete;
    DiscoPiccolo& operator=(const DiscoPiccolo&) = delete;

    bool montato() const { return montato_; }
    const std::string& perche() const { return perche_; }
    const std::filesystem::path& percorso() const { return percorso_; }

    // Takes every byte left with a file of its own: the next write on the disk fails.
    void riempi() const {
        const int fd = ::open((percorso_ / "riempitivo").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd < 0) return;
        const std::string blocco(1024, 'r');
        while (::write(fd, blocco.data(), blocco.size()) > 0) {
        }
        // Whatever the last block left.
        while (::write(fd, "r", 1) > 0) {
        }
        ::close(fd);
    }

private:
    std::filesystem::path percorso_;
    bool montato_ = false;
    std::string perche_;
};

}  // namespace velmarin::test
