#pragma once
// The advertising manager. Until the advertising network is wired in, no banner is shown, so
// panels keep their layout.

#include "app/mono_singleton.h"

class DynamicCanvasScaler;

class AdMobManager : public MonoSingleton<AdMobManager> {
public:
    void ShowBannerAd() { isBannerShown = true; }
    void HideBannerAd() { isBannerShown = false; }
    // The banner's height in canvas units of `scaler`'s canvas; 0 without a banner.
    float CalculateBannerHeight(DynamicCanvasScaler& scaler);

    bool isBannerShown = false;
};
