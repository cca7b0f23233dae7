#pragma once
// A verifier: takes queued submissions one at a time and re-plays each with the game itself
// (`tapline replay`, headless, in a child process of its own), so that a hostile replay can
// neither crash the verifier nor hold it: the child has a time limit and a memory bound. A
// submission is ranked only when the re-play gives the recorded result exactly.

#include <atomic>
#include <filesystem>
#include <string>

#include "server/catalogue.h"
#include "server/score_store.h"
#include "server/submission_check.h"

namespace server {

struct VerifierSettings {
    std::string conninfo;
    std::filesystem::path tapline; // the game's executable
    std::filesystem::path assets;
    int timeLimitSeconds = 60;
    int leaseSeconds = 120; // longer than a re-play may take
    int maxAttempts = 3;
    long long memoryLimitBytes = 2LL << 30; // 0: no bound
    SubmissionLimits limits;
};

// What one re-play found.
Verification VerifyReplay(const std::string& replay, const Catalogue& catalogue,
                          const VerifierSettings& settings);

class Verifier {
public:
    Verifier(VerifierSettings settings, Catalogue catalogue);
    // Works the queue until `stop` is set; with `once`, until the queue is empty.
    int run(const std::atomic<bool>& stop, bool once);

private:
    VerifierSettings m_settings;
    Catalogue m_catalogue;
};

} // namespace server
