#include "support/TemplateContract.h"

#include <gtest/gtest.h>

// The notice the HUD shows after a damaged save was restored: its text is rewritten with what
// was restored.

using testing_support::CheckContracts;
using testing_support::Contract;

using StoreTemplateContractTest = testing_support::PackagedAssetsTest;

TEST_F(StoreTemplateContractTest, SaveNoticeHasWhatTheHudLooksUp) {
    CheckContracts(
        {{"Prefab/Fx/TipBG_Save", {{"", {"RectTransform", "Image"}}, {"txt", {"Text"}}}}});
}
