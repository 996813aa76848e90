#include "WindowTestSupport.h"

#include "app/render/Renderer.h"
#include "app/render/Screenshot.h"
#include "app/window/AdvertOverlay.h"
#include "app/window/GlWindow.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::Near;
using testing_support::PixelAt;
using testing_support::Rgb;
using Fill = engine::Image::FillMethod;

// Draws scenes built in code with the real renderer on the software rasteriser, into a frame of
// 270 x 480 pixels: a quarter of the reference canvas, so canvas units are four to a pixel.
class Rendering : public ::testing::Test {
protected:
    static constexpr int W = 270, H = 480;

    static void SetUpTestSuite() {
        testing_support::UseSoftwareDisplay();
        app::GlWindow::Options o;
        o.size = {W, H};
        o.hidden = true;
        o.needVisibleDisplay = false;
        std::string why;
        window_ = app::GlWindow::Open(o, why);
        ASSERT_TRUE(window_) << why;
        renderer_ = app::Renderer::Create(testing_support::GameAssets() / "fonts", why);
        ASSERT_TRUE(renderer_) << why;
        frame_ = std::make_unique<app::OffscreenFrame>(glm::ivec2{W, H});
        ASSERT_TRUE(frame_->ok()) << frame_->error();
    }
    static void TearDownTestSuite() {
        // GL objects go before the context that holds them.
        frame_.reset();
        renderer_.reset();
        window_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(renderer_);
        engine::UIScreen::SetSize(W, H);
    }
    void TearDown() override { engine::UIScreen::SetSize(1080, 1920); }

    app::RgbaImage Draw() {
        frame_->Bind();
        renderer_->DrawScene({W, H});
        return app::ReadFramebuffer({W, H});
    }
    engine::GameObject* Canvas() {
        engine::GameObject* c = engine::GameObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        return c;
    }
    // A rectangle in canvas units from the bottom left of the 1080 x 1920 canvas.
    engine::GameObject* Panel(engine::GameObject* parent, glm::vec2 at, glm::vec2 size,
                              glm::vec4 colour) {
        engine::GameObject* go = engine::GameObject::Create("Panel", parent);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->sizeDelta = size;
        go->transform().SetLocalPosition({at.x, at.y, 0});
        go->AddComponent<engine::Image>()->color = colour;
        return go;
    }
    engine::GameObject* Eye(glm::vec3 at, glm::vec3 euler = {0, 0, 0}) {
        engine::GameObject* eye = engine::GameObject::Create("Eye");
        eye->transform().SetLocalPosition(at);
        eye->transform().SetLocalEulerAngles(euler);
        auto* cam = eye->AddComponent<engine::Camera>();
        cam->background = {0, 0, 0, 1};
        cam->fieldOfView = 60;
        return eye;
    }
    engine::MeshRenderer* Shape(engine::MeshRenderer::Mesh mesh, glm::vec3 at, glm::vec3 scale,
                                glm::vec4 colour, bool unlit = true) {
        engine::GameObject* go = engine::GameObject::Create("Shape");
        go->transform().SetLocalPosition(at);
        go->transform().SetLocalScale(scale);
        auto* mr = go->AddComponent<engine::MeshRenderer>();
        mr->mesh = mesh;
        mr->color = colour;
        mr->unlit = unlit;
        return mr;
    }

    static inline std::unique_ptr<app::GlWindow> window_;
    static inline std::unique_ptr<app::Renderer> renderer_;
    static inline std::unique_ptr<app::OffscreenFrame> frame_;
    engine::Engine engine_;
};

const Rgb kWhite{255, 255, 255};
const Rgb kClear{26, 26, 31}; // the clear colour of a scene without a camera

