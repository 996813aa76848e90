/*
 * Builds small scenes in code and checks the draw lists that app::CollectUi and app::CollectWorld
 * make of them: what is listed, in which order, and with which sizes, colours and depths. The
 * tests draw nothing; they read the returned items. Neither collector is handed the objects, so a
 * test first creates its scene, then collects, and collects again after a change. The fixtures
 * build on each other: canvases and nodes first, then shapes and a camera, then texts that stand
 * in the world.
 */
#include "app/render/DrawLists.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using app::UiItem;
using engine::GameObject;

// A scene built in code: canvases with rectangles and texts, shapes with a camera and a light.
class DrawLists : public ::testing::Test {
protected:
    // The screen size is set through a static call and outlives the fixture, so TearDown has to
    // put it back for the tests that follow. At half the reference, canvas lengths come out halved
    // in pixels.
    void SetUp() override { engine::UIScreen::SetSize(540, 960); } // half the reference
    void TearDown() override { engine::UIScreen::SetSize(1080, 1920); }

    GameObject* Canvas(const std::string& name, int order) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<engine::Canvas>()->sortingOrder = order;
        return go;
    }
    // A node with a full-parent rectangle; `colour` red marks it among the items.
    GameObject* Node(const std::string& name, GameObject* parent, float red = -1.0f,
                     const std::string& text = {}) {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = go->AddComponent<engine::RectTransform>();
        // Anchors in opposite corners and no size difference stretch the node over its whole
        // parent, so the tests that only look at order need no positions.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        // A negative red, the default, adds no image, so a node can carry only text or just group
        // others. Given both red and text, a node yields two items.
        if (red >= 0.0f)
            go->AddComponent<engine::Image>()->color = {red, 0, 0, 1};
        if (!text.empty())
            go->AddComponent<engine::Text>()->text = text;
        return go;
    }
    // Turns each item into a short word so that a whole drawing order can be compared at once. The
    // red channel times ten is cut to a whole number: 0.3 becomes "rect:3". Marks should therefore
    // be distinct tenths.
    static std::vector<std::string> Order(const std::vector<UiItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(i.kind == UiItem::Kind::Text
                              ? "text:" + i.text
                              : "rect:" + std::to_string(int(i.color.r * 10)));
        return out;
    }

    // No test uses it by name. GoogleTest builds the fixture anew for each test, so each one gets
    // its own engine.
    engine::Engine engine_;
};

TEST_F(DrawLists, CanvasesDrawBySortingOrderAndNodesDepthFirstImageUnderText) {
    // Made first but with the higher order, so its rectangle has to end the list as "rect:9".
    GameObject* top = Canvas("Top", 3);
    GameObject* normal = Canvas("Normal", 0);
    Node("T", top, 0.9f);
    GameObject* a = Node("A", normal, 0.1f, "a");
    // A child of A, so it comes after A's own image and text but before B: a node's whole subtree
    // is finished before its next sibling begins.
    Node("A1", a, 0.2f);
    Node("A2", a, -1.0f, "a2");
    Node("B", normal, 0.3f);
    EXPECT_EQ(Order(app::CollectUi()), (std::vector<std::string>{"rect:1", "text:a", "rect:2",
                                                                 "text:a2", "rect:3", "rect:9"}));
}

TEST_F(DrawLists, ACanvasInsideAnotherKeepsItsPlaceAndDrawsOverWhatItsParentDrawsLater) {
    GameObject* modal = Canvas("Modal", 1);
    Node("Dialog", modal, 0.9f);
    // The outer canvas is made a canvas last, so scene order alone would draw it on top.
    GameObject* normal = GameObject::Create("Normal");
    GameObject* column = Node("Column", normal); // the upper left quarter of the screen
    auto* rt = column->GetComponent<engine::RectTransform>();
    rt->anchorMin = {0.0f, 0.5f};
    rt->anchorMax = {0.5f, 1.0f};
    GameObject* counter = Node("Counter", column, 0.1f);
    // Neither this canvas nor the outer one sets a sortingOrder, so the two tie and nesting
    // decides. "rect:1" must follow "rect:5", although plain depth-first order would draw Counter
    // before Backdrop.
    counter->AddComponent<engine::Canvas>();
    Node("Backdrop", normal, 0.5f); // a later sibling over the whole screen
    normal->AddComponent<engine::Canvas>();
    const std::vector<UiItem> items = app::CollectUi();
    EXPECT_EQ(Order(items), (std::vector<std::string>{"rect:5", "rect:1", "rect:9"}));
    ASSERT_EQ(items.size(), 3u);
    // Column spans half of 540 across and half of 960 up, and Counter fills it: 270 by 480. Being
    // a canvas itself must not stretch Counter to the full screen.
    EXPECT_EQ(items[1].rect.size(), glm::vec2(270, 480));
    EXPECT_EQ(items[1].rect.max.x, 270.0f);
}

