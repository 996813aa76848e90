/*
 * Holds the one process-wide advertising SDK and makes the desktop one on first use, or again
 * after a null was set.
 */
#include "engine/ads/AdsSdk.h"

#include "engine/ads/DesktopAdsSdk.h"

namespace engine {

namespace {
std::unique_ptr<AdsSdk>& Current() {
    static std::unique_ptr<AdsSdk> sdk;
    return sdk;
}
} // namespace

void Ads::SetSdk(std::unique_ptr<AdsSdk> sdk) {
    Current() = std::move(sdk);
}

AdsSdk& Ads::Sdk() {
    auto& sdk = Current();
    if (!sdk)
        sdk = std::make_unique<DesktopAdsSdk>();
    return *sdk;
}

} // namespace engine
