/*
 * Builds the rating dialog and runs it from opening to closing. PostInit hooks it into
 * FlowScreens, whose showRate callback leads to SetUp, which puts the dialog back to no stars
 * chosen and shows it. SetStar then records the choice in currentStar and restyles the stars and
 * the rate button, and RateNow acts on that number. The store address is put together only at that
 * moment, from a checked setting and the app's identifier.
 */
#include "ui/RateUI.h"

#include <cctype>

#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/FlowScreens.h"
#include "flow/PrefInfo.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

RateUI* RateUI::Instance = nullptr;

namespace {
void Play(SFX sfx) { if (auto* s = SoundManager::Instance) s->PlaySFX(sfx); }
}  // namespace

RateUI::~RateUI() {
    // Only the registered dialog may unhook the callbacks; another one going away must not cut off
    // the one in use.
    if (Instance != this) return;
    Instance = nullptr;
    FlowScreens::Get().showRate = nullptr;
    FlowScreens::Get().isRateShown = nullptr;
}

void RateUI::Build(engine::Node& manager) {
    auto& r = ui::AddPanel<RateUI>(manager, "RateUI", true);
    ui::AddDim(r.node()).node().SetSiblingIndex(0);
    engine::Node& body = *r.body;
    r.ratePanel = &body;
    ui::AddImage(body, "Frame", ui::art::kPanel, {0, 0}, {900, 900}).raycastTarget = true;
    ui::AddImage(body, "Ribbon", ui::art::kTitleRibbon, {0, 440}, {700, 150});
    ui::AddLabel(body, "Title", "RATE US", {0, 452}, {560, 90}, 64);
    ui::AddLabel(body, "Text", "Do you enjoy Wriggle?<br>Tap a star to rate it!", {0, 230}, {760, 200}, 52, false,
                 ui::kInk);
    r.starActiveSprite = ui::art::kStarOn;
    r.starDeactiveSprite = ui::art::kStarOff;
    r.starDeactivesSprite2 = ui::art::kStarOff5;
    for (int i = 0; i < 5; ++i) {
        // Star i gets index 0 to 4 and stands at x = (i - 2) * 150, so -300 to 300. The handler
        // goes through Instance and does nothing once the dialog is gone.
        auto parts = ui::AddButton(body, "SetStar_" + std::to_string(i), ui::art::kStarOff, {float(i - 2) * 150, 40},
                                   {140, 140}, "", 0, [i] { if (Instance) Instance->SetStar(i); });
        r.starImgs[size_t(i)] = parts.face;
    }
    r.canRateImg = ui::art::kButtonGreen;
    r.notRateImg = ui::art::kButtonGrey;
    auto rate = ui::AddButton(body, "RateNow", ui::art::kButtonGrey, {0, -180}, {560, 168}, "", 0,
                              [] { if (Instance) Instance->RateNow(); });
    r.rateBtn = rate.button;
    r.rateBtnImg = rate.face;
    engine::Node& content = *rate.node->Find("Content");
    // Two labels lie on the same spot, one for each state of the button; SetUp and SetStar switch
    // between them.
    r.rateLabel = &ui::AddLabel(content, "RateLabel", "RATE NOW", {0, 6}, {480, 100}, 64).node();
    r.rateLabelInactive = &ui::AddLabel(content, "RateLabelInactive", "RATE NOW", {0, 6}, {480, 100}, 64, true,
                                        {235, 235, 240, 255}).node();
    ui::AddButton(body, "Later", ui::art::kButtonBlue, {0, -360}, {400, 130}, "LATER", 54,
                  [] { if (Instance) Instance->Later(); });
    r.tutHand1 = &ui::AddImage(body, "TutHand1", ui::art::kHand, {330, -30}, {110, 132}).node();
    r.tutHand2 = &ui::AddImage(body, "TutHand2", ui::art::kHand, {250, -250}, {110, 132}).node();
}

void RateUI::PostInit() {
    Instance = this;
    auto& screens = FlowScreens::Get();
    // Both callbacks look up Instance when they are called and hold no pointer of their own.
    screens.showRate = [] { if (Instance) Instance->SetUp(); };
    screens.isRateShown = [] { return Instance && Instance->IsShown(); };
}