struct FillCase {
    std::string name;
    Fill fill;
    float amount;
    float cornerRadius;
    std::vector<glm::ivec2> shown;  // pixels from the top left that show the image
    std::vector<glm::ivec2> hidden; // and that do not
    float outline = 0.0f;           // canvas units of white border
    float alpha = 1.0f;             // of the image's own colour
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageFills : public Rendering, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ImageFills, ShowOnlyTheFilledPart) {
    const FillCase& c = GetParam();
    // A white square of 800 canvas units (200 pixels) from (35, 140) to (235, 340).
    auto* image =
        Panel(Canvas(), {140, 560}, {800, 800}, {1, 1, 1, 1})->GetComponent<engine::Image>();
    image->fillMethod = c.fill;
    image->fillAmount = c.amount;
    image->cornerRadius = c.cornerRadius;
    image->color.a = c.alpha;
    image->outlineWidth = c.outline;
    image->outlineColor = {1, 1, 1, 1};
    const auto img = Draw();
    for (const auto& p : c.shown)
        EXPECT_TRUE(Near(PixelAt(img, p.x, p.y), kWhite)) << "at " << p.x << "," << p.y;
    for (const auto& p : c.hidden)
        EXPECT_TRUE(Near(PixelAt(img, p.x, p.y), kClear)) << "at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageFills,
    ::testing::Values(FillCase{"Whole",
                               Fill::None,
                               0.3f,
                               0,
                               {{36, 141}, {234, 339}, {135, 240}},
                               {{30, 240}, {240, 240}}},
                      FillCase{"HorizontalFromTheLeft",
                               Fill::Horizontal,
                               0.5f,
                               0,
                               {{40, 240}, {130, 240}},
                               {{140, 240}, {230, 240}}},
                      FillCase{"VerticalFromTheBottom",
                               Fill::Vertical,
                               0.25f,
                               0,
                               {{135, 335}, {135, 295}},
                               {{135, 285}, {135, 150}}},
                      // Clockwise from twelve o'clock: a quarter is the top right.
                      FillCase{"RadialClockwiseFromTheTop",
                               Fill::Radial360,
                               0.25f,
                               0,
                               {{185, 190}},
                               {{85, 190}, {85, 290}, {185, 290}}},
                      FillCase{"RoundCorners",
                               Fill::None,
                               1.0f,
                               200,
                               {{135, 142}, {37, 240}, {135, 240}},
                               {{36, 141}, {234, 339}}},
                      // A ring: ten pixels of border round a clear middle.
                      FillCase{"OutlineRoundAClearMiddle",
                               Fill::None,
                               1.0f,
                               0,
                               {{40, 240}, {230, 240}, {135, 145}, {135, 335}},
                               {{52, 240}, {135, 240}, {30, 240}},
                               40,
                               0}),
    [](const auto& info) { return info.param.name; });

TEST_F(Rendering, CanvasGroupsFadeWhatIsUnderThem) {
    engine::GameObject* canvas = Canvas();
    canvas->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    Panel(canvas, {0, 0}, {1080, 1920}, {1, 1, 1, 1});
    const Rgb p = PixelAt(Draw(), 135, 240);
    EXPECT_TRUE(Near(p, {140, 140, 143}, 3)) << p.r << " " << p.g << " " << p.b;
}

TEST_F(Rendering, LaterCanvasesAndLaterChildrenDrawOnTop) {
    engine::GameObject* top = Canvas();
    top->GetComponent<engine::Canvas>()->sortingOrder = 2;
    engine::GameObject* bottom = Canvas();
    Panel(top, {0, 0}, {540, 1920}, {0, 0, 1, 1});
    Panel(bottom, {0, 0}, {1080, 1920}, {1, 0, 0, 1});
    Panel(bottom, {0, 0}, {1080, 960}, {0, 1, 0, 1});
    const auto img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, 60, 400), {0, 0, 255}));  // the higher canvas
    EXPECT_TRUE(Near(PixelAt(img, 200, 400), {0, 255, 0})); // the later child
    EXPECT_TRUE(Near(PixelAt(img, 200, 100), {255, 0, 0}));
}

struct AlignCase {
    std::string name;
    engine::Text::Align align;
    int firstInkMin, firstInkMax; // where the leftmost inked column may be
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.name;
}

class TextAlignment : public Rendering, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, LettersSitInTheirRectangleAsAligned) {
    engine::GameObject* panel = Panel(Canvas(), {0, 760}, {1080, 400}, {0, 0, 0, 1});
    auto* text = panel->AddComponent<engine::Text>();
    text->text = "1234";
    text->fontSize = 120;
    text->alignment = GetParam().align;
    const auto img = Draw();
    // The panel covers rows 190 to 290; ink is what is not black.
    int first = W, last = -1, inked = 0;
    for (int y = 190; y < 290; ++y)
        for (int x = 0; x < W; ++x)
            if (PixelAt(img, x, y).r > 128) {
                first = std::min(first, x);
                last = std::max(last, x);
                ++inked;
            }
    EXPECT_GT(inked, 100);
    EXPECT_GE(first, GetParam().firstInkMin);
    EXPECT_LE(first, GetParam().firstInkMax);
    EXPECT_GT(last - first, 40); // four digits at 30 pixels
    EXPECT_LT(last - first, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, TextAlignment,
    ::testing::Values(AlignCase{"Left", engine::Text::Align::Left, 0, 6},
                      AlignCase{"Center", engine::Text::Align::Center, 85, 125},
                      AlignCase{"Right", engine::Text::Align::Right, 170, 230}),
    [](const auto& info) { return info.param.name; });

TEST_F(Rendering, TextsNoLongerShownGiveTheirTexturesBack) {
    engine::GameObject* panel = Panel(Canvas(), {0, 0}, {1080, 400}, {0, 0, 0, 1});
    auto* text = panel->AddComponent<engine::Text>();
    text->fontSize = 40;
    // A counter ticking every frame draws a new text each time, and keeps no pile of them.
    for (int i = 0; i < 700; ++i) {
        text->text = std::to_string(i);
        Draw();
        ASSERT_LE(renderer_->stats().cachedTexts, 513);
    }
    text->SetEnabled(false);
    for (int i = 0; i < 302; ++i)
        renderer_->DrawScene({W, H});
    EXPECT_EQ(renderer_->stats().cachedTexts, 0);
}

TEST_F(Rendering, UnlitShapesShowTheirColourAndAMissingCameraLeavesTheWorldOut) {
    Shape(engine::MeshRenderer::Mesh::Box, {0, 0, 5}, {20, 20, 1}, {1, 0, 0, 1});
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), kClear));
    Eye({0, 0, 0});
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), {255, 0, 0}, 0));
}