TEST_F(DrawLists, HiddenNodesDisabledGraphicsAndEmptyTextsAreLeftOut) {
    GameObject* c = Canvas("C", 0);
    GameObject* hidden = Node("Hidden", c, 0.1f);
    Node("UnderHidden", hidden, 0.2f);
    // Switching off the object takes its children along, so UnderHidden goes too although it is
    // active itself.
    hidden->SetActive(false);
    // Here only the component is disabled; the object stays active.
    Node("Off", c, 0.3f)->GetComponent<engine::Image>()->SetEnabled(false);
    Node("Blank", c, -1.0f)->AddComponent<engine::Text>();
    Node("Empty", c, 0.4f)->GetComponent<engine::Image>()->fillMethod =
        engine::Image::FillMethod::Horizontal;
    // A horizontal fill of nothing leaves no width to draw, so the image is dropped although it is
    // enabled and opaque.
    c->Find("Empty")->GetComponent<engine::Image>()->fillAmount = 0.0f;
    Node("Shown", c, 0.5f);
    EXPECT_EQ(Order(app::CollectUi()), (std::vector<std::string>{"rect:5"}));
}

TEST_F(DrawLists, AlphaIsTheColoursTimesEveryCanvasGroupAbove) {
    GameObject* c = Canvas("C", 0);
    // A group on the canvas object itself counts as well as those on nodes further down.
    c->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    GameObject* panel = Node("Panel", c);
    panel->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    GameObject* leaf = Node("Leaf", panel, 0.1f);
    leaf->GetComponent<engine::Image>()->color.a = 0.8f;
    GameObject* faded = Node("Faded", c);
    // Zero anywhere above makes the product zero, and such an item is left out rather than listed
    // as invisible. That is why the list below holds only Leaf.
    faded->AddComponent<engine::CanvasGroup>()->alpha = 0.0f;
    Node("UnderFaded", faded, 0.2f);

    const auto items = app::CollectUi();
    ASSERT_EQ(items.size(), 1u);
    // The image's own 0.8 is halved twice, by Panel and by the canvas, giving 0.2.
    EXPECT_FLOAT_EQ(items[0].color.a, 0.8f * 0.5f * 0.5f);
}

TEST_F(DrawLists, ACanvasInsideAnotherDrawsInItsOwnTurn) {
    GameObject* low = Canvas("Low", 0);
    GameObject* high = Canvas("High", 5);
    // High's node would come first in scene order, since High becomes a child of Low before InLow
    // is made. Its own order of 5 against 0 still has to put "rect:9" last.
    high->SetParent(low, false);
    Node("InHigh", high, 0.9f);
    Node("InLow", low, 0.1f);
    EXPECT_EQ(Order(app::CollectUi()), (std::vector<std::string>{"rect:1", "rect:9"}));
}

TEST_F(DrawLists, RectanglesAndTextSizesAreInScreenPixels) {
    GameObject* c = Canvas("C", 0);
    GameObject* box = GameObject::Create("Box", c);
    auto* rt = box->AddComponent<engine::RectTransform>();
    // With anchors and pivot in the lower left corner, the local position is directly the
    // rectangle's lower left corner in canvas units.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {200, 100};
    box->transform().SetLocalPosition({40, 60, 0});
    box->AddComponent<engine::Image>()->cornerRadius = 20;
    auto* text = box->AddComponent<engine::Text>();
    text->text = "12";
    text->fontSize = 48;

    const auto items = app::CollectUi();
    // One node with both components: its image is item 0, its text item 1. Everything is halved
    // for the half-size screen: the corner (40, 60) becomes (20, 30), the size 200 by 100 becomes
    // 100 by 50 and so ends at (120, 80), the radius 20 becomes 10 and the font size 48 becomes
    // 24.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rect.min, glm::vec2(20, 30));
    EXPECT_EQ(items[0].rect.max, glm::vec2(120, 80));
    EXPECT_FLOAT_EQ(items[0].cornerRadius, 10.0f);
    EXPECT_EQ(items[1].pixelSize, 24);
    EXPECT_EQ(items[1].scale, glm::vec2(1.0f));

    // A node scaled up (a counter's pop) stretches its letters instead of drawing new ones.
    box->transform().SetLocalScale({1.5f, 1.5f, 1});
    EXPECT_EQ(app::CollectUi()[1].pixelSize, 24);
    EXPECT_FLOAT_EQ(app::CollectUi()[1].scale.y, 1.5f);
}