// Clears the last visit's choice, since the panel is reused. The first hand, beside the fifth
// star, is shown; the second, by the rate button, waits until five stars are chosen.
void RateUI::SetUp() {
    Play(SFX::clickSFX);
    if (rateBtn) rateBtn->interactable = false;
    currentStar = 0;
    for (auto* s : starImgs)
        if (s) s->sprite = starDeactiveSprite;
    if (rateLabel) rateLabel->SetActive(false);
    if (rateLabelInactive) rateLabelInactive->SetActive(true);
    if (rateBtnImg) rateBtnImg->sprite = notRateImg;
    if (tutHand1) tutHand1->SetActive(true);
    if (tutHand2) tutHand2->SetActive(false);
    Show();
}

void RateUI::SetStar(int index) {
    Play(SFX::clickSFX);
    if (index < -1 || index > 4) return;
    currentStar = index + 1;
    if (rateBtn) rateBtn->interactable = index != -1;
    if (tutHand2) tutHand2->SetActive(index == 4);
    if (tutHand1) tutHand1->SetActive(index != 4);
    for (int j = 0; j < 5; ++j) {
        engine::Image* s = starImgs[size_t(j)];
        if (!s) continue;
        // The fifth star has its own switched-off picture. Index 2 lights stars 0 to 2, gives star
        // 3 the common off picture and star 4 the special one, and makes currentStar 3.
        s->sprite = j <= index ? starActiveSprite : j == 4 ? starDeactivesSprite2 : starDeactiveSprite;
    }
    if (rateBtnImg) rateBtnImg->sprite = canRateImg;
    if (rateLabel) rateLabel->SetActive(true);
    if (rateLabelInactive) rateLabelInactive->SetActive(false);
}

bool RateUI::IsPlainHttpsAddress(const std::string& a) {
    const std::string scheme = "https://";
    // The scheme must match in lower case and something must follow it; 512 characters is the
    // upper limit.
    if (a.size() <= scheme.size() || a.size() > 512 || a.compare(0, scheme.size(), scheme) != 0) return false;
    size_t i = scheme.size();
    // A host of letters, digits, dots and hyphens (no user part, no port tricks)...
    size_t hostStart = i;
    while (i < a.size() && (std::isalnum(static_cast<unsigned char>(a[i])) || a[i] == '.' || a[i] == '-')) ++i;
    if (i == hostStart || a[hostStart] == '.' || a[hostStart] == '-') return false;
    // ...then nothing, or a path of plain characters.
    if (i == a.size()) return true;
    // The host scan stops at the first other character, so a port such as ":8080" or an "@" ends
    // up here and is refused.
    if (a[i] != '/') return false;
    for (; i < a.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(a[i]);
        // Query marks, percent signs and spaces are refused too, which is why StorePageAddress
        // adds its query only after this check.
        if (!(std::isalnum(c) || std::string_view("/._-~").find(char(c)) != std::string_view::npos)) return false;
    }
    return true;
}

std::string RateUI::StorePageAddress() {
    std::string base = PrefInfo::ReadString(kStoreKey, kDefaultStore);
    if (!IsPlainHttpsAddress(base)) {
        engine::LogError(std::string("RATE: THE SETTING ") + kStoreKey + " IS NOT A PLAIN HTTPS ADDRESS");
        base = kDefaultStore;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string id = engine::World::Current() ? engine::World::Current()->App().identifier : std::string();
    // The identifier goes into the query unescaped, so one odd character in it makes the result
    // the bare store address.
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) return base;
    return base + "/store/apps/details?id=" + id;
}

void RateUI::RateNow() {
    Close();
    Play(SFX::popUpClose);
    // Stored for any number of stars; only a choice of five also opens the store page.
    PrefInfo::Store().SetInt("Rate", 1);
    if (currentStar == 5)
        if (auto* world = engine::World::Current()) world->GetPlatform().OpenURL(StorePageAddress());
}

// Closes without writing "Rate", so putting the question off is not recorded as an answer. The
// back action ends here as well.
void RateUI::Later() {
    Play(SFX::popUpClose);
    Close();
}
