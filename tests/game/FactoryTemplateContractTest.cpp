/*
 * Checks the packaged factory templates against what the game looks up in them and against the
 * geometry its triggers depend on. One part lists node paths with the components, tags and child
 * counts they need, and has them compared in a single pass. The other works out world positions
 * from the template tree and tests that belts pass through the right trigger boxes and that pads
 * lie over the area that pays. The geometry helpers read templates directly without building game
 * objects, so positions are summed by hand along each path.
 */
#include "support/TemplateContract.h"

#include "engine/assets/Template.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using engine::TemplateNode;
using engine::Templates;
using testing_support::CheckContracts;
using testing_support::Contract;
using testing_support::Need;

namespace {

// Where the conveyor stands in the world. Its spline points are stored relative to their nodes, so
// they can only be compared with factory positions after this is added.
const glm::vec3 kConveyorOrigin{10.48f, 0.3544f, -17.17f};
const float kLineZ[5] = {-23, -28, -33, -38, -43};

// The line's parts, as the line object ("k") holds them.
std::vector<Need> LineNeeds(const std::string& k, bool withPad) {
    // These prefixes end in a slash so that child names can be appended. Where the node itself is
    // needed, the last character is cut off: "flowLine/normal/2/" becomes "flowLine/normal/2".
    const std::string l = "flowLine/normal/" + k + "/";
    const std::string um = l + "UnlockMachine/";
    const std::string display = um + "productionDisplay/Display/";
    // An entry with only a path asks that the node exists, and names after it are components it
    // must carry.
    std::vector<Need> needs = {
        {l.substr(0, l.size() - 1), {"FactoryControl"}},
        {um.substr(0, um.size() - 1)},
        {l + "LockMachine"},
        {l + "UnlockAnim", {"Animator", "AniFactoryUnlock"}},
        {um + "head/buffer", {"ContainersControl", "BoxCollider"}},
        {um + "head/buffer/Canvas/Text", {"Text"}},
        {um + "head/corner1", {"corner1Control"}},
        {um + "head/corner1/mech_corner_1"},
        {um + "head/corner1/mech_corner_2"},
        {um + "moldingMachine", {"Animator"}},
        {um + "moldingMachine/Mold", {"MoldControl", "BoxCollider"}},
        {um + "moldingMachine/Mold/mech_5_root", {"Animator"}},
        {um + "moldingMachine/Mold/moldFX", {"ParticleSystem"}},
        {um + "moldingMachine/Mold/MoneyEndPos"},
        {um + "processMachine", {"Animator"}},
        {um + "processMachine/Process", {"ProcessControl", "BoxCollider"}},
        {um + "processMachine/Process/mech_6_root", {"Animator"}},
        {um + "processMachine/Process/MoneyEndPos"},
        {display.substr(0, display.size() - 1), {"DisplayControl"}},
        {.child = display + "production", .minChildren = 20},
        {display + "sign/num", {"Text"}},
        {display + "signC"},
        {display + "productionTrigger", {"DisplayProductionTrigger", "BoxCollider"}},
        {display + "signZone", {"DisplaySignTrigger", "BoxCollider"}},
    };
    // Both presses have the same upgrade panel, so the same five parts are required under each.
    for (const char* station : {"moldingMachine/Mold", "processMachine/Process"}) {
        const std::string ui = um + station + "/UIRoot/upgradeUI/bg/";
        for (const char* part : {"base/num", "level", "Max", "speed"})
            needs.push_back({ui + part, {"Text"}});
        needs.push_back({ui + "base/percent", {"Image"}});
    }
    // One look per level, numbered from 1 to 5. The mold has two sets, on its machine and on its
    // base, and the process press has one.
    for (int i = 1; i <= 5; ++i) {
        const std::string lv = "lv" + std::to_string(i);
        needs.push_back({um + "moldingMachine/Mold/mech_5_root/" + lv});
        needs.push_back({um + "moldingMachine/Mold/Base/" + lv});
        needs.push_back({um + "processMachine/Process/" + lv});
    }
    if (withPad) {
        needs.push_back({l + "lockPad", {"FactoryLockTriggerNormal", "BoxCollider"}});
        needs.push_back({l + "lockPad/newlineMesh/Unlock/num", {"Text"}});
        needs.push_back({l + "lockPad/MoneyEndPos"});
    }
    return needs;
}

std::vector<Contract> FactoryContracts() {
    // The count of lines is exact, so a sixth line in the template fails here instead of going
    // unnoticed by the loops that stop at five.
    std::vector<Need> factory = {
        {.child = "flowLine/normal", .childCount = 5},
        {"flowLine/0", {"Factory0Control"}},
        {"flowLine/0/UnlockMachine"},
        {"flowLine/0/LockMachine"},
        {"flowLine/0/UnlockAnim", {"Animator", "AniFactory0Unlock"}},
        {"flowLine/0/lockPad", {"FactoryLockTrigger", "BoxCollider"}},
        {"flowLine/0/lockPad/Unlock/num", {"Text"}},
        {"flowLine/0/UnlockMachine/disintegrator/Smoke", {"ParticleSystem"}},
        {"flowLine/0/UnlockMachine/disintegrator/mech_1_bone", {"Animator"}},
        {"flowLine/0/UnlockMachine/disintegrator/mech_1_bone/Mech_1_root/tube_root/tube_6/cocoa"},
        {"flowLine/0/UnlockMachine/disintegrator/sign/num", {"Text"}},
        {"flowLine/0/UnlockMachine/cocoaEnd"},
        {"flowLine/0/UnlockMachine/dropZone", {"FactoryUnLockTrigger", "BoxCollider"}},
        {"flowLine/0/UnlockMachine/roaster", {"Animator"}},
        {"flowLine/0/UnlockMachine/roaster/roaster", {"RoasterTrigger", "BoxCollider"}},
        {"flowLine/0/UnlockMachine/roaster/roaster/Smoke"},
        {"flowLine/0/UnlockMachine/roaster/roaster/light"},
        {"flowLine/0/UnlockMachine/roaster/roaster/roast", {"roasterControl", "BoxCollider"}},
        {"flowLine/0/UnlockMachine/disintegratorPad",
         {"disintegratorControl", "BoxCollider", "Animator"}},
        {"flowLine/corner0", {"corner0Control", "BoxCollider"}},
    };
    for (const char* station : {"roaster/roaster", "disintegratorPad"}) {
        for (int i = 1; i <= 5; ++i)
            factory.push_back(
                {std::string("flowLine/0/UnlockMachine/") + station + "/lv" + std::to_string(i)});
        // Where the station's coins fly.
        factory.push_back({std::string("flowLine/0/UnlockMachine/") + station + "/MoneyEndPos"});
    }
    for (int k = 1; k <= 5; ++k)
        for (Need& n : LineNeeds(std::to_string(k), k > 1))
            factory.push_back(n);

    // Spline 0 serves the intake, and each of the five lines has one stretch of main belt and one
    // branch: 1 + 5 * 2 = 11, named "0" to "10".
    std::vector<Need> conveyor = {{.child = "", .childCount = 11}};
    for (int i = 0; i < 11; ++i)
        conveyor.push_back({std::to_string(i), {"Spline"}});
    // An empty child path means the template's root itself.
    return {
        {"Prefab/MainRoad/factory", factory},
        {"Prefab/Factory/conveyor", conveyor},
        {"Prefab/Factory/Chocolate",
         {{.child = "",
           .components = {"ChocolateControl", "BoxCollider"},
           .tag = "chocolate",
           .minChildren = 12}}},
        {"Prefab/Factory/ChocolateEnd",
         {{.child = "", .components = {"ChocolateEndControl"}, .minChildren = 12}}},
        {"Prefab/Factory/FollowObj", {{"", {"SplineFollower"}}}},
    };
}

// Loads the factory template anew for each test. The helpers use it without a null check, so they
// depend on the template being present.
struct FactoryTemplateContractTest : testing_support::PackagedAssetsTest {
    const engine::Template* factory = Templates::Load("Prefab/MainRoad/factory");

