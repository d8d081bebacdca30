// A raw deflate stream, as a zip stores a compressed part: for the tests that write zips with
// compressed parts (a zip bomb, say). Needs zlib.
#pragma once

#include <zlib.h>

#include <string>

namespace velmarin::test {

inline std::string Deflate(const std::string& dati) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string uscita(deflateBound(&z, static_cast<uLong>(dati.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati.data()));
    z.avail_in = static_cast<uInt>(dati.size());
    z.next_out = reinterpret_cast<Bytef*>(uscita.data());
    z.avail_out = static_cast<uInt>(uscita.size());
    deflate(&z, Z_FINISH);
    uscita.resize(z.total_out);
    deflateEnd(&z);
    return uscita;
}

}  // namespace velmarin::test