class WorldLists : public DrawLists {
protected:
    // Makes a shape without a parent, so `pos` is also its place in the world. An alpha below 1
    // moves it from the opaque list to the transparent one.
    GameObject* Shape(const std::string& name, engine::MeshRenderer::Mesh mesh, glm::vec3 pos,
                      float alpha = 1.0f) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetLocalPosition(pos);
        auto* mr = go->AddComponent<engine::MeshRenderer>();
        mr->mesh = mesh;
        mr->color.a = alpha;
        return go;
    }
    // Leaves the camera unturned, so it looks along +z and a shape's depth is its z plus 10.
    // CollectWorld lists nothing without a camera, so tests that expect shapes call this first.
    void Eye() {
        GameObject* eye = GameObject::Create("Eye");
        eye->transform().SetLocalPosition({0, 0, -10});
        eye->AddComponent<engine::Camera>()->background = {0.2f, 0.3f, 0.4f, 1};
    }
};

TEST_F(WorldLists, WithoutACameraNothingOfTheWorldIsDrawn) {
    Shape("Box", engine::MeshRenderer::Mesh::Box, {0, 0, 0});
    const app::WorldView view = app::CollectWorld({540, 960});
    EXPECT_FALSE(view.hasCamera);
    EXPECT_TRUE(view.opaque.empty());
}

TEST_F(WorldLists, HiddenAndDisabledShapesAreLeftOutAndOpaqueOnesGroupByMesh) {
    using M = engine::MeshRenderer::Mesh;
    Eye();
    Shape("S1", M::Sphere, {0, 0, 0});
    Shape("B1", M::Box, {0, 0, 1});
    Shape("S2", M::Sphere, {0, 0, 2});
    Shape("Hidden", M::Box, {0, 0, 3})->SetActive(false);
    Shape("Off", M::Box, {0, 0, 4})->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    GameObject* mirrored = Shape("B2", M::Box, {0, 0, 5});
    // A negative scale on one axis turns the winding of the triangles round, which would make face
    // culling drop the wrong sides. The item therefore carries a flag for it.
    mirrored->transform().SetLocalScale({-1, 1, 1});

    const app::WorldView view = app::CollectWorld({540, 960});
    ASSERT_TRUE(view.hasCamera);
    EXPECT_EQ(view.background, glm::vec4(0.2f, 0.3f, 0.4f, 1));
    // Of six shapes the inactive one and the disabled one are gone. The rest were made as sphere,
    // box, sphere, box and come out as two boxes, then two spheres.
    ASSERT_EQ(view.opaque.size(), 4u);
    EXPECT_EQ(view.opaque[0].mesh, M::Box);
    EXPECT_FALSE(view.opaque[0].mirrored);
    EXPECT_EQ(view.opaque[1].mesh, M::Box);
    EXPECT_TRUE(view.opaque[1].mirrored);
    EXPECT_EQ(view.opaque[2].mesh, M::Sphere);
    EXPECT_EQ(view.opaque[2].model[3].z, 0.0f); // creation order kept within a group
    EXPECT_EQ(view.opaque[3].model[3].z, 2.0f);
}

