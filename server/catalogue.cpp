/*
 * Builds the set of ranked charts from the song sheet and finds them by the SHA-256 of the chart
 * file's content, so a chart whose content changes counts as another chart.
 */
#include "server/catalogue.h"

#include <nlohmann/json.hpp>

#include "platform/resources.h"
#include "platform/sha256.h"

namespace server {

platform::Result<Catalogue> Catalogue::Load(const std::filesystem::path& assets) {
    const auto sheetFile = assets / "Data" / "Sheet" / "SongSheet.json";
    auto sheetText = platform::read_file(sheetFile);
    if (!sheetText) return sheetText.error();
    auto sheet = nlohmann::json::parse(*sheetText, nullptr, /*allow_exceptions*/ false);
    if (!sheet.is_object() || !sheet.contains("dataArray") || !sheet["dataArray"].is_array())
        return platform::make_error(sheetFile.string(), "not a song sheet");

    Catalogue catalogue;
    for (const auto& row : sheet["dataArray"]) {
        // A malformed row is skipped, so it does not cost the other songs their ranking.
        if (!row.is_object() || !row.contains("name") || !row["name"].is_string()) continue;
        const std::string name = row["name"];
        auto chartFile = assets / "Data" / "Note" / name;
        // Appended rather than set with replace_extension, which would cut a name at its last dot:
        // "a.b" must become "a.b.json".
        chartFile += ".json";
        auto text = platform::read_file(chartFile);
        // A bucket song's chart may ship elsewhere; a song without one here is simply unranked.
        if (!text) continue;
        auto chart = nlohmann::json::parse(*text, nullptr, false);
        // A chart that does not parse stays in the catalogue with 0 tracks.
        int tracks = chart.is_object() && chart.contains("tracks") && chart["tracks"].is_array()
                         ? static_cast<int>(chart["tracks"].size())
                         : 0;
        catalogue.m_charts[platform::sha256_hex(*text)] = CatalogueChart{name, chartFile, tracks};
    }
    if (catalogue.m_charts.empty())
        return platform::make_error(assets.string(), "no catalogue chart found");
    return catalogue;
}

// The pointer leads into the map, so it must not outlive the catalogue.
const CatalogueChart* Catalogue::find(const std::string& chartSha256) const {
    auto it = m_charts.find(chartSha256);
    return it == m_charts.end() ? nullptr : &it->second;
}

} // namespace server
