// The cache of liblouis's table metadata in the user's cache folder: reading every table's
// metadata opens some 2400 files, and the list is needed at every start. The cache is one file,
// valid only for the key it was written with (liblouis's version and the names, sizes and times
// of the files in the tables' folders) and only when whole; anything else makes it rebuilt.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Louis.h"

namespace velmarin {

// The key of the tables as they are now: `versione`, and each folder's files (names, sizes,
// modification times). A folder that cannot be read counts as empty.
std::string ChiaveTabelle(const std::string& versione, const std::vector<std::string>& cartelle);

// The metadata kept in `file` for `chiave`; nullopt when the file is missing, damaged,
// incomplete or written for another key.
std::optional<std::vector<louis::Metadati>> LeggiCacheTabelle(const std::string& file,
                                                               const std::string& chiave);
// Writes the cache whole or not at all (a temporary file of this process put in its place), its
// folders made as needed. False when it could not be written: nothing is lost but time.
bool ScriviCacheTabelle(const std::string& file, const std::string& chiave,
                        const std::vector<louis::Metadati>& metadati);

// The metadata from the cache when it is valid, else from `scansione`, then kept in the cache.
// An empty `file`: no cache.
std::vector<louis::Metadati> MetadatiConCache(
    const std::string& file, const std::string& chiave,
    const std::function<std::vector<louis::Metadati>()>& scansione);

}  // namespace velmarin