TEST_F(WorldLists, AFloorComesAfterWhatStandsOnItEvenWhereItsMiddleIsNearer) {
    using M = engine::MeshRenderer::Mesh;
    Eye(); // at z = -10 looking along +z
    // The floor's middle is 15 ahead, the crate on its far side 35: drawn first, the crate hides
    // the floor under it from the rasteriser instead of being drawn over it.
    GameObject* floor = Shape("Floor", M::Box, {0, 0, 5});
    floor->transform().SetLocalScale({40, 0.1f, 40});
    Shape("Crate", M::Box, {0, 0.5f, 25});
    Shape("Near", M::Box, {0, 0.5f, 0});
    const app::WorldView view = app::CollectWorld({540, 960});
    ASSERT_EQ(view.opaque.size(), 3u);
    // The middles lie 10, 35 and 15 ahead, so sorting by them alone would put the floor second.
    EXPECT_EQ(view.opaque[0].model[3].z, 0.0f);
    EXPECT_EQ(view.opaque[1].model[3].z, 25.0f);
    EXPECT_EQ(view.opaque[2].model[3].z, 5.0f) << "the floor comes last";
}

TEST_F(WorldLists, SeeThroughShapesComeFarthestFirst) {
    using M = engine::MeshRenderer::Mesh;
    Eye();
    Shape("Near", M::Box, {0, 0, -5}, 0.5f);
    Shape("Far", M::Sphere, {0, 0, 20}, 0.5f);
    Shape("Middle", M::Box, {0, 0, 5}, 0.5f);
    const app::WorldView view = app::CollectWorld({540, 960});
    // Blending mixes a shape with what is already in the picture, so farther ones must be drawn
    // earlier. The depths are z plus 10: 20, 5 and -5 give 30, 15 and 5.
    ASSERT_EQ(view.transparent.size(), 3u);
    EXPECT_FLOAT_EQ(view.transparent[0].depth, 30.0f);
    EXPECT_FLOAT_EQ(view.transparent[1].depth, 15.0f);
    EXPECT_FLOAT_EQ(view.transparent[2].depth, 5.0f);
    EXPECT_TRUE(view.opaque.empty());
}

TEST_F(WorldLists, ShapesWhollyOutOfSightAreLeftOut) {
    using M = engine::MeshRenderer::Mesh;
    Eye(); // at z = -10 looking along +z
    Shape("Ahead", M::Box, {0, 0, 0});
    Shape("Behind", M::Box, {0, 0, -20});
    Shape("FarLeft", M::Sphere, {-100, 0, 0});
    Shape("BeyondTheFarClip", M::Box, {0, 0, 500});
    // Its middle is out of the picture but its edge reaches in.
    Shape("BigAtTheEdge", M::Box, {-12, 0, 0})->transform().SetLocalScale({16, 1, 1});
    const app::WorldView view = app::CollectWorld({540, 960});
    EXPECT_EQ(view.opaque.size(), 2u);
    // Shapes left out for being out of view are counted: the one behind the eye, the one far to
    // the left and the one past the far clip.
    EXPECT_EQ(view.outOfSight, 3);
}

TEST_F(WorldLists, RoundShapesAreCutByHowBigTheyLook) {
    using M = engine::MeshRenderer::Mesh;
    using app::Detail;
    // 40 degrees tall on 960 pixels: a unit ball ten ahead is about 130 pixels across.
    Eye();
    Shape("CloseBall", M::Sphere, {0, 0, -7});
    Shape("Ball", M::Sphere, {0, 0, 20});
    Shape("FarBall", M::Sphere, {0, 0, 60});
    Shape("FarBox", M::Box, {0, 0, 60});
    Shape("FarBigBall", M::Sphere, {0, 0, 60})->transform().SetLocalScale({4, 4, 4});
    const app::WorldView view = app::CollectWorld({540, 960});
    ASSERT_EQ(view.opaque.size(), 5u);
    // Boxes are grouped ahead of spheres, so index 0 is FarBox. It stays Fine at depth 70, where a
    // unit ball is Coarse.
    EXPECT_EQ(view.opaque[0].detail, Detail::Fine); // a box has one cut
    // Looks a ball up by depth and width because two of them share depth 70 and the list order is
    // not what is tested here. Exact comparison works since the values are small whole numbers.
    const auto ball = [&](float depth, float scale) {
        for (const auto& s : view.opaque)
            if (s.mesh == M::Sphere && s.depth == depth && s.model[0].x == scale)
                return s.detail;
        ADD_FAILURE() << "no ball at " << depth;
        return Detail::Fine;
    };
    // A unit at depth 1 covers 480 / tan(20 degrees), about 1319 pixels; divide by the depth and
    // multiply by the scale. At depth 70 that is 19 for the unit ball and 75 for the one four
    // times as wide, which lifts it from Coarse to Medium.
    EXPECT_EQ(ball(3, 1), Detail::Fine);    // about 440 pixels across
    EXPECT_EQ(ball(30, 1), Detail::Medium); // about 44
    EXPECT_EQ(ball(70, 1), Detail::Coarse); // about 19
    EXPECT_EQ(ball(70, 4), Detail::Medium); // four times that
}