    // World position of a node of the factory: the template root stands at the origin and
    // nothing in it is turned or scaled on the way down to a pad or a trigger.
    glm::vec3 World(const std::string& path) const {
        // Adding up positions gives the world position only while no node on the way is turned or
        // scaled, so each step checks both. A missing node records a failure and returns the sum
        // reached so far.
        glm::vec3 p = factory->root.position;
        const TemplateNode* n = &factory->root;
        std::string walked;
        // Grows the path one name at a time: "flowLine/0/lockPad" is looked up as "flowLine",
        // "flowLine/0" and then in full. At the last name no slash is found, and substr stops at
        // the end of the string.
        for (size_t start = 0; start <= path.size();) {
            const size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash - start);
            walked += (walked.empty() ? "" : "/") + part;
            n = factory->root.Find(walked);
            EXPECT_NE(n, nullptr) << walked;
            if (!n)
                return p;
            EXPECT_EQ(n->euler, glm::vec3(0)) << walked;
            EXPECT_EQ(n->scale, glm::vec3(1)) << walked;
            p += n->position;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return p;
    }

    // An axis-aligned volume in world space. The comparisons are strict, so a point exactly on a
    // face counts as outside.
    struct Box {
        glm::vec3 lo, hi;
        bool Contains(const glm::vec3& p) const {
            return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z;
        }
    };
    // Turns a collider's local center and full size into world corners: a center of 0 and a size
    // of 2 on a node at x = 10 give 9 to 11. A missing node or collider records a failure and
    // yields a box that contains no point.
    Box TriggerBox(const std::string& path) const {
        const TemplateNode* n = factory->root.Find(path);
        EXPECT_NE(n, nullptr) << path;
        const auto* c = n ? n->FindComponent("BoxCollider") : nullptr;
        EXPECT_NE(c, nullptr) << path;
        if (!c)
            return {};
        const auto& v = *c->values;
        const glm::vec3 center =
            World(path) + glm::vec3(v["center"][0].get<float>(), v["center"][1].get<float>(),
                                    v["center"][2].get<float>());
        const glm::vec3 half =
            0.5f * glm::vec3(v["size"][0].get<float>(), v["size"][1].get<float>(),
                             v["size"][2].get<float>());
        return {center - half, center + half};
    }

