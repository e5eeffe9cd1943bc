/*
 * Shows the player's saved levels as pages of rows and starts what each row offers. Reload reads
 * the list from the data folder into entries and sets dirty_; the next Update while the screen is
 * shown rebuilds the rows. A row's buttons know only their row number, which Entry turns into an
 * entry of the current page when pressed. Play, Edit and Share load the level file afresh at that
 * moment, and a failed load ends in a message with the list still on screen.
 */
#include "ui/MyLevelsUI.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "core/LevelCode.h"
#include "engine/Captions.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "scene/MapPreviewer.h"
#include "ui/EditorUI.h"
#include "ui/MessageUI.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

MyLevelsUI* MyLevelsUI::Instance = nullptr;

namespace {

// A long code in lines: blanks inside a code are left out when it is read.
std::string CodeLines(const std::string& code) {
    std::string out;
    // Breaks go between pieces of 24 characters, not before the first: a code of 50 characters
    // gives lines of 24, 24 and 2 with two breaks.
    for (size_t i = 0; i < code.size(); i += 24) out += (i ? "<br>" : "") + code.substr(i, 24);
    return out;
}
void Click() { if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::clickSFX); }
// Without a current world the path is empty.
std::filesystem::path DataFolder() {
    auto* w = engine::World::Current();
    return w ? w->App().dataFolder : std::filesystem::path{};
}
void Message(const std::string& title, const std::string& text) {
    if (auto* m = MessageUI::Instance) m->Setup(title, text);
    else FlowScreens::Get().ShowMessage(title, text);
}
// Hides every screen: a guest level is played on the bare play field.
void LeaveScreens() {
    // Pop-ups are left alone; only full screens that are showing are switched off, at once and
    // without the closing animation.
    if (auto* pm = PanelManager::Instance)
        for (Panel* p : pm->panels)
            if (p && !p->popup && p->IsShown()) p->Deactive();
}
}  // namespace

MyLevelsUI::~MyLevelsUI() {
    if (Instance == this) Instance = nullptr;
}

void MyLevelsUI::Build(engine::Node& manager) {
    auto& my = ui::AddPanel<MyLevelsUI>(manager, "MyLevelsUI", false);
    engine::Node& body = *my.body;
    ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1800, 2800});
    engine::Node& top = ui::AddRect(body, "TopBar", {0, 800}, {1080, 170});
    ui::AddButton(top, "Button_Back", ui::art::kSquareBlue, {-430, 0}, {150, 150}, "\u2190", 80,
                  [] { if (Instance) Instance->Button_Back(); });
    ui::AddImage(top, "Ribbon", ui::art::kTitleRibbon, {40, 0}, {620, 140});
    ui::AddLabel(top, "Title", "MY LEVELS", {40, 8}, {600, 100}, 64);
    // Holds nothing but the rows, so Rebuild can destroy all its children without touching the
    // rest of the screen.
    my.list_ = &ui::AddRect(body, "List", {0, 80}, {1080, 1200});
    my.emptyText_ = &ui::AddLabel(body, "Empty", "No levels yet: make one!", {0, 300}, {900, 100}, 48, true, ui::kWhite);
    my.pageText_ = &ui::AddLabel(body, "Page", "", {0, -560}, {300, 60}, 40, true, ui::kInk);
    ui::AddButton(body, "Button_Previous", ui::art::kSquareBlue, {-300, -560}, {120, 120}, "<", 60,
                  [] { if (Instance) Instance->Button_Previous(); });
    ui::AddButton(body, "Button_Next", ui::art::kSquareBlue, {300, -560}, {120, 120}, ">", 60,
                  [] { if (Instance) Instance->Button_Next(); });
    ui::AddButton(body, "Button_New", ui::art::kButtonGreen, {-230, -760}, {420, 170}, "NEW LEVEL", 56,
                  [] { if (Instance) Instance->Button_New(); });
    ui::AddButton(body, "Button_OpenCode", ui::art::kButtonOrange, {230, -760}, {420, 170}, "PASTE CODE", 52,
                  [] { if (Instance) Instance->Button_OpenCode(); });
}