TEST_F(WorldLists, LightShinesAlongItsForwardAndNoLightShowsColoursFlat) {
    Eye();
    app::WorldView view = app::CollectWorld({540, 960});
    // Full ambient and a black light leave a shape's own colour unchanged whichever way its faces
    // point.
    EXPECT_EQ(view.ambient, glm::vec3(1.0f));
    EXPECT_EQ(view.lightColor, glm::vec3(0.0f));

    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetLocalEulerAngles({90, 0, 0}); // straight down
    auto* light = sun->AddComponent<engine::Light>();
    light->intensity = 0.5f;
    light->color = {1, 1, 1};
    view = app::CollectWorld({540, 960});
    // toLight points against the light's forward: shining straight down gives straight up. The
    // tolerance takes up the rounding of the 90 degree turn.
    EXPECT_NEAR(view.toLight.y, 1.0f, 1e-5f);
    EXPECT_EQ(view.lightColor, glm::vec3(0.5f));
    // With a light in the scene its own ambient replaces the full white used without one.
    EXPECT_EQ(view.ambient, light->ambient);
}

class WorldLabels : public WorldLists {
protected:
    // A text at `pos` turned by `euler`, outside any canvas.
    engine::Text* Label(const std::string& text, glm::vec3 pos, glm::vec3 euler = {0, 0, 0},
                        GameObject* parent = nullptr) {
        // Hands back the text component rather than the node, so a test can change or disable it
        // directly and still reach the node through gameObject().
        GameObject* go = GameObject::Create("Label", parent);
        go->transform().SetLocalPosition(pos);
        go->transform().SetLocalEulerAngles(euler);
        auto* t = go->AddComponent<engine::Text>();
        t->text = text;
        t->fontSize = 50;
        return t;
    }
    static std::vector<std::string> Texts(const app::WorldView& view) {
        std::vector<std::string> out;
        for (const auto& l : view.labels)
            out.push_back(l.kind == app::WorldUiItem::Kind::Text ? l.text : "rect");
        return out;
    }
};

TEST_F(WorldLabels, TextsOutsideTheCanvasesStandInTheWorldFarthestFirst) {
    Eye(); // at z = -10 looking along +z
    Label("near", {0, 0, -2});
    Label("far", {0, 0, 10});
    // Belongs to a canvas, so it must appear in CollectUi's list and not among the world's labels.
    Node("OnScreen", Canvas("C", 0), -1.0f, "hud");
    Label("hidden", {0, 0, 0})->gameObject()->SetActive(false);
    Label("off", {0, 0, 0})->SetEnabled(false);
    // An empty text. Like the other labels at the origin it would be in plain view, so only its
    // emptiness can keep it out.
    Label("", {0, 0, 0});
    GameObject* faded = GameObject::Create("Faded");
    faded->AddComponent<engine::CanvasGroup>()->alpha = 0.0f;
    Label("faded", {0, 0, 0}, {0, 0, 0}, faded);

    const app::WorldView view = app::CollectWorld({540, 960});
    // Far was made second but comes first: it lies 20 ahead, near only 8.
    EXPECT_EQ(Texts(view), (std::vector<std::string>{"far", "near"}));
    EXPECT_FLOAT_EQ(view.labels[0].depth, 20.0f);
    EXPECT_EQ(app::CollectUi().size(), 1u); // the canvas draws only its own
}