    // A spline's points in the world, as the conveyor stands at its origin.
    std::vector<glm::vec3> SplinePoints(int i) const {
        const engine::Template* conveyor = Templates::Load("Prefab/Factory/conveyor");
        const TemplateNode* n = conveyor->root.Find(std::to_string(i));
        std::vector<glm::vec3> out;
        for (auto& p : n->FindComponent("Spline")->values->at("points"))
            out.push_back(kConveyorOrigin + n->position +
                          glm::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()));
        return out;
    }
};

} // namespace

TEST_F(FactoryTemplateContractTest, TemplatesCarryWhatTheFactoryCodeLooksUp) {
    CheckContracts(FactoryContracts());
    // A lookup that only logs a complaint counts as a failure too, so the log must stay empty.
    for (auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}

TEST_F(FactoryTemplateContractTest, LinesAreNamedOneToFiveInOrderAndNumberTheirKeysTheSame) {
    const TemplateNode* normal = factory->root.Find("flowLine/normal");
    ASSERT_NE(normal, nullptr);
    for (int k = 1; k <= 5; ++k) {
        // Taken by position, not by name, so a template with the right lines in the wrong order
        // fails.
        const TemplateNode& line = normal->children[static_cast<size_t>(k - 1)];
        EXPECT_EQ(line.name, std::to_string(k));
        // The fallback of 0 matches no line number, so a line without the key fails as well.
        EXPECT_EQ(line.FindComponent("FactoryControl")->values->value("bh", 0), k);
        EXPECT_NEAR(line.position.z, kLineZ[k - 1], 1e-4);
        // Slots show the line's kind; they need every look.
        for (auto& slot :
             line.Find("UnlockMachine/productionDisplay/Display/production")->children) {
            EXPECT_NE(slot.FindComponent("ChocolateDisplayControl"), nullptr) << slot.name;
            EXPECT_GE(slot.children.size(), 12u) << slot.name;
        }
    }
}

TEST_F(FactoryTemplateContractTest, BeltsLeadEveryPieceThroughTheVolumesOfItsRoute) {
    // Spline 0 starts at the intake's outlet and ends in the first corner, through the roaster.
    const auto s0 = SplinePoints(0);
    EXPECT_NEAR(glm::distance(s0.front(), glm::vec3(6.6f, 0.4f, -17.17f)), 0.0f, 1e-4);
    EXPECT_TRUE(TriggerBox("flowLine/corner0").Contains(s0.back()));
    // This point lies on the belt at the conveyor's origin, at belt height. It must be inside both
    // the roast volume and the larger roaster trigger around it.
    const glm::vec3 roaster = {10.48f, 0.4f, -17.17f};
    EXPECT_TRUE(TriggerBox("flowLine/0/UnlockMachine/roaster/roaster/roast").Contains(roaster));
    EXPECT_TRUE(TriggerBox("flowLine/0/UnlockMachine/roaster/roaster").Contains(roaster));
    // The main belt runs from the corner to each buffer in turn.
    EXPECT_TRUE(TriggerBox("flowLine/corner0").Contains(SplinePoints(1).front()));
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const std::string um = "flowLine/normal/" + std::to_string(k) + "/UnlockMachine/";
        const Box buffer = TriggerBox(um + "head/buffer");
        // The main belt reaches buffer k on spline 2k - 1: buffer 1 on spline 1, buffer 2 on
        // spline 3, buffer 5 on spline 9.
        const auto in = SplinePoints(k == 1 ? 1 : 2 * (k - 1) + 1);
        EXPECT_TRUE(buffer.Contains(in.back())) << "the main belt ends in the buffer";
        // The stretch leaving buffer k is the one that enters buffer k + 1, so it has to start
        // inside this buffer. The last line has none, as spline 11 does not exist.
        if (k < 5) {
            EXPECT_TRUE(buffer.Contains(SplinePoints(2 * k + 1).front()));
        }
        // The branch starts outside the buffer, crosses both presses along x and ends in the
        // pickup's production trigger.
        const auto branch = SplinePoints(2 * k);
        EXPECT_FALSE(buffer.Contains(branch.front()));
        // The branch begins one unit toward negative x from the buffer's node, and that has to be
        // far enough to lie outside its box.
        EXPECT_NEAR(glm::distance(branch.front(), World(um + "head/buffer") - glm::vec3(1, 0, 0)),
                    0.0f, 1e-4);
        EXPECT_EQ(branch.front().z, branch.back().z);
        for (const char* press : {"moldingMachine/Mold", "processMachine/Process"}) {
            // The point where the branch passes the press: the press's x, belt height, and the
            // branch's z. This holds because the branch starts and ends at the same z.
            const glm::vec3 at = {World(um + press).x, 0.4f, branch.front().z};
            EXPECT_TRUE(TriggerBox(um + press).Contains(at)) << press;
        }
        EXPECT_TRUE(
            TriggerBox(um + "productionDisplay/Display/productionTrigger").Contains(branch.back()));
    }
}

