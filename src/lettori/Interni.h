// What the readers share: the zip container with its bounds, XML parsed with its bounds, and
// text from UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "Documento.h"

struct zip;

namespace velmarin::lettori {

// Bounds: a part of a document at most this large once uncompressed, a container at most this
// large in all, and no part more than kRapportoMassimo times its compressed size (unless small).
inline constexpr std::size_t kParteMassima = 256u * 1024 * 1024;
inline constexpr std::size_t kTotaleMassimo = 1024u * 1024 * 1024;
inline constexpr std::size_t kRapportoMassimo = 200;
inline constexpr int kProfonditaMassima = 256;

// A problem met while reading, said in Italian.
struct Problema {
    std::string testo;
};

class Contenitore {
public:
    // Throws Problema when the file is not a zip that can be read.
    explicit Contenitore(const std::string& percorso);
    ~Contenitore();
    bool ha(const std::string& nome) const;
    // The part's bytes; Problema when it is missing (and `necessaria`), damaged or too large.
    std::optional<std::string> parte(const std::string& nome, bool necessaria = true);

private:
    zip* zip_ = nullptr;
    std::size_t letti_ = 0;
};

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// XML with no network, no DTD loaded, no entity substituted, libxml2's own depth bound.
Doc ParseXml(const std::string& byte, const std::string& nome);
// HTML likewise, forgiving as browsers are.
Doc ParseHtml(const std::string& byte, const std::string& codifica);

std::u32string Utf32(std::string_view utf8);
std::u32string Utf32(const xmlChar* utf8);
// `testo` between `prima` and `dopo`, appended a piece at a time: GCC 12 at -O3 warns falsely of
// overlapping copies (-Wrestrict) in a literal + string.
std::u32string TraSegni(std::u32string_view prima, std::u32string_view testo, std::u32string_view dopo);
// An element's local name is `nome` (in any namespace).
bool E(const xmlNode* n, const char* nome);
// An attribute by its local name, in any namespace; "" when absent.
std::string Attributo(const xmlNode* n, const char* nome);

// The HTML and XHTML reader, for web pages and an e-book's chapters.
void LeggiHtml(const xmlNode* radice, CostruttoreBlocchi& blocchi);

}  // namespace velmarin::lettori