TEST_F(WorldLabels, ALabelReadsFromItsMinusZSideOnlyAndABillboardFromAnywhere) {
    Eye();
    Label("facing", {0, 0, 0});
    Label("turnedAway", {0, 0, 0}, {0, 180, 0});
    // Lying on the floor below the eye, its face up: seen from above.
    Label("flatBelow", {0, -3, 0}, {90, 0, 0});
    // Its readable side faces up as well, but the eye is below it and would see the back, so it is
    // left out.
    Label("flatAbove", {0, 3, 0}, {90, 0, 0});
    engine::Text* turning = Label("billboard", {0, 0, 0}, {0, 180, 0});
    turning->gameObject()->AddComponent<engine::Billboard>();
    turning->gameObject()->transform().SetLocalScale({2, 2, 2});

    const app::WorldView view = app::CollectWorld({540, 960});
    // The three shown are equally deep, 10 ahead of the eye, and keep the order in which they were
    // made.
    EXPECT_EQ(Texts(view), (std::vector<std::string>{"facing", "flatBelow", "billboard"}));
    // The billboard keeps its size and takes the eye's turn: its up is the eye's up.
    const glm::mat4& frame = view.labels[2].frame;
    EXPECT_NEAR(frame[1].y, 2.0f, 1e-5f);
    // The node's own half turn would make this -2. A positive 2 shows that the turn was replaced
    // while the scale was kept.
    EXPECT_NEAR(frame[0].x, 2.0f, 1e-5f);
}

TEST_F(WorldLabels, SizesAreAHundredthOfTheTemplatesNumbersTimesTheNodesScale) {
    Eye();
    engine::Text* text = Label("48", {0, 0, 10});
    text->fontSize = 48;
    text->gameObject()->transform().SetLocalScale({3, 3, 3});
    GameObject* plate = GameObject::Create("Plate");
    plate->transform().SetLocalPosition({0, 0, 10});
    auto* image = plate->AddComponent<engine::Image>();
    image->cornerRadius = 10;
    GameObject* sized = GameObject::Create("Sized");
    sized->transform().SetLocalPosition({0, 0, 10});
    auto* rt = sized->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {200, 50};
    rt->pivot = {0, 0};
    sized->AddComponent<engine::Image>();

    const app::WorldView view = app::CollectWorld({540, 960});
    ASSERT_EQ(view.labels.size(), 3u);
    // Made first, yet last in the list: all three nodes lie 20 ahead, and the two images come
    // before the text.
    const auto& label = view.labels[2]; // a node's image goes under its text at the same depth
    ASSERT_EQ(label.kind, app::WorldUiItem::Kind::Text);
    // The font size 48 gives 0.48 world units. The node's scale of 3 is kept apart, in the frame,
    // so it is not multiplied in here.
    EXPECT_FLOAT_EQ(label.emHeight, 0.48f);
    EXPECT_FLOAT_EQ(label.frame[1].y, 3.0f);
    // 40 degrees tall on 960 pixels, 20 ahead: a unit is about 66 pixels, three units 198.
    EXPECT_NEAR(label.pixelsPerUnit, 480.0f / std::tan(glm::radians(20.0f)) / 20.0f * 3.0f, 0.01f);
    // An image without a rect transform is one unit square round its node.
    EXPECT_EQ(view.labels[0].rect.min, glm::vec2(-0.5f));
    // One unit round the node runs from -0.5 to 0.5. The corner radius is divided by a hundred
    // like the font size: 10 becomes 0.1.
    EXPECT_EQ(view.labels[0].rect.max, glm::vec2(0.5f));
    EXPECT_FLOAT_EQ(view.labels[0].cornerRadius, 0.1f);
    // With one, its size around its pivot.
    EXPECT_EQ(view.labels[1].rect.min, glm::vec2(0.0f));
    // A size of 200 by 50 is 2 by 0.5 units, and a pivot in the lower left corner makes the
    // rectangle grow right and up from the node.
    EXPECT_EQ(view.labels[1].rect.max, glm::vec2(2.0f, 0.5f));
}

TEST_F(WorldLabels, LabelsWhollyOutOfSightAreLeftOut) {
    Eye();
    Label("ahead", {0, 0, 0});
    Label("farLeft", {-100, 0, 0});
    // Turned so that its readable side faces the eye. Only its place behind the camera can remove
    // it, not the rule about backs.
    Label("behindTheEye", {0, 0, -20}, {0, 180, 0});
    const app::WorldView view = app::CollectWorld({540, 960});
    EXPECT_EQ(Texts(view), (std::vector<std::string>{"ahead"}));
    // Labels out of view go into the same count as shapes.
    EXPECT_EQ(view.outOfSight, 2);
}

