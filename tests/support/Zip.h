// A zip written by the tests from its parts, so that a fixture shows what it holds: each part
// stored as it is (or given compressed by the caller), with its CRC, local headers and central
// directory as a zip tool writes them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmarin::test {

inline std::uint32_t crc32(const std::string& dati) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : dati) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct VoceZip {
    VoceZip(std::string n, std::string d, std::string c = {}, std::uint32_t dim = 0)
        : nome(std::move(n)), dati(std::move(d)), compressi(std::move(c)), dimensione(dim) {}
    std::string nome;
    std::string dati;            // the part's bytes
    std::string compressi;       // its raw deflate stream, when stored compressed
    std::uint32_t dimensione = 0;  // the size told for a compressed part (0: dati's)
};

inline std::string ScriviZip(const std::vector<VoceZip>& voci) {
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string zip, centrale;
    for (const VoceZip& v : voci) {
        const bool compresso = !v.compressi.empty();
        const std::string& corpo = compresso ? v.compressi : v.dati;
        const std::uint32_t dimensione =
            v.dimensione ? v.dimensione : static_cast<std::uint32_t>(v.dati.size());
        const std::uint32_t posizione = static_cast<std::uint32_t>(zip.size());
        auto campi = [&](std::string& s) {
            u16(s, 20);                          // version needed
            u16(s, 0);                           // flags
            u16(s, compresso ? 8 : 0);           // method
            u16(s, 0);                           // time
            u16(s, 0x21);                        // date
            u32(s, crc32(v.dati));
            u32(s, static_cast<std::uint32_t>(corpo.size()));
            u32(s, dimensione);
            u16(s, static_cast<std::uint32_t>(v.nome.size()));
            u16(s, 0);                           // extra
        };
        zip += "PK\x03\x04";
        campi(zip);
        zip += v.nome;
        zip += corpo;
        centrale += "PK\x01\x02";
        u16(centrale, 20);  // made by
        campi(centrale);
        u16(centrale, 0);   // comment
        u16(centrale, 0);   // disk
        u16(centrale, 0);   // internal attributes
        u32(centrale, 0);   // external attributes
        u32(centrale, posizione);
        centrale += v.nome;
    }
    const std::uint32_t inizio = static_cast<std::uint32_t>(zip.size());
    zip += centrale;
    zip += "PK\x05\x06";
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, static_cast<std::uint32_t>(voci.size()));
    u16(zip, static_cast<std::uint32_t>(voci.size()));
    u32(zip, static_cast<std::uint32_t>(centrale.size()));
    u32(zip, inizio);
    u16(zip, 0);
    return zip;
}

}  // namespace velmarin::test