TEST_F(Rendering, ClosedShapesShowTheirNearSideFromOutsideAndNothingFromInside) {
    Eye({0, 0, 0});
    // The light shines from the eye: the near face is lit, the far side only by ambient.
    auto* light = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    light->color = {1, 1, 1};
    light->ambient = {0.2f, 0.2f, 0.2f};
    auto* box = Shape(engine::MeshRenderer::Mesh::Box, {0, 0, 0}, {4, 4, 4}, {1, 0, 0, 1}, false);
    // From inside, every face turns its back to the eye.
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), {0, 0, 0}, 0));
    box->transform().SetLocalPosition({0, 0, 5});
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), {255, 0, 0}, 0));
    // A mirrored box winds the other way round and must still show its near face.
    box->transform().SetLocalScale({-4, 4, 4});
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), {255, 0, 0}, 0));
}

TEST_F(Rendering, APlaneShowsFromBelowAsWellAsAbove) {
    Eye({0, -3, 0}, {-90, 0, 0}); // looking straight up at it
    Shape(engine::MeshRenderer::Mesh::Plane, {0, 0, 0}, {20, 1, 20}, {0, 1, 0, 1});
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), {0, 255, 0}, 0));
}

TEST_F(Rendering, TheLitSideOfABallFacesTheLight) {
    Eye({0, 0, -3});
    Shape(engine::MeshRenderer::Mesh::Sphere, {0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}, false);
    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->transform().SetLocalEulerAngles({0, 90, 0}); // shining towards +x, from the left
    auto* light = sun->AddComponent<engine::Light>();
    light->color = {1, 1, 1};
    light->ambient = {0.2f, 0.2f, 0.2f};
    const auto img = Draw();
    const Rgb left = PixelAt(img, 135 - 60, 240), right = PixelAt(img, 135 + 60, 240);
    EXPECT_GT(left.r, 200);
    EXPECT_TRUE(Near(right, {51, 51, 51}, 3)) << right.r; // ambient alone
}

TEST_F(Rendering, SeeThroughShapesBlendOverWhatIsBehind) {
    Eye({0, 0, 0});
    Shape(engine::MeshRenderer::Mesh::Box, {0, 0, 10}, {30, 30, 1}, {1, 0, 0, 1});
    Shape(engine::MeshRenderer::Mesh::Box, {0, 0, 5}, {30, 30, 1}, {0, 0, 1, 0.5f});
    EXPECT_TRUE(Near(PixelAt(Draw(), 135, 240), {128, 0, 128}, 2));
}

