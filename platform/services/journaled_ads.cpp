/*
 * Routes an ad network's readiness checks and its "rewarded" and "closed" events through the
 * engine as coded answers. An event is posted from the network's callback and comes back through
 * `hear`, which calls the game's stored handler. A readiness check gets its answer within the
 * call, and `show` reaches the network only while answers are not being played back.
 */
#include "platform/services/journaled_ads.h"

namespace platform {

JournaledRewardedVideo::JournaledRewardedVideo(Engine& engine, RewardedVideoAd& video)
    : m_engine(engine), m_video(video) {
    m_engine.set_answer_handler(AnswerKind::Ad, this, [this](const OutsideAnswer& a) { hear(a); });
}

JournaledRewardedVideo::~JournaledRewardedVideo() {
    // The network's handlers only post to the engine, which outlives the network's threads.
    m_engine.remove_answer_handler(AnswerKind::Ad, this);
}

void JournaledRewardedVideo::set_handlers(RewardedVideoHandlers handlers) {
    m_handlers = std::move(handlers);
    // The relays capture the engine rather than this object, so a late network callback touches
    // nothing the destructor has ended.
    Engine* engine = &m_engine;
    RewardedVideoHandlers relayed = m_handlers;
    relayed.on_rewarded = [engine](const AdReward&) {
        engine->post_answer(AdAnswered(AdAnswer::Rewarded));
    };
    relayed.on_closed = [engine] { engine->post_answer(AdAnswered(AdAnswer::RewardedClosed)); };
    m_video.set_handlers(std::move(relayed));
}

void JournaledRewardedVideo::hear(const OutsideAnswer& answer) {
    const auto ad = static_cast<AdAnswer>(answer.code);
    // The posted answer holds only a code, so the game gets a default reward. Codes other than
    // these two are ignored.
    if (ad == AdAnswer::Rewarded && m_handlers.on_rewarded) m_handlers.on_rewarded(AdReward{});
    if (ad == AdAnswer::RewardedClosed && m_handlers.on_closed) m_handlers.on_closed();
}

bool JournaledRewardedVideo::is_loaded() const {
    const bool ready = m_video.is_loaded();
    // The live state is only offered; the result follows the answer that comes back, which may
    // differ from it.
    const OutsideAnswer heard = m_engine.answer_now(
        AdAnswered(ready ? AdAnswer::RewardedShown : AdAnswer::RewardedNotLoaded));
    return heard == AdAnswered(AdAnswer::RewardedShown);
}

void JournaledRewardedVideo::show() {
    if (!m_engine.answers_played_back()) m_video.show();
}

bool JournaledInterstitial::is_loaded() const {
    const bool ready = m_ad->is_loaded();
    const OutsideAnswer heard = m_engine.answer_now(
        AdAnswered(ready ? AdAnswer::InterstitialReady : AdAnswer::InterstitialNotReady));
    return heard == AdAnswered(AdAnswer::InterstitialReady);
}

void JournaledInterstitial::show() {
    if (!m_engine.answers_played_back()) m_ad->show();
}

} // namespace platform