void MyLevelsUI::Reload() {
    entries = MyLevels::List(DataFolder());
    // Keeps the page valid when the list shrinks. With 13 levels the last page is 12 / 6 = 2;
    // after one is deleted it is 11 / 6 = 1, so page 2 falls back to 1. An empty list gives page
    // 0.
    page = std::clamp(page, 0, std::max(0, (int(entries.size()) - 1) / kRowsPerPage));
    dirty_ = true;
}

void MyLevelsUI::Open() {
    Reload();
    Active();
}

// Drawing waits for this call, so several changes in one frame cost one rebuild, and a change made
// while hidden stays pending until the screen is shown.
void MyLevelsUI::Update(float) {
    if (dirty_ && IsShown()) Rebuild();
}

// Page 2, row 3 is entry 15. The pointer leads into entries, so it must not be kept across a
// Reload; null means the row has no level.
const MyLevelEntry* MyLevelsUI::Entry(int row) const {
    const int i = page * kRowsPerPage + row;
    return i >= 0 && i < int(entries.size()) ? &entries[size_t(i)] : nullptr;
}

void MyLevelsUI::Rebuild() {
    dirty_ = false;
    if (!list_) return;
    while (list_->ChildCount() > 0) list_->Child(list_->ChildCount() - 1)->Destroy();
    if (emptyText_) emptyText_->node().SetActive(entries.empty());
    // Rounds up: 13 levels give 18 / 6 = 3 pages. An empty list still counts as one page, so the
    // text reads "1 / 1".
    const int pages = std::max(1, (int(entries.size()) + kRowsPerPage - 1) / kRowsPerPage);
    if (pageText_) pageText_->text = std::to_string(page + 1) + " / " + std::to_string(pages);
    for (int row = 0; row < kRowsPerPage; ++row) {
        const MyLevelEntry* e = Entry(row);
        if (!e) break;
        // Rows are 170 high and 190 apart, leaving gaps of 20; the six centres run from 500 down
        // to -450, inside the 1200 high list.
        engine::Node& r = ui::AddRect(*list_, "Row" + std::to_string(row), {0, 500 - float(row) * 190}, {1000, 170});
        ui::AddImage(r, "Back", "", {0, 0}, {1000, 170}, {255, 255, 255, 200});
        ui::AddLabel(r, "Name", e->name, {-290, 30}, {400, 60}, 44, true, ui::kInk);
        ui::AddLabel(r, "Info",
                     engine::FillIn(e->checked ? "{0} x {1}  \u2713 checked" : "{0} x {1}  not checked",
                                    {std::to_string(e->width), std::to_string(e->height)}),
                     {-290, -35}, {400, 50}, 32, false, ui::kInk);
        const std::string n = std::to_string(row);
        ui::AddButton(r, "Button_Play" + n, ui::art::kSquareGreen, {40, 0}, {130, 130}, "\u25b6", 56,
                      [row] { if (Instance) Instance->Play(row); });
        ui::AddButton(r, "Button_Edit" + n, ui::art::kSquareBlue, {180, 0}, {130, 130}, "EDIT", 34,
                      [row] { if (Instance) Instance->Edit(row); });
        ui::AddButton(r, "Button_Share" + n, ui::art::kSquareOrange, {320, 0}, {130, 130}, "CODE", 34,
                      [row] { if (Instance) Instance->Share(row); });
        ui::AddButton(r, "Button_Delete" + n, ui::art::kSquareRed, {450, 0}, {110, 130}, "\u2715", 50,
                      [row] { if (Instance) Instance->Delete(row); });
    }
}

void MyLevelsUI::Button_Back() {
    Click();
    Deactive();
    FlowScreens::Get().ShowHome();
}

void MyLevelsUI::Button_New() {
    Click();
    Deactive();
    if (auto* e = EditorUI::Instance) e->OpenNew();
}

void MyLevelsUI::Button_Next() {
    Click();
    // Moves on only if the next page has an entry: with 12 levels on page 1, 2 * 6 < 12 is false
    // and the page stays.
    if ((page + 1) * kRowsPerPage < int(entries.size())) ++page;
    dirty_ = true;
}

