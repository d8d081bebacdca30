#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <zip.h>

#include <cstring>

#include "Interni.h"
#include "PaginaCodici.h"

namespace velmarin::lettori {

Contenitore::Contenitore(const std::string& percorso) {
    int errore = 0;
    zip_ = zip_open(percorso.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &errore);
    if (!zip_) throw Problema{"l'archivio del documento è danneggiato o incompleto"};
}

Contenitore::~Contenitore() {
    if (zip_) zip_discard(zip_);
}

bool Contenitore::ha(const std::string& nome) const {
    return zip_name_locate(zip_, nome.c_str(), 0) >= 0;
}

std::optional<std::string> Contenitore::parte(const std::string& nome, bool necessaria) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip_, nome.c_str(), 0, &st) != 0) {
        if (necessaria) throw Problema{"manca la sua parte " + nome};
        return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw Problema{"è protetto da una password"};
    // The sizes the zip tells are the attacker's: the reading below stops at the bound whatever
    // they say.
    const std::size_t dichiarata = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const std::size_t compressa = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    auto troppo = [&] {
        return Problema{"la sua parte " + nome + " si espande oltre ogni misura ragionevole "
                        "(forse è una bomba zip)"};
    };
    if (dichiarata > kParteMassima || letti_ + dichiarata > kTotaleMassimo) throw troppo();
    zip_file_t* f = zip_fopen(zip_, nome.c_str(), 0);
    if (!f) throw Problema{"la sua parte " + nome + " non si può aprire"};
    std::string dati;
    dati.reserve(dichiarata);
    char blocco[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(f, blocco, sizeof blocco);
        if (n < 0) {
            zip_fclose(f);
            throw Problema{"la sua parte " + nome + " è danneggiata"};
        }
        if (n == 0) break;
        dati.append(blocco, static_cast<std::size_t>(n));
        if (dati.size() > kParteMassima || letti_ + dati.size() > kTotaleMassimo ||
            (dati.size() > 1024 * 1024 && dati.size() / std::max<std::size_t>(compressa, 1) >
                                              kRapportoMassimo)) {
            zip_fclose(f);
            throw troppo();
        }
    }
    // A bad CRC is told on closing.
    if (zip_fclose(f) != 0) throw Problema{"la sua parte " + nome + " è danneggiata"};
    letti_ += dati.size();
    return dati;
}

namespace {
std::string dettaglio() {
    const xmlError* e = xmlGetLastError();
    if (!e || !e->message) return {};
    std::string m = e->message;
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return " (" + m + ", riga " + std::to_string(e->line) + ")";
}
void silenzio(void*, const char*, ...) {}

#ifdef _WIN32
// libxml2 is built here without iconv, which on Linux decodes the Windows code pages that web
// pages and XML declare: here the system's own tables decode them, through the text edge.
template <unsigned N>
int daCodePage(unsigned char* uscita, int* spazio, const unsigned char* ingresso, int* quanti) {
    static const std::optional<PaginaCodici> pagina = PaginaCodici::DaNumero(N);
    int letti = 0, scritti = 0;
    while (letti < *quanti) {
        const char32_t c = pagina ? pagina->carattere(ingresso[letti]) : PaginaCodici::kNessunCarattere;
        // A byte the code page leaves undefined fails the conversion, as iconv does on Linux.
        if (c == PaginaCodici::kNessunCarattere) {
            *quanti = letti;
            *spazio = scritti;
            return -2;
        }
        const std::string u = CarattereInUtf8(c);
        if (scritti + static_cast<int>(u.size()) > *spazio) break;
        std::memcpy(uscita + scritti, u.data(), u.size());
        scritti += static_cast<int>(u.size());
        ++letti;
    }
    *quanti = letti;
    *spazio = scritti;
    return scritti;
}

template <unsigned N>
void registra() {
    const std::string n = std::to_string(N);
    xmlNewCharEncodingHandler(("windows-" + n).c_str(), daCodePage<N>, nullptr);
    xmlNewCharEncodingHandler(("cp" + n).c_str(), daCodePage<N>, nullptr);
}
#endif

// The decoders that this build adds to libxml2's own, once.
void codifiche() {
#ifdef _WIN32
    static const bool registrate = [] {
        registra<1250>(), registra<1251>(), registra<1252>(), registra<1253>(), registra<1254>();
        registra<1255>(), registra<1256>(), registra<1257>(), registra<1258>();
        return true;
    }();
    (void)registrate;
#endif
}
}  // namespace