TEST_F(FactoryTemplateContractTest, EveryPadTileCoversItsTriggerAndItsPriceLiesFlatOnIt) {
    // Every pad of the factory, the intake's and each line's, with its station pads: the shared
    // tile over exactly the area that pays.
    const std::string um = "flowLine/0/UnlockMachine/";
    testing_support::ExpectTileCoversTrigger(*factory, "flowLine/0/lockPad",
                                             "flowLine/0/lockPad/Unlock");
    testing_support::ExpectTileCoversTrigger(*factory, um + "roaster/roaster",
                                             um + "roaster/roaster/Pad");
    testing_support::ExpectTileCoversTrigger(*factory, um + "disintegratorPad",
                                             um + "disintegratorPad/Pad");
    for (int k = 1; k <= 5; ++k) {
        const std::string l = "flowLine/normal/" + std::to_string(k) + "/";
        for (const char* press :
             {"UnlockMachine/moldingMachine/Mold", "UnlockMachine/processMachine/Process"})
            testing_support::ExpectTileCoversTrigger(*factory, l + press, l + press + "/Pad");
        if (k > 1)
            testing_support::ExpectTileCoversTrigger(*factory, l + "lockPad",
                                                     l + "lockPad/newlineMesh/Unlock");
    }
    // One example of each pad layout: the intake keeps its price directly under Unlock, while a
    // line's pad has newlineMesh in between.
    const std::pair<std::string, std::string> labels[] = {
        {"flowLine/0/lockPad", "Unlock/num"},
        {"flowLine/normal/3/lockPad", "newlineMesh/Unlock/num"}};
    for (auto& [pad, path] : labels) {
        const TemplateNode* n = factory->root.Find(pad + "/" + path);
        ASSERT_NE(n, nullptr) << path;
        EXPECT_EQ(n->euler, glm::vec3(90, 0, 0)) << pad << " lays its price flat on the floor";
        // The template's placeholder text has to be "0"; a label without text falls back to an
        // empty string and fails.
        EXPECT_EQ(n->FindComponent("Text")->values->value("text", ""), "0");
        const Box box = TriggerBox(pad);
        // World would reject the label itself because it is turned by 90 degrees, so the sum stops
        // at its parent and adds the label's own offset. For "newlineMesh/Unlock/num" the parent
        // is "newlineMesh/Unlock". The label's turn does not move its own origin.
        const glm::vec3 at = World(pad + "/" + path.substr(0, path.rfind('/'))) + n->position;
        // Only x and z are compared with the middle of the trigger box, since the label's height
        // has no bearing on being centered over the pad.
        EXPECT_NEAR(at.x, (box.lo.x + box.hi.x) / 2, 1e-3) << pad;
        EXPECT_NEAR(at.z, (box.lo.z + box.hi.z) / 2, 1e-3) << pad;
    }
}
