# The readers' libraries for the Windows build, from Debian's source packages of the very
# versions the Linux build links (scripts/sorgenti-debian.sh fetches, checks and unpacks them into
# a cache outside the tree): libzip and libxml2, their C files compiled here as static libraries
# with configuration headers of Velmarin's own (src/lettori/mingw), as liblouis is. Their own
# builds were left out: libxml2's configure takes minutes under mingw, and both CMake builds add
# programs, tests and install rules, and would build under this project's warnings-as-errors.
# zlib is Debian's ready-made libz-mingw-w64-dev. md4c's packaging tarball is missing from
# Debian's archive: its original tarball is taken, checked against the signed .dsc (below).
# poppler, with FreeType, below.
enable_language(C)

include(${CMAKE_SOURCE_DIR}/cmake/SorgentiDebian.cmake)

# zlib, ready-made for mingw-w64.
find_path(VELMARIN_ZLIB_INCLUDE zlib.h REQUIRED)
find_library(VELMARIN_ZLIB_LIB NAMES libz.a z REQUIRED)
add_library(velmarin_zlib INTERFACE)
target_include_directories(velmarin_zlib SYSTEM INTERFACE ${VELMARIN_ZLIB_INCLUDE})
target_link_libraries(velmarin_zlib INTERFACE ${VELMARIN_ZLIB_LIB})

# libzip.
velmarin_sorgente_debian(libzip libzip-dev lib/zip.h zip_sorgenti)
file(STRINGS ${zip_sorgenti}/CMakeLists.txt riga REGEX "^project\\(libzip" LIMIT_COUNT 1)
file(STRINGS ${zip_sorgenti}/CMakeLists.txt riga REGEX "^  VERSION [0-9.]+$" LIMIT_COUNT 1)
string(REGEX MATCH "[0-9.]+" VELMARIN_ZIP_VERSIONE "${riga}")
if(VELMARIN_ZIP_VERSIONE STREQUAL "")
  message(FATAL_ERROR "no version in ${zip_sorgenti}/CMakeLists.txt")
endif()
# The table of error messages, made from zip.h as libzip's own build makes it.
file(READ ${zip_sorgenti}/lib/zip.h zip_h)
string(REGEX MATCHALL "#define ZIP_ER_([A-Z_]+) ([0-9]+)[ \t]+/([-*0-9a-zA-Z ']*)/" righe "${zip_h}")
set(testo "#include \"zipint.h\"\nconst char * const _zip_err_str[] = {\n")
set(tipi "")
foreach(r ${righe})
  string(REGEX MATCH "#define ZIP_ER_([A-Z_]+) ([0-9]+)[ \t]+/([-*0-9a-zA-Z ']*)/" _ "${r}")
  string(REGEX MATCH "([N|S|Z]+) ([-0-9a-zA-Z ']*)" _ "${CMAKE_MATCH_3}")
  string(APPEND tipi "    ${CMAKE_MATCH_1},\n")
  string(STRIP "${CMAKE_MATCH_2}" messaggio)
  string(APPEND testo "    \"${messaggio}\",\n")