TEST_F(WorldLists, AShadowLiesOnTheGroundUnderItsObjectSmallerAndFainterTheHigherItIs) {
    Eye();
    // Makes a node with a shadow and no mesh, so the shadow cannot depend on a shape being listed.
    const auto blob = [&](glm::vec3 at) {
        GameObject* go = GameObject::Create("Thing");
        go->transform().SetLocalPosition(at);
        auto* b = go->AddComponent<engine::BlobShadow>();
        b->radius = 0.5f;
        b->strength = 0.4f;
        return go;
    };
    blob({1, 0, 0});
    blob({-1, 3, 0});
    GameObject* grown = blob({0, 0, 2});
    grown->transform().SetLocalScale({2, 2, 2});
    blob({0, 0, 4})->SetActive(false);

    const app::WorldView view = app::CollectWorld({540, 960});
    ASSERT_EQ(view.shadows.size(), 3u);
    const auto& standing = view.shadows[0];
    const auto& lifted = view.shadows[1];
    EXPECT_EQ(glm::vec3(standing.model[3]), glm::vec3(1, app::ShadowHeight, 0));
    // The thing is 3 up, but its disc lies at the same height as that of the thing standing on the
    // ground; only x and z follow the object.
    EXPECT_EQ(glm::vec3(lifted.model[3]), glm::vec3(-1, app::ShadowHeight, 0));
    EXPECT_FLOAT_EQ(standing.model[0].x, 1.0f); // the disc's diameter: twice the radius
    EXPECT_FLOAT_EQ(standing.color.a, 0.4f);
    EXPECT_LT(lifted.model[0].x, standing.model[0].x);
    // Smaller than the full diameter of 1 but still more than half of it, so the shrinking with
    // height stays bounded here.
    EXPECT_GT(lifted.model[0].x, 0.5f);
    EXPECT_LT(lifted.color.a, standing.color.a);
    // Twice the radius times the scale: 2 * 0.5 * 2 = 2.
    EXPECT_FLOAT_EQ(view.shadows[2].model[0].x, 2.0f) << "a larger object casts a larger blob";
    EXPECT_TRUE(view.opaque.empty() && view.transparent.empty());
}

TEST_F(WorldLists, ShapesThatMustStayInSightLeaveTheWorldsListsWithATintEach) {
    using M = engine::MeshRenderer::Mesh;
    Eye();
    // Stands between the eye and the hero. Without something in front that may hide them, the
    // hero's parts would stay in the ordinary lists.
    Shape("Wall", M::Box, {0, 0, 0});
    GameObject* hero = GameObject::Create("Hero");
    hero->AddComponent<engine::SeenThrough>()->color = {0, 0, 1, 0.5f};
    const auto part = [&](GameObject* parent, const std::string& name, M mesh, glm::vec3 at,
                          float alpha = 1.0f) {
        GameObject* go = Shape(name, mesh, at, alpha);
        // Called without a second argument, SetParent keeps the place in the world: Hand is put at
        // z 2, then hung under Body at z 3, and is still expected at z 2.
        go->SetParent(parent);
        return go;
    };
    part(hero, "Head", M::Sphere, {0, 1, 3});
    GameObject* body = part(hero, "Body", M::Box, {0, 0, 3});
    part(body, "Hand", M::Box, {0.5f, 0, 2}); // under a node under it
    part(hero, "Hidden", M::Box, {0, 0, 4})->SetActive(false);
    part(hero, "Glass", M::Box, {0, 0, 5}, 0.5f);
    GameObject* crate = part(hero, "Crate", M::Box, {0, 0.5f, 3.5f});
    // The crate's own component wins over the hero's above it, so its tint is green instead of
    // blue.
    crate->AddComponent<engine::SeenThrough>()->color = {0, 1, 0, 0.5f};
    GameObject* marker = part(hero, "Marker", M::Cone, {0, 2, 3});
    // Alpha 0 makes the tint clear. The marker still leaves the world's list for seenThrough but
    // adds no silhouette, which is why the two lists differ in length.
    marker->AddComponent<engine::SeenThrough>()->color = {1, 1, 0, 0};

    app::WorldView view = app::CollectWorld({540, 960});
    ASSERT_EQ(view.opaque.size(), 1u);
    EXPECT_EQ(view.opaque[0].model[3].z, 0.0f) << "only the wall is left in the world's list";
    ASSERT_EQ(view.transparent.size(), 1u) << "a see-through part hides nothing: no tint for it";
    // Hand, Body and Crate as boxes, then Head as the sphere, then Marker as the cone. Being last,
    // the marker leaves the first four indices of both lists matching, which the loop below relies
    // on.
    ASSERT_EQ(view.seenThrough.size(), 5u);
    ASSERT_EQ(view.silhouettes.size(), 4u) << "the marker's tint is clear: it shows nothing";
    EXPECT_EQ(view.seenThrough[4].mesh, M::Cone);
    // Grouped by mesh, nearest first within a group, as the world is; each tint goes with its
    // shape, unlit, in the colour of the nearest SeenThrough above it.
    const float zs[] = {2, 3, 3.5f, 3};
    const glm::vec4 tints[] = {{0, 0, 1, 0.5f}, {0, 0, 1, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.seenThrough[i].model[3].z, zs[i]);
        EXPECT_EQ(view.silhouettes[i].model, view.seenThrough[i].model);
        EXPECT_EQ(view.silhouettes[i].mesh, view.seenThrough[i].mesh);
        EXPECT_EQ(view.silhouettes[i].color, tints[i]);
        EXPECT_TRUE(view.silhouettes[i].unlit);
        EXPECT_EQ(view.seenThrough[i].color, glm::vec4(1.0f));
    }
    EXPECT_EQ(view.seenThrough[3].mesh, M::Sphere);

    // Switched off, it leaves its shapes to the world again.
    hero->GetComponent<engine::SeenThrough>()->SetEnabled(false);
    view = app::CollectWorld({540, 960});
    // The wall, Head, Body and Hand; the hero's component no longer claims the last three.
    EXPECT_EQ(view.opaque.size(), 4u);
    EXPECT_EQ(view.seenThrough.size(), 2u) << "the crate and the marker keep their own";
}

