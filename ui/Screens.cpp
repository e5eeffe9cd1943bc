/*
 * Assembles the game's interface under `root` in three layers: the panels, the coin effects one
 * sorting order above them, and a focus overlay at the top. Panels are built first because build
 * order is drawing order, and the manager is initialised once all of them exist. The focus
 * navigator is then given that manager and a ring image to place. The returned manager belongs to
 * the panel canvas node.
 */
#include "ui/Screens.h"

#include "engine/Components.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "ui/AccessibilityUI.h"
#include "ui/ChallengeDialogs.h"
#include "ui/EditorUI.h"
#include "ui/FocusNavigator.h"
#include "ui/HomeUI.h"
#include "ui/MessageUI.h"
#include "ui/MyLevelsUI.h"
#include "ui/Panel.h"
#include "ui/RateUI.h"
#include "ui/SelectLevelUI.h"
#include "ui/SettingUI.h"
#include "ui/ShopSkinUI.h"
#include "ui/StoreDialogs.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

namespace ui {

PanelManager& BuildScreens(engine::Node& root) {
    engine::Node& canvasNode = root.AddChild("Panels");
    canvasNode.AddComponent<engine::Canvas>().sortingOrder = kPanelsSortingOrder;
    auto& manager = canvasNode.AddComponent<PanelManager>();

    // Screens (one at a time)...
    AddPanel<LoadingUI>(canvasNode, "LoadingUI", false);
    HomeUI::Build(canvasNode);
    SelectLevelUI::Build(canvasNode);
    SelectLevelChallengeUI::Build(canvasNode);
    BuildPlayScreens(canvasNode);
    ShopSkinUI::Build(canvasNode);
    MyLevelsUI::Build(canvasNode);
    EditorUI::Build(canvasNode);
    // ...then pop-ups over them, the message box on top of everything.
    SettingUI::Build(canvasNode);
    RateUI::Build(canvasNode);
    ChallengeModeCompletedCheckPointUI::Build(canvasNode);
    ChallengeModeUnlockUI::Build(canvasNode);
    BuildPlayPopups(canvasNode);
    AccessibilityUI::Build(canvasNode);
    ControlsUI::Build(canvasNode);
    MessageUI::Build(canvasNode);

    manager.Init();
    BuildCoinEffects(root, kPanelsSortingOrder + 1);

    engine::Node& overlay = root.AddChild("Focus");
    overlay.AddComponent<engine::Canvas>().sortingOrder = kFocusSortingOrder;
    auto& nav = overlay.AddComponent<FocusNavigator>();
    nav.panels = &manager;
    // Escape with nothing on but the play field: home, as the HUD's home button.
    nav.backFromPlay = [] {
        // The HUD is hidden even when there is no Controller; in that case the home screen is not
        // opened.
        FlowScreens::Get().SetHud(false);
        if (auto* c = Controller::Instance) c->SetUpHome();
    };
    auto& ring = AddImage(overlay, "FocusRing", art::kFocusRing, {0, 0}, {200, 200});
    // The ring is drawn over the control it marks and must not catch the presses meant for it.
    ring.raycastTarget = false;
    nav.ring = &ring.node();
    // Starts hidden, as nothing has the focus yet.
    ring.node().SetActive(false);
    return manager;
}

}  // namespace ui