endforeach()
string(APPEND testo "};\nconst int _zip_nerr_str = sizeof(_zip_err_str)/sizeof(_zip_err_str[0]);\n"
  "#define N ZIP_ET_NONE\n#define S ZIP_ET_SYS\n#define Z ZIP_ET_ZLIB\n"
  "const int _zip_err_type[] = {\n${tipi}};\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zip/zip_err_str.c CONTENT "${testo}" @ONLY)
set(file_zip add add_dir add_entry algorithm_deflate buffer close delete dir_add dirent discard
  entry error error_clear error_get error_get_sys_type error_strerror error_to_str extra_field
  extra_field_api fclose fdopen file_add file_error_clear file_error_get file_get_comment
  file_get_external_attributes file_get_offset file_rename file_replace file_set_comment
  file_set_encryption file_set_external_attributes file_set_mtime file_strerror fopen
  fopen_encrypted fopen_index fopen_index_encrypted fread fseek ftell get_archive_comment
  get_archive_flag get_encryption_implementation get_file_comment get_name get_num_entries
  get_num_files hash io_util libzip_version memdup name_locate new open pkware progress rename
  replace set_archive_comment set_archive_flag set_default_password set_file_comment
  set_file_compression set_name source_accept_empty source_begin_write
  source_begin_write_cloning source_buffer source_call source_close source_commit_write
  source_compress source_crc source_error source_file_common source_file_stdio source_free
  source_function source_get_file_attributes source_is_deleted source_layered source_open
  source_pkware_decode source_pkware_encode source_read source_remove source_rollback_write
  source_seek source_seek_write source_stat source_supports source_tell source_tell_write
  source_window source_write source_zip source_zip_new stat stat_index stat_init strerror string
  unchange unchange_all unchange_archive unchange_data utf-8
  # Windows's own files: names in UTF-8 reach the system as wide characters.
  source_file_win32 source_file_win32_named source_file_win32_utf16 source_file_win32_utf8
  source_file_win32_ansi random_win32)
list(TRANSFORM file_zip PREPEND ${zip_sorgenti}/lib/zip_)
list(TRANSFORM file_zip APPEND .c)
add_library(velmarin_zip STATIC ${file_zip} ${CMAKE_BINARY_DIR}/zip/zip_err_str.c)
target_include_directories(velmarin_zip SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/src/lettori/mingw/zip
  ${zip_sorgenti}/lib)
target_compile_definitions(velmarin_zip PUBLIC ZIP_STATIC
  PRIVATE VELMARIN_ZIP_VERSIONE="${VELMARIN_ZIP_VERSIONE}" _WIN32_WINNT=0x0601)
# Someone else's code: its warnings are not this build's to fix.
target_compile_options(velmarin_zip PRIVATE -w)
target_link_libraries(velmarin_zip PRIVATE velmarin_zlib advapi32)

# libxml2: the parsers of XML and HTML and the tree, nothing of the network, no threads (a
# document is read on one thread at a time), no iconv: UTF-8, UTF-16, ASCII and ISO-8859-1 to -16
# are its own, the encodings the documents' formats use.
velmarin_sorgente_debian(libxml2 libxml2-dev include/libxml/xmlversion.h.in xml2_sorgenti)
file(STRINGS ${xml2_sorgenti}/configure.ac righe REGEX "^m4_define\\(\\[M[A-Z]+_VERSION\\]")
string(REGEX REPLACE ".*MAJOR_VERSION\\], ([0-9]+)\\).*MINOR_VERSION\\], ([0-9]+)\\).*MICRO_VERSION\\], ([0-9]+)\\).*"
  "\\1;\\2;\\3" numeri "${righe}")
list(LENGTH numeri n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "no version in ${xml2_sorgenti}/configure.ac")
endif()
list(GET numeri 0 maggiore)
list(GET numeri 1 minore)
list(GET numeri 2 micro)
set(VERSION ${maggiore}.${minore}.${micro})
math(EXPR LIBXML_VERSION_NUMBER "${maggiore} * 10000 + ${minore} * 100 + ${micro}")
set(LIBXML_VERSION_EXTRA "")
set(MODULE_EXTENSION ".dll")
foreach(modulo CATALOG DEBUG DOCB FTP HTTP ICONV ICU LEGACY LZMA MEM_DEBUG MODULES PATTERN READER
    REGEXPS RUN_DEBUG SCHEMAS SCHEMATRON THREADS THREAD_ALLOC TRIO WRITER XINCLUDE XPATH XPTR ZLIB)
  set(WITH_${modulo} 0)
endforeach()
set(WITH_C14N 0)
foreach(modulo HTML OUTPUT PUSH TREE VALID SAX1 ISO8859X)
  set(WITH_${modulo} 1)
endforeach()
configure_file(${xml2_sorgenti}/include/libxml/xmlversion.h.in
  ${CMAKE_BINARY_DIR}/xml2/libxml/xmlversion.h @ONLY)
set(file_xml2 SAX SAX2 buf chvalid dict encoding entities error globals hash HTMLparser HTMLtree
  list parser parserInternals threads tree uri valid xmlIO xmlmemory xmlsave xmlstring)
list(TRANSFORM file_xml2 PREPEND ${xml2_sorgenti}/)
list(TRANSFORM file_xml2 APPEND .c)
add_library(velmarin_xml2 STATIC ${file_xml2})
target_include_directories(velmarin_xml2 SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/xml2
  ${xml2_sorgenti}/include PRIVATE ${CMAKE_SOURCE_DIR}/src/lettori/mingw/xml2 ${xml2_sorgenti})
target_compile_definitions(velmarin_xml2 PUBLIC LIBXML_STATIC
  PRIVATE VELMARIN_XML2_VERSIONE="${VERSION}")
target_compile_options(velmarin_xml2 PRIVATE -w)

# md4c: the parser alone (md4c.c), not its HTML renderer, in UTF-8 as Debian's libmd4c is built.
# Debian's debian.tar.xz of 0.4.8-1 is gone from the archive, so the original tarball is taken as
# the signed .dsc names it; by Debian's changelog the one patch left there stops the example
# program being built, and scripts/test-windows.sh holds the result to the Linux one's bytes.
velmarin_sorgente_debian(md4c libmd4c-dev src/md4c.c md4c_sorgenti SENZA_DIFF_DEBIAN)
add_library(velmarin_md4c STATIC ${md4c_sorgenti}/src/md4c.c)
target_include_directories(velmarin_md4c SYSTEM PUBLIC ${md4c_sorgenti}/src)
target_compile_definitions(velmarin_md4c PRIVATE MD4C_USE_UTF8)
target_compile_options(velmarin_md4c PRIVATE -w)

# poppler, for PDF: its core and C++ interface, what reading a page's text needs, with its
# optional parts off as upstream's own build turns them off (no image codecs, colour management,
# signatures, network, Splash or Cairo drawing: Velmarin draws nothing). Its configuration checks
# are upstream's own (ConfigureChecks.cmake); the data folder beside the program (share\poppler)
# is its Windows default; the system's fonts are not looked up (its generic lookup): they serve
# drawing and filling forms, and its Windows lookup would link the shell library into the logic.
# Its own build was left out: it needs FreeType and iconv found as installed packages, and builds
# its utilities, tests and the Splash renderer besides.
# FreeType is linked because opening a form field's font (Form.cc) calls it; mingw-w64 has no
# iconv, which poppler's C++ interface uses for UTF-16 to UTF-8 and back: src/lettori/mingw/poppler
# has those two conversions.
velmarin_sorgente_debian(freetype libfreetype-dev include/freetype/freetype.h ft_sorgenti)
set(file_ft src/base/ftbase.c src/base/ftbitmap.c src/base/ftinit.c src/base/ftglyph.c
  src/base/ftmm.c builds/windows/ftsystem.c builds/windows/ftdebug.c src/truetype/truetype.c
  src/type1/type1.c src/cff/cff.c src/cid/type1cid.c src/psaux/psaux.c src/psnames/psnames.c
  src/pshinter/pshinter.c src/sfnt/sfnt.c src/gzip/ftgzip.c)
list(TRANSFORM file_ft PREPEND ${ft_sorgenti}/)
add_library(velmarin_freetype STATIC ${file_ft})
target_include_directories(velmarin_freetype SYSTEM PUBLIC ${ft_sorgenti}/include
  PRIVATE ${CMAKE_SOURCE_DIR}/src/lettori/mingw/freetype)
target_compile_definitions(velmarin_freetype PRIVATE FT2_BUILD_LIBRARY
  "FT_CONFIG_MODULES_H=<ftmodule.h>" FT_CONFIG_OPTION_SYSTEM_ZLIB)
target_compile_options(velmarin_freetype PRIVATE -w)
target_link_libraries(velmarin_freetype PRIVATE velmarin_zlib)

velmarin_sorgente_debian(poppler libpoppler-cpp-dev cpp/poppler-document.h poppler_sorgenti)
file(STRINGS ${poppler_sorgenti}/CMakeLists.txt righe
  REGEX "^set\\(POPPLER_(MAJOR_VERSION|MINOR_VERSION_STRING|MICRO_VERSION) \"[0-9]+\"\\)")
string(REGEX REPLACE ".*MAJOR_VERSION \"([0-9]+)\".*MINOR_VERSION_STRING \"([0-9]+)\".*MICRO_VERSION \"([0-9]+)\".*"
  "\\1;\\2;\\3" numeri "${righe}")
list(LENGTH numeri n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "no version in ${poppler_sorgenti}/CMakeLists.txt")
endif()
list(GET numeri 0 POPPLER_MAJOR_VERSION)
list(GET numeri 1 minore)
list(GET numeri 2 POPPLER_MICRO_VERSION)
math(EXPR POPPLER_MINOR_VERSION "${minore}")
set(POPPLER_VERSION ${POPPLER_MAJOR_VERSION}.${minore}.${POPPLER_MICRO_VERSION})
include(${poppler_sorgenti}/ConfigureChecks.cmake)
set(ENABLE_RELOCATABLE ON)
set(OPI_SUPPORT ON)
set(TEXTOUT_WORD_LIST ON)
set(ICONV_CONST "")
set(POPPLER_DATADIR "share/poppler")
configure_file(${poppler_sorgenti}/config.h.cmake ${CMAKE_BINARY_DIR}/poppler-config/config.h)
configure_file(${poppler_sorgenti}/poppler/poppler-config.h.cmake
  ${CMAKE_BINARY_DIR}/poppler-config/poppler-config.h)
configure_file(${poppler_sorgenti}/cpp/poppler-version.h.in
  ${CMAKE_BINARY_DIR}/poppler/poppler-version.h @ONLY)
set(file_poppler goo/GooString.cc goo/GooTimer.cc goo/ft_utils.cc goo/gbase64.cc
  goo/gbasename.cc goo/gfile.cc goo/glibc.cc goo/glibc_strtok_r.cc goo/grandom.cc goo/gstrtod.cc
  fofi/FoFiBase.cc fofi/FoFiEncodings.cc fofi/FoFiTrueType.cc fofi/FoFiType1.cc
  fofi/FoFiType1C.cc fofi/FoFiIdentifier.cc
  # Stream.cc's encoder of a drawn page's bitmap refers to it.
  splash/SplashBitmap.cc)
foreach(f Annot AnnotStampImageHelper Array CachedFile Catalog CharCodeToUnicode CMap DateInfo
    Decrypt Dict Error FDPDFDocBuilder FILECacheLoader FileSpec FontEncodingTables Form FontInfo
    Function Gfx GfxFont GfxState GlobalParams Hints ImageEmbeddingUtils JArithmeticDecoder
    JBIG2Stream JPXStream JSInfo Lexer Link Linearization LocalPDFDocBuilder NameToCharCode Object
    OptionalContent Outline OutputDev Page PageTransition Parser PDFDoc PDFDocBuilder
    PDFDocEncoding PDFDocFactory ProfileData PSTokenizer SignatureInfo Stream StructTreeRoot
    StructElement MarkedContentOutputDev UnicodeMap UnicodeMapFuncs UnicodeTypeTable UTF XRef
    TextOutputDev PageLabelInfo SecurityHandler Sound ViewerPreferences Movie Rendition
    CertificateInfo)
  list(APPEND file_poppler poppler/${f}.cc)
endforeach()
foreach(f Courier CourierBold CourierBoldOblique CourierOblique Helvetica HelveticaBold
    HelveticaBoldOblique HelveticaOblique Symbol TimesBold TimesBoldItalic TimesItalic TimesRoman
    ZapfDingbats)
  list(APPEND file_poppler poppler/${f}Widths.pregenerated.c)
endforeach()
foreach(f destination document embedded-file font global image page page-transition private
    rectangle toc version)
  list(APPEND file_poppler cpp/poppler-${f}.cpp)
endforeach()
list(TRANSFORM file_poppler PREPEND ${poppler_sorgenti}/)
add_library(velmarin_poppler STATIC ${file_poppler})
include(GenerateExportHeader)
generate_export_header(velmarin_poppler BASE_NAME poppler-private
  EXPORT_FILE_NAME ${CMAKE_BINARY_DIR}/poppler/poppler_private_export.h)
generate_export_header(velmarin_poppler BASE_NAME poppler-cpp
  EXPORT_FILE_NAME ${CMAKE_BINARY_DIR}/poppler/poppler_cpp_export.h)
set_target_properties(velmarin_poppler PROPERTIES CXX_STANDARD 17)
target_include_directories(velmarin_poppler SYSTEM PUBLIC ${poppler_sorgenti}/cpp
  ${CMAKE_BINARY_DIR}/poppler
  PRIVATE ${CMAKE_BINARY_DIR}/poppler-config ${CMAKE_SOURCE_DIR}/src/lettori/mingw/poppler
  ${poppler_sorgenti} ${poppler_sorgenti}/poppler ${poppler_sorgenti}/goo
  ${poppler_sorgenti}/fofi)
target_compile_definitions(velmarin_poppler PUBLIC POPPLER_PRIVATE_STATIC_DEFINE
  POPPLER_CPP_STATIC_DEFINE PRIVATE WIN32_LEAN_AND_MEAN __USE_MINGW_ANSI_STDIO=1)
target_compile_options(velmarin_poppler PRIVATE -w)
target_link_libraries(velmarin_poppler PRIVATE velmarin_freetype)

# The licences, shipped beside the program.
# The licences, shipped beside the program: each file with its name there.
set(VELMARIN_LICENZE_LETTORI "${zip_sorgenti}/LICENSE|libzip-LICENSE.txt"
  "${zip_sorgenti}/debian/copyright|libzip-copyright.txt"
  "${xml2_sorgenti}/Copyright|libxml2-LICENSE.txt"
  "${xml2_sorgenti}/debian/copyright|libxml2-copyright.txt"
  "/usr/share/doc/libz-mingw-w64-dev/copyright|zlib-copyright.txt"
  # md4c's Debian copyright file from libmd4c-dev, its source's being in the missing tarball.
  "${md4c_sorgenti}/LICENSE.md|md4c-LICENSE.txt"
  "/usr/share/doc/libmd4c-dev/copyright|md4c-copyright.txt"
  "${poppler_sorgenti}/COPYING|poppler-COPYING.txt"
  "${poppler_sorgenti}/COPYING3|poppler-COPYING3.txt"
  "${poppler_sorgenti}/debian/copyright|poppler-copyright.txt"
  "${ft_sorgenti}/LICENSE.TXT|freetype-LICENSE.txt"
  "${ft_sorgenti}/docs/FTL.TXT|freetype-FTL.txt"
  "${ft_sorgenti}/debian/copyright|freetype-copyright.txt" CACHE INTERNAL "")
