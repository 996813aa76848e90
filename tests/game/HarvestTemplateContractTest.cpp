#include "support/TemplateContract.h"

#include <gtest/gtest.h>

// What the harvest code looks up in its templates beyond the garden's own: the shared pad look
// every pad includes, and the tree's use of it.

using testing_support::Contract;

namespace {

const std::vector<Contract>& Contracts() {
    static const std::vector<Contract> contracts = {
        // The tile lays out its frame, its two halves and its price by these names.
        {"Prefab/Shared/Pad",
         {{"", {"PadLook"}},
          {"frame/north", {"MeshRenderer"}},
          {"frame/south", {"MeshRenderer"}},
          {"frame/east", {"MeshRenderer"}},
          {"frame/west", {"MeshRenderer"}},
          {"base", {"MeshRenderer"}},
          {"fill", {"MeshRenderer"}},
          {"coin"},
          {"num", {"Text"}}}},
        {"Prefab/garden/cocoaBase", {{"Unlock", {"PadLook"}}}},
    };
    return contracts;
}

struct HarvestTemplateContractTest : testing_support::PackagedAssetsTest {};

} // namespace

TEST_F(HarvestTemplateContractTest, TemplatesCarryWhatTheCodeLooksUp) {
    testing_support::CheckContracts(Contracts());
}

TEST_F(HarvestTemplateContractTest, TheTreeTileCoversTheBaseVolumeThatBuysIt) {
    const engine::Template* tree = engine::Templates::Load("Prefab/garden/cocoaBase");
    ASSERT_NE(tree, nullptr);
    testing_support::ExpectTileCoversTrigger(*tree, "baseVolume", "Unlock");
}