TEST_F(Rendering, WhatMustStayInSightShowsItsTintOnceThroughWhatHidesIt) {
    Eye({0, 0, 0});
    // A white wall over the left half of the picture, a red figure behind it across the middle,
    // two of its parts one behind the other; a green box behind the wall that need not be seen.
    Shape(engine::MeshRenderer::Mesh::Box, {-10, 0, 5}, {20, 30, 0.1f}, {1, 1, 1, 1});
    engine::GameObject* figure = engine::GameObject::Create("Figure");
    figure->AddComponent<engine::SeenThrough>()->color = {0, 0, 1, 0.5f};
    Shape(engine::MeshRenderer::Mesh::Box, {0, 0, 10}, {8, 2, 1}, {1, 0, 0, 1})
        ->gameObject()
        ->SetParent(figure);
    Shape(engine::MeshRenderer::Mesh::Box, {-1, 0, 12}, {8, 2, 1}, {1, 0, 0, 1})
        ->gameObject()
        ->SetParent(figure);
    Shape(engine::MeshRenderer::Mesh::Box, {-3, 4, 10}, {2, 2, 1}, {0, 1, 0, 1});
    const auto img = Draw();
    const Rgb once{128, 128, 255}; // the blue tint at half over white
    EXPECT_TRUE(Near(PixelAt(img, 135 + 40, 240), {255, 0, 0}, 0)) << "in plain sight: itself";
    const Rgb hidden = PixelAt(img, 135 - 40, 240);
    EXPECT_TRUE(Near(hidden, once, 2)) << hidden.r << " " << hidden.g << " " << hidden.b;
    EXPECT_TRUE(Near(PixelAt(img, 135 - 20, 240 - 60), kWhite, 0)) << "the rest stays hidden";
    EXPECT_EQ(renderer_->stats().silhouettes, 2);
}

TEST_F(Rendering, ATintShowsOnlyThroughWhatStandsClearlyInFrontOfIt) {
    // A sole in the floor or a hand on a wall is not hidden by it: of two parts behind a thin
    // wall, only the one well behind it shows through.
    Eye({0, 0, 0});
    Shape(engine::MeshRenderer::Mesh::Box, {0, 0, 5}, {30, 30, 0.02f}, {1, 1, 1, 1});
    engine::GameObject* figure = engine::GameObject::Create("Figure");
    figure->AddComponent<engine::SeenThrough>()->color = {0, 0, 1, 0.5f};
    struct Case {
        float x, gap; // across, and from the wall's face back to the part's
        Rgb expected;
    };
    const Case cases[] = {{-1.5f, 0.05f, kWhite}, {1.5f, 0.5f, {128, 128, 255}}};
    for (const Case& c : cases)
        Shape(engine::MeshRenderer::Mesh::Box, {c.x, 0, 4.99f + c.gap + 0.5f}, {2, 2, 1},
              {1, 0, 0, 1})
            ->gameObject()
            ->SetParent(figure);
    const auto img = Draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        // The middle of the part: about 70 pixels a unit at its distance.
        const Rgb p = PixelAt(img, 135 + static_cast<int>(c.x * 70), 240);
        EXPECT_TRUE(Near(p, c.expected, 2)) << p.r << " " << p.g << " " << p.b;
    }
}

TEST_F(Rendering, TheAdvertPlaceholderCoversEverythingUntilClosed) {
    Panel(Canvas(), {0, 0}, {1080, 1920}, {1, 1, 1, 1});
    engine::DesktopAdsSdk ads;
    ads.SetDemoMode(true);
    ads.SetLoadDelay(0.0f);
    auto advert = ads.CreateInterstitial("unit");
    advert->Load({});
    for (int i = 0; i < 5 && !advert->IsLoaded(); ++i)
        engine_.Step(0.1f);
    advert->Show();
    ASSERT_TRUE(ads.IsShowing());

    const auto overlaid = [&] {
        frame_->Bind();
        renderer_->DrawScene({W, H});
        app::DrawAdverts(*renderer_, ads, {W, H});
        renderer_->Flush();
        return app::ReadFramebuffer({W, H});
    };
    auto img = overlaid();
    EXPECT_TRUE(
        Near(PixelAt(img, 5, 5), {18, 18, 23}, 3)); // the placeholder alone: nothing shows through
    // Its label and the hint are written on it.
    const int lettered =
        testing_support::CountPixels(img, 0, 150, W, 300, [](const Rgb& p) { return p.r > 128; });
    EXPECT_GT(lettered, 100);

    ads.CloseShown();
    img = overlaid();
    EXPECT_TRUE(Near(PixelAt(img, 5, 5), kWhite));
}

// A label in the world: white letters, a hundredth of the font size high per unit of scale.
engine::Text* WorldText(const std::string& text, glm::vec3 at, glm::vec3 euler, float fontSize) {
    engine::GameObject* go = engine::GameObject::Create("Label");
    go->transform().SetLocalPosition(at);
    go->transform().SetLocalEulerAngles(euler);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    return t;
}

// The rows from the top that hold a lit pixel in the column band [left, right).
std::pair<int, int> LitRows(const app::RgbaImage& img, int left, int right) {
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = left; x < right; ++x)
            if (PixelAt(img, x, y).r > 128) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

