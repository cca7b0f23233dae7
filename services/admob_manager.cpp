#include "services/admob_manager.h"

float AdMobManager::CalculateBannerHeight(DynamicCanvasScaler&) { return 0; }