void MyLevelsUI::Button_Previous() {
    Click();
    if (page > 0) --page;
    dirty_ = true;
}

// The level and the controller are both checked before Deactive, so a failure leaves the list
// showing. The error text is empty when the row itself has no entry.
void MyLevelsUI::Play(int row) {
    Click();
    const MyLevelEntry* e = Entry(row);
    LevelFile level;
    std::string error;
    if (!e || !MyLevels::Load(DataFolder(), e->name, level, error)) {
        Message("MY LEVELS", "This level cannot be read: " + error);
        return;
    }
    auto* gc = GameController::Instance;
    if (!gc) return;
    Deactive();
    // Runs when the guest game ends, so it finds the screen through Instance again instead of
    // capturing this. The message comes last, after the list has been reopened beneath it; an
    // unsolved level just returns to the list.
    gc->PlayGuest(level, [](bool won) {
        FlowScreens::Get().SetHud(false);
        if (auto* gc = GameController::Instance) gc->Clear();
        if (Instance) Instance->Open();
        if (won) Message("SOLVED", "You solved your level!");
    });
}

void MyLevelsUI::Edit(int row) {
    Click();
    const MyLevelEntry* e = Entry(row);
    LevelFile level;
    std::string error;
    if (!e || !MyLevels::Load(DataFolder(), e->name, level, error)) {
        Message("MY LEVELS", "This level cannot be read: " + error);
        return;
    }
    Deactive();
    if (auto* ed = EditorUI::Instance) ed->Open(level, e->name);
}

void MyLevelsUI::Share(int row) {
    Click();
    const MyLevelEntry* e = Entry(row);
    LevelFile level;
    std::string error, code;
    // The steps stop at the first failure, so error comes from the step that failed, loading or
    // encoding.
    if (!e || !MyLevels::Load(DataFolder(), e->name, level, error) || !EncodeLevelCode(level, code, error)) {
        Message("MY LEVELS", "This level cannot be shared: " + error);
        return;
    }
    // The clipboard and the log get the code in one piece; the line breaks are only for the
    // message box.
    if (auto* w = engine::World::Current()) w->GetPlatform().SetClipboardText(code);
    engine::Log("LEVEL CODE " + code);
    Message("LEVEL CODE", CodeLines(code) + "<br><br>Copied: paste it anywhere.");
}

void MyLevelsUI::Delete(int row) {
    Click();
    const MyLevelEntry* e = Entry(row);
    if (!e) return;
    // Copied because the answer comes later, when a Reload may have replaced entries and left e
    // dangling. Without a message box to ask the question, nothing is deleted.
    const std::string name = e->name;
    auto* m = MessageUI::Instance;
    if (!m) return;
    m->SetupQuestion("DELETE?", "Delete " + name + "? This cannot be undone.", "DELETE", [name] {
        MyLevels::Delete(DataFolder(), name);
        if (Instance) Instance->Reload();
    });
}

void MyLevelsUI::Button_OpenCode() {
    Click();
    auto* w = engine::World::Current();
    if (!w) return;
    // The callback captures nothing, so it does not depend on this screen still existing when the
    // text arrives.
    w->GetPlatform().ReadClipboardText([](const std::string& text) { OpenLevelCode(text); });
}

// Decoding comes before LeaveScreens, so a bad code leaves the current screen as it was. True
// means the level was handed to the controller; unlike Play, no end callback is passed.
bool MyLevelsUI::OpenLevelCode(const std::string& text) {
    LevelFile level;
    std::string error;
    const LevelCapacities capacities = MapPreviewer::Instance ? MapPreviewer::Instance->Capacities() : LevelCapacities{};
    if (!DecodeLevelCode(text, level, error, capacities)) {
        Message("LEVEL CODE", error);
        return false;
    }
    auto* gc = GameController::Instance;
    if (!gc) return false;
    LeaveScreens();
    gc->PlayGuest(level);
    return true;
}