TEST_F(Rendering, AFlatLabelOnTheFloorReadsUprightAtItsSizeFromAbove) {
    // Straight down from 10 up: 60 degrees tall on 480 pixels, a unit on the floor is about 41.6
    // pixels. An "I" of font size 200 is two units of em; capitals stand 0.73 of it.
    Eye({0, 10, 0}, {90, 0, 0});
    WorldText("I", {0, 0, 0}, {90, 0, 0}, 200);
    const auto img = Draw();
    const auto [top, bottom] = LitRows(img, 0, W);
    ASSERT_GE(top, 0) << "nothing drawn";
    const float pixelsPerUnit = 240.0f / std::tan(glm::radians(30.0f)) / 10.0f;
    EXPECT_NEAR(bottom - top + 1, 0.73f * 2.0f * pixelsPerUnit, 3.0f);
    // Centred on its node.
    EXPECT_NEAR(0.5f * (top + bottom), 240.0f, 6.0f);

    // Turned half round, it lies upside down to this eye: a "T" shows its bar at the bottom.
    engine::Engine::Current().FindObjectOfType<engine::Text>()->text = "T";
    const auto upright = Draw();
    const auto barRow = [](const app::RgbaImage& image) {
        int best = -1, widest = 0;
        for (int y = 0; y < image.height; ++y) {
            int lit = testing_support::CountPixels(image, 0, y, image.width, y + 1,
                                                   [](const Rgb& p) { return p.r > 128; });
            if (lit > widest) {
                widest = lit;
                best = y;
            }
        }
        return best;
    };
    EXPECT_LT(barRow(upright), 240);
    engine::Engine::Current()
        .FindObjectOfType<engine::Text>()
        ->gameObject()
        ->transform()
        .SetLocalEulerAngles({90, 180, 0});
    EXPECT_GT(barRow(Draw()), 240);
}

TEST_F(Rendering, AWorldLabelIsHiddenByWhatStandsBeforeItAndHidesWhatIsBehindIt) {
    Eye({0, 0, -10});
    WorldText("8", {0, 0, 0}, {0, 0, 0}, 300);
    auto* wall = Shape(engine::MeshRenderer::Mesh::Box, {0, 0, -5}, {20, 20, 0.1f}, {0, 0, 1, 1});
    EXPECT_EQ(LitRows(Draw(), 0, W).first, -1);
    // Behind it now: the letters show on blue, and the blue stays round them.
    wall->transform().SetLocalPosition({0, 0, 5});
    const auto img = Draw();
    EXPECT_GT(testing_support::CountPixels(img, 85, 170, 185, 310,
                                           [](const Rgb& p) { return Near(p, kWhite, 40); }),
              500);
    EXPECT_TRUE(Near(PixelAt(img, 10, 10), {0, 0, 255}, 0));
}

TEST_F(Rendering, AWorldImageShowsItsFilledPart) {
    // A square three units across, filled from the bottom up to a quarter.
    Eye({0, 0, -10});
    engine::GameObject* go = engine::GameObject::Create("Fill");
    go->transform().SetLocalScale({3, 3, 3});
    auto* image = go->AddComponent<engine::Image>();
    image->fillMethod = Fill::Vertical;
    image->fillAmount = 0.25f;
    const auto img = Draw();
    const auto [top, bottom] = LitRows(img, 130, 140);
    const float pixelsPerUnit = 240.0f / std::tan(glm::radians(30.0f)) / 10.0f;
    EXPECT_NEAR(bottom - top + 1, 0.75f * pixelsPerUnit, 2.0f);
    EXPECT_NEAR(bottom, 240.0f + 1.5f * pixelsPerUnit, 2.0f);
}

TEST_F(Rendering, ABlobShadowDarkensTheGroundUnderItsObjectAndFadesOutAtItsRim) {
    // Straight down from 10 up onto a white floor; a unit is about 41.6 pixels.
    Eye({0, 10, 0}, {90, 0, 0});
    Shape(engine::MeshRenderer::Mesh::Box, {0, -0.5f, 0}, {40, 1, 40}, {1, 1, 1, 1});
    auto* blob = engine::GameObject::Create("Thing")->AddComponent<engine::BlobShadow>();
    blob->radius = 1.0f;
    blob->strength = 0.5f;
    const auto img = Draw();
    const Rgb middle = PixelAt(img, 135, 240);
    EXPECT_TRUE(Near(middle, {128, 128, 128}, 8)) << middle.r;
    const Rgb halfway = PixelAt(img, 135 + 30, 240); // about 0.72 out
    EXPECT_GT(halfway.r, middle.r + 20);
    EXPECT_LT(halfway.r, 250);
    EXPECT_TRUE(Near(PixelAt(img, 135 + 45, 240), kWhite, 3)) << "nothing past the rim";
}

} // namespace
