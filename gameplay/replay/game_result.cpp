/*
 * Builds the JSON account of the game in play and finds where two such accounts part.
 * GameResultJson reads the game and board singletons as they stand at the call, so it must run
 * while they still hold the game in question. FirstDifference works on the two JSON values alone
 * and returns text for a person: the judgements are compared first, then the remaining fields in
 * their stored order.
 */
#include "gameplay/replay/game_result.h"

#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/note_touch_long.h"

using nlohmann::ordered_json;

namespace {

// Read from the hold template the board uses: its head sizes the hold's body.
float HoldHeadHeight(const GameBoardManager& board) {
    if (!board.noteTouchLongPrefab) return 0;
    auto* note = board.noteTouchLongPrefab->prototype().get_component<Note_TouchLong>();
    return note && note->imageNote ? note->imageNote->size.y : 0.0f;
}

// Missing keys become "?" and -1, so an incomplete entry still gets a description; {"frame": 120,
// "type": "Miss"} gives "Miss in frame 120".
std::string Describe(const ordered_json& judgement) {
    return judgement.value("type", std::string("?")) + " in frame " +
           judgement.value("frame", ordered_json(-1)).dump();
}

} // namespace

const char* RankName(GameRank rank) {
    switch (rank) {
    case GameRank::F:
        return "F";
    case GameRank::C:
        return "C";
    case GameRank::B:
        return "B";
    case GameRank::A:
        return "A";
    case GameRank::S:
        return "S";
    }
    // Reached only by a value outside the enumerators handled above.
    return "F";
}

ordered_json GameResultJson(std::optional<long long> resultFrame, const ordered_json& resultJewel) {
    GameManager& game = GameManager::Instance();
    GameBoardManager& board = GameBoardManager::Instance();
    ordered_json judgements = ordered_json::array();
    judgements.get_ref<ordered_json::array_t&>().reserve(game.playLog.Entries().size());
    for (const JudgementEntry& entry : game.playLog.Entries())
        judgements.push_back({{"frame", entry.frame}, {"type", JudgementTypeName(entry.type)}});
    ordered_json counts = ordered_json::object();
    for (int type = 0; type < kJudgementTypeCount; ++type)
        counts[std::string(JudgementTypeName(static_cast<JudgementType>(type)))] =
            game.judgementCount[static_cast<std::size_t>(type)];

    // Room for every key first: growing the object would copy the judgement list each time
    // (an ordered object's entries are not moved when it grows), a large copy on a long chart.
    ordered_json out = ordered_json::object();
    // Fifteen keys are set below, so 16 places hold them without a reallocation; a seventeenth key
    // would bring the copy back.
    out.get_ref<ordered_json::object_t&>().reserve(16);
    out["fps"] = 50;
    out["boardSpeed"] = FloatJson(board.boardSpeed);
    out["holdHeadHeight"] = FloatJson(HoldHeadHeight(board));
    out["judgements"] = std::move(judgements);
    out["counts"] = std::move(counts);
    out["score"] = game.currentScore;
    out["maxCombo"] = game.maxCombo;
    out["combo"] = game.currentCombo;
    out["life"] = FloatJson(game.currentLife);
    out["gameOverCount"] = game.gameOverCount;
    out["cleared"] = game.isClearGame;
    out["rank"] = RankName(game.GetRank());
    out["allCombo"] = game.IsAllCombo();
    out["resultJewel"] = resultJewel;
    out["resultFrame"] = resultFrame ? ordered_json(*resultFrame) : ordered_json(nullptr);
    return out;
}

std::string FirstDifference(const ordered_json& recorded, const ordered_json& replayed) {
    if (recorded == replayed) return {};
    // Stands in for a missing list, so its absence reads as no judgements. It has to outlive a and
    // b, which may refer to it.
    const ordered_json none = ordered_json::array();
    const ordered_json& a = recorded.contains("judgements") ? recorded["judgements"] : none;
    const ordered_json& b = replayed.contains("judgements") ? replayed["judgements"] : none;
    // Runs to the longer list: with 3 recorded and 2 equal ones re-played, i = 2 reports that
    // judgement 3 has no re-played partner.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
        std::string at = "judgement " + std::to_string(i + 1) + ": ";
        if (i >= b.size()) return at + "recorded " + Describe(a[i]) + ", the re-play has none";
        if (i >= a.size()) return at + "the re-play has " + Describe(b[i]) + ", none was recorded";
        return at + "recorded " + Describe(a[i]) + ", re-played " + Describe(b[i]);
    }
    for (const auto& [key, value] : recorded.items())
        if (!replayed.contains(key) || replayed[key] != value)
            return "\"" + key + "\": recorded " + value.dump() + ", re-played " +
                   (replayed.contains(key) ? replayed[key].dump() : std::string("nothing"));
    for (const auto& [key, value] : replayed.items())
        if (!recorded.contains(key)) return "\"" + key + "\": not recorded";
    // Left for values that are unequal though no field differs, such as the same keys in another
    // order, since an ordered object compares its entries in sequence.
    return "the results differ";
}