TEST_F(WorldLists, ShapesThatMustStayInSightStayWithTheWorldWhileNothingMayHideThem) {
    using M = engine::MeshRenderer::Mesh;
    struct Case {
        const char* name;
        glm::vec3 wall; // a box, with the eye at z -10 and a unit figure at z 3
        // Whether the figure is expected in seenThrough with a silhouette, rather than in the
        // opaque list.
        bool tinted;
        glm::vec3 size{1.0f};
    };
    // The top of a box is its y plus half its height. The first floor's top is at -1.0 + 0.5 =
    // -0.5, level with the figure's feet, and hides nothing. The second's is at -0.7 + 0.5 = -0.2,
    // which is 0.3 higher and can cover the feet.
    const Case cases[] = {
        {"in front of it", {0.3f, 0.2f, 0}, true},
        {"in front, well beside it on the screen", {1.9f, 0, 0}, false},
        {"behind it", {0, 0, 8}, false},
        {"none", {0, 0, -100}, false}, // behind the eye, out of sight
        // Reaching from under the eye to beyond it, level with its feet or a little over them.
        {"a floor it stands on", {0, -1.0f, 0}, false, {10, 1, 30}},
        {"a floor it stands in", {0, -0.7f, 0}, true, {10, 1, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case. The counts below hold only if no wall or figure of the case
        // before is left in the scene.
        engine::Engine engine;
        Eye();
        Shape("Wall", M::Box, c.wall)->transform().SetLocalScale(c.size);
        GameObject* figure = Shape("Figure", M::Capsule, {0, 0, 3});
        // Keeps the default colour; a clear one would add no silhouette, and the tinted cases
        // would fail.
        figure->AddComponent<engine::SeenThrough>();
        const app::WorldView view = app::CollectWorld({540, 960});
        EXPECT_EQ(view.silhouettes.size(), c.tinted ? 1u : 0u);
        EXPECT_EQ(view.seenThrough.size(), c.tinted ? 1u : 0u);
        // How many walls the opaque list holds: none for the one at z -100, which is behind the
        // eye, otherwise one. An untinted figure is listed there too and adds one.
        const size_t world = c.wall.z > -50 ? 1u : 0u;
        EXPECT_EQ(view.opaque.size(), c.tinted ? world : world + 1);
    }
}

} // namespace