Doc ParseXml(const std::string& byte, const std::string& nome) {
    if (byte.size() > static_cast<std::size_t>(INT32_MAX)) throw Problema{nome + " è troppo grande"};
    xmlSetGenericErrorFunc(nullptr, silenzio);
    codifiche();
    xmlResetLastError();
    // No XML_PARSE_NOENT (entities stay references), no DTD loaded, no network, no HUGE (the
    // library's bounds on depth and text hold).
    Doc d(xmlReadMemory(byte.data(), static_cast<int>(byte.size()), nome.c_str(), nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                            XML_PARSE_NOCDATA));
    if (!d || !xmlDocGetRootElement(d.get()))
        throw Problema{"la sua parte " + nome + " non è XML ben formato" + dettaglio()};
    // No document format declares entities: what does is built to expand beyond measure.
    if (d->intSubset && d->intSubset->entities)
        throw Problema{"la sua parte " + nome + " contiene dichiarazioni di entità, che un "
                       "documento non usa"};
    return d;
}

Doc ParseHtml(const std::string& byte, const std::string& codifica) {
    if (byte.size() > static_cast<std::size_t>(INT32_MAX)) throw Problema{"è troppo grande"};
    xmlSetGenericErrorFunc(nullptr, silenzio);
    codifiche();
    // Told among the errors, which go on (the page is read in recovery) and are kept silent: a
    // character set the library cannot decode, read as Latin-1 and so with wrong letters; bytes
    // the declared set does not define, where the library drops the rest of the page; bytes
    // that are not UTF-8, after which it reads the rest as Latin-1 (right only for a page that
    // declares nothing, written in Latin-1).
    struct Errori {
        bool codificaIgnota = false, conversione = false, nonUtf8 = false;
    } errori;
    xmlSetStructuredErrorFunc(&errori, [](void* dati, xmlErrorPtr e) {
        if (!e) return;
        Errori& r = *static_cast<Errori*>(dati);
        if (e->code == XML_ERR_UNSUPPORTED_ENCODING) r.codificaIgnota = true;
        if (e->code == XML_I18N_CONV_FAILED || e->code == XML_IO_ENCODER) r.conversione = true;
        if (e->code == XML_ERR_INVALID_ENCODING) r.nonUtf8 = true;
    });
    Doc d(htmlReadMemory(byte.data(), static_cast<int>(byte.size()), nullptr,
                         codifica.empty() ? nullptr : codifica.c_str(),
                         HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                             HTML_PARSE_RECOVER));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!d || !xmlDocGetRootElement(d.get())) throw Problema{"non è una pagina HTML leggibile"};
    if (errori.codificaIgnota)
        throw Problema{"è scritto in un insieme di caratteri che Velmarin non sa decodificare"};
    const std::string dichiarata =
        !codifica.empty() ? codifica : d->encoding ? reinterpret_cast<const char*>(d->encoding) : "";
    if (errori.conversione || (errori.nonUtf8 && !dichiarata.empty()))
        throw Problema{"contiene byte che l'insieme di caratteri in cui dichiara di essere scritto" +
                       (dichiarata.empty() ? std::string() : " (" + dichiarata + ")") +
                       " non definisce"};
    return d;
}

std::u32string TraSegni(std::u32string_view prima, std::u32string_view testo, std::u32string_view dopo) {
    std::u32string r;
    r.reserve(prima.size() + testo.size() + dopo.size());
    r.append(prima);
    r.append(testo);
    r.append(dopo);
    return r;
}

std::u32string Utf32(std::string_view s) { return velmarin::Utf8InCaratteri(s); }

std::u32string Utf32(const xmlChar* s) {
    return s ? Utf32(std::string_view(reinterpret_cast<const char*>(s))) : std::u32string();
}

bool E(const xmlNode* n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0;
}

std::string Attributo(const xmlNode* n, const char* nome) {
    for (const xmlAttr* a = n ? n->properties : nullptr; a; a = a->next) {
        // An HTML parser keeps a prefix in the name ("epub:type").
        const std::string_view n(reinterpret_cast<const char*>(a->name));
        const std::size_t due = n.rfind(':');
        if ((due == std::string_view::npos ? n : n.substr(due + 1)) != nome) continue;
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        std::string r = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return r;
    }
    return {};
}

}  // namespace velmarin::lettori
