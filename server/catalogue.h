#pragma once
// The charts the server ranks: the game's own catalogue (its song sheet and the charts beside
// it), found by the SHA-256 of a chart's text, as a replay names the chart it was played on.
// Songs a player imported are not here, so they are never ranked.

#include <filesystem>
#include <map>
#include <string>

#include "platform/result.h"

namespace server {

struct CatalogueChart {
    std::string song; // the catalogue name
    std::filesystem::path file;
    int tracks = 0;
};

class Catalogue {
public:
    // `assets` is the game's assets folder (Data/Sheet/SongSheet.json and Data/Note/).
    static platform::Result<Catalogue> Load(const std::filesystem::path& assets);

    const CatalogueChart* find(const std::string& chartSha256) const;
    std::size_t size() const { return m_charts.size(); }

private:
    std::map<std::string, CatalogueChart> m_charts; // by lower-case hexadecimal SHA-256
};

} // namespace server
