/*
 * Queues the demo adverts on the renderer: either the banner strip or the full-screen placeholder,
 * not both, since the banner waits while an advert is showing. Later calls cover earlier ones, so
 * backgrounds come before their texts. Nothing here calls Flush(); that is left to the caller.
 */
#include "app/window/AdvertOverlay.h"

#include "app/render/Renderer.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>

namespace app {

void DrawAdverts(Renderer& renderer, const engine::DesktopAdsSdk& ads, const glm::ivec2& screen) {
    if (!ads.demoMode())
        return;
    const glm::vec2 s(screen);
    const float scale =
        std::min(s.x / engine::UIScreen::ReferenceWidth, s.y / engine::UIScreen::ReferenceHeight);
    // Text sizes are given in canvas units and scaled by the tighter screen side, with at least
    // one pixel.
    const auto px = [&](float canvasUnits) {
        return std::max(1, static_cast<int>(std::lround(canvasUnits * scale)));
    };

    const std::string banner = ads.BannerLabel();
    if (!banner.empty() && !ads.IsShowing()) {
        // The standard banner is 320 x 50 points; across the bottom it keeps that shape.
        const float height = std::min(s.x * 50.0f / 320.0f, s.y * 0.1f);
        const engine::UIRect strip{{0.0f, 0.0f}, {s.x, height}};
        renderer.DrawRect(strip, {0.93f, 0.93f, 0.9f, 1.0f});
        renderer.DrawText("Advert: " + banner, px(34), false, strip, engine::Text::Align::Center,
                          {0.25f, 0.25f, 0.25f, 1.0f});
    }

    if (!ads.IsShowing())
        return;
    renderer.DrawRect({{0.0f, 0.0f}, s}, {0.07f, 0.07f, 0.09f, 1.0f});
    const float line = static_cast<float>(px(90));
    const engine::UIRect label{{0.0f, 0.55f * s.y - line}, {s.x, 0.55f * s.y + line}};
    renderer.DrawText("Advert: " + ads.ShowingLabel(), px(52), true, label,
                      engine::Text::Align::Center, {1.0f, 1.0f, 1.0f, 1.0f});
    const engine::UIRect hint{{0.0f, 0.42f * s.y - line}, {s.x, 0.42f * s.y + line}};
    renderer.DrawText("tap to close", px(40), false, hint, engine::Text::Align::Center,
                      {0.75f, 0.75f, 0.78f, 1.0f});
}

} // namespace app
