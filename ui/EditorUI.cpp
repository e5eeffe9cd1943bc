#include "ui/EditorUI.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "audio/SoundManager.h"
#include "core/LevelCode.h"
#include "core/TiledMap.h"
#include "engine/Captions.h"
#include "engine/Log.h"
#include "engine/View.h"
#include "engine/World.h"
#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/LevelCheckJob.h"
#include "flow/MyLevels.h"
#include "ui/MessageUI.h"
#include "ui/MyLevelsUI.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

EditorUI* EditorUI::Instance = nullptr;

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec2Int;
using Z = ZindleData;

namespace {

// A long code in lines: blanks inside a code are left out when it is read.
std::string CodeLines(const std::string& code) {
    std::string out;
    for (size_t i = 0; i < code.size(); i += 24) out += (i ? "<br>" : "") + code.substr(i, 24);
    return out;
}

void Click() { if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::clickSFX); }

constexpr float kGridTop = 700, kGridBottom = -130, kGridWidth = 1000;

// The picture of a code in the editor: the game's own, or the worm's.
std::string PictureOf(char16_t c) {
    if (c == Z::VAL_SNAKEHEAD) return "Sprites/worms/classic/head.svg";
    if (c == Z::VAL_SNAKE) return "Sprites/worms/classic/body_t0_0.svg";
    if (const char* p = CodePicture(c)) return std::string("Sprites/") + p;
    return "";
}

// Lasers share one picture: turned to their beam.
float TurnOf(char16_t c) {
    switch (c) {
        case 'q': return 90;
        case 'r': return -90;
        case 's': return 180;
        default: return 0;
    }
}

std::string CodeName(char16_t c) {
    if (c == Z::VAL_FREE) return "empty";
    if (c == Z::VAL_BLOCK) return "wall";
    if (c == Z::VAL_SNAKEHEAD) return "worm head";
    if (c == Z::VAL_SNAKE) return "worm body";
    if (c == Z::VAL_DESTINATION) return "portal";
    if (c == Z::VAL_APPLE) return "apple";
    if (c == Z::VAL_APPLEVIP) return "VIP apple";
    if (c == Z::VAL_ROCK) return "rock";
    if (c == Z::VAL_BOMB) return "bomb";
    if (c == Z::VAL_BOMB_REMOTE) return "remote trigger";
    if (c == Z::VAL_SPIDER_NET) return "spider net";
    if (c == Z::VAL_TOXIC) return "toxic water";
    if (Z::Matches(Z::VALS_SPIKE, c)) return "spikes";
    if (Z::Matches(Z::VALS_LASER, c)) return "laser gun";
    if (Z::Matches(Z::VALS_TELEPORT, c) || Z::Matches(Z::VALS_TELEPORT1, c)) return "teleport";
    if (Z::Matches(Z::VALS_BUTTON1, c)) return "door button";
    if (Z::Matches(Z::VALS_DOOR1, c)) return "door";
    if (Z::Matches(Z::VALS_BUTTON2, c)) return "slide-bar button";
    return "code";
}

std::string Moves(size_t n) { return engine::Counted("{0} move", "{0} moves", (long long)n); }
std::string Positions(size_t n) { return engine::Counted("{0} position", "{0} positions", (long long)n); }

std::string CellName(Vec2Int p) { return "Cell_" + std::to_string(p.x) + "_" + std::to_string(p.y); }

fs::path DataFolder() {
    auto* w = engine::World::Current();
    return w ? w->App().dataFolder : fs::path{};
}

}  // namespace

EditorUI::EditorUI() = default;

EditorUI::~EditorUI() {
    StopCheckRoutine();
    if (Instance == this) Instance = nullptr;
}

void EditorUI::PostInit() { Instance = this; }

void EditorUI::Build(engine::Node& manager) {
    auto& ed = ui::AddPanel<EditorUI>(manager, "EditorUI", false);
    engine::Node& body = *ed.body;
    ui::AddImage(body, "Background", ui::art::kBackground, {0, 0}, {1800, 2800});

    engine::Node& top = ui::AddRect(body, "TopBar", {0, 850}, {1080, 150});
    ui::AddButton(top, "Button_Back", ui::art::kSquareBlue, {-440, 0}, {130, 130}, "\u2190", 70,
                  [] { if (Instance) Instance->Button_Back(); });
    ed.titleText_ = &ui::AddLabel(top, "Title", "NEW LEVEL", {-130, 0}, {460, 90}, 52);
    ui::AddButton(top, "Button_Undo", ui::art::kSquareOrange, {200, 0}, {130, 130}, "\u21b6", 70,
                  [] { if (Instance) Instance->Button_Undo(); });
    ui::AddButton(top, "Button_Redo", ui::art::kSquareOrange, {340, 0}, {130, 130}, "\u21b7", 70,
                  [] { if (Instance) Instance->Button_Redo(); });
    ui::AddButton(top, "Button_Gravity", ui::art::kSquarePurple, {470, 0}, {120, 120}, "\u21c5", 64,
                  [] { if (Instance) Instance->Button_Gravity(); });

    ed.grid_ = &ui::AddRect(body, "Grid", {0, 0}, {1080, 1920});

    // The palette: every code a level may hold, in the game's pictures.
    ed.palette_ = &ui::AddRect(body, "Palette", {0, -330}, {1080, 300});
    const auto& codes = LevelEdit::PaletteCodes();
    const int perRow = 14;
    for (size_t i = 0; i < codes.size(); ++i) {
        const char16_t c = codes[i];
        const float x = -468 + float(i % perRow) * 72, y = 90 - float(i / perRow) * 80;
        auto b = ui::AddButton(*ed.palette_, std::string("Button_Code_") + char(c), ui::art::kSquareGrey, {x, y},
                               {70, 74}, c == Z::VAL_FREE ? "\u2715" : "", 40,
                               [c] { if (Instance) Instance->SelectCode(c); });
        const std::string pic = PictureOf(c);
        if (!pic.empty()) {
            auto& img = ui::AddImage(*b.node->Find("Content"), "Picture", pic, {0, 0}, {54, 54});
            img.raycastTarget = false;
            img.preserveAspect = true;
            img.node().transform.localEulerAngles.z = TurnOf(c);
        } else if (c != Z::VAL_FREE) {
            ui::AddLabel(*b.node->Find("Content"), "Code", std::string(1, char(c)), {0, 0}, {70, 70}, 40);
        }
    }

    // Tools and the grid's size.
    engine::Node& tools = ui::AddRect(body, "Tools", {0, -560}, {1080, 130});
    struct T {
        const char* name;
        const char* caption;
        Tool tool;
    };
    const T list[] = {{"Button_Paint", "PEN", Tool::Paint},
                      {"Button_Link", "JOIN", Tool::Link},
                      {"Button_Bar", "BAR", Tool::Bar},
                      {"Button_Door", "DOOR", Tool::Door}};
    for (int i = 0; i < 4; ++i) {
        const Tool t = list[i].tool;
        auto b = ui::AddButton(tools, list[i].name, ui::art::kSquareBlue, {-435 + float(i) * 156, 0}, {150, 110},
                               list[i].caption, 32, [t] { if (Instance) Instance->SelectTool(t); });
        ed.toolButtons_.push_back(b.node);
    }
    struct R {
        const char* name;
        const char* caption;
        int side;
        bool grow;
    };
    const R sizes[] = {{"Button_Narrower", "W-", 3, false},
                       {"Button_Wider", "W+", 3, true},
                       {"Button_Shorter", "H-", 0, false},
                       {"Button_Taller", "H+", 0, true}};
    for (int i = 0; i < 4; ++i) {
        const int side = sizes[i].side;
        const bool grow = sizes[i].grow;
        ui::AddButton(tools, sizes[i].name, ui::art::kSquareGreen, {170 + float(i) * 98, 0}, {92, 110},
                      sizes[i].caption, 36, [side, grow] { if (Instance) Instance->Button_Resize(side, grow); });
    }

    ui::AddImage(body, "StatusBack", "", {0, -665}, {1060, 76}, {30, 36, 56, 200}).raycastTarget = false;
    ed.statusText_ = &ui::AddLabel(body, "Status", "", {0, -665}, {1040, 70}, 34, false, ui::kWhite);

    engine::Node& bottom = ui::AddRect(body, "BottomBar", {0, -810}, {1080, 170});
    ui::AddButton(bottom, "Button_Check", ui::art::kButtonPurple, {-390, 0}, {250, 140}, "CHECK", 48,
                  [] { if (Instance) Instance->Button_Check(); });
    ui::AddButton(bottom, "Button_Test", ui::art::kButtonGreen, {-130, 0}, {250, 140}, "PLAY", 48,
                  [] { if (Instance) Instance->Button_Test(); });
    ui::AddButton(bottom, "Button_Save", ui::art::kButtonBlue, {130, 0}, {250, 140}, "SAVE", 48,
                  [] { if (Instance) Instance->Button_Save(); });
    ui::AddButton(bottom, "Button_Share", ui::art::kButtonOrange, {390, 0}, {250, 140}, "SHARE", 48,
                  [] { if (Instance) Instance->Button_Share(); });

    // The check's progress, over the bottom bar while the search runs.
    ed.checkBox_ = &ui::AddRect(body, "CheckProgress", {0, -810}, {1080, 170});
    ui::AddImage(*ed.checkBox_, "Back", "", {0, 0}, {1080, 170}, {30, 30, 48, 235});
    ui::AddImage(*ed.checkBox_, "Rail", "", {-130, 20}, {700, 40}, {80, 80, 100, 255});
    ed.checkFill_ = &ui::AddImage(*ed.checkBox_, "Fill", "", {-130, 20}, {700, 40}, {120, 220, 110, 255});
    ed.checkText_ = &ui::AddLabel(*ed.checkBox_, "Text", "Checking...", {-130, -40}, {700, 50}, 32);
    ui::AddButton(*ed.checkBox_, "Button_Stop", ui::art::kButtonRed, {380, 0}, {240, 140}, "STOP", 48,
                  [] { if (Instance) Instance->Button_Stop(); });
    ed.checkBox_->SetActive(false);
}

void EditorUI::OpenNew() { Open(LevelEdit().Level(), ""); }

void EditorUI::Open(const LevelFile& level, const std::string& name) {
    StopCheckRoutine();
    if (check_) check_->Stop();
    resultHeld_ = false;
    edit = LevelEdit(level);
    levelName = name;
    tool = Tool::Paint;
    pending_.reset();
    cursor = {std::min(1, edit.Width() - 1), std::min(1, edit.Height() - 1)};
    Active();
    SetStatus(name.empty() ? "A new level: paint cells, then check and save it." : name);
    Refresh();
}

bool EditorUI::Checking() const { return resultHeld_ || (check_ && check_->Running()); }

namespace {
double Now() {
    auto* w = engine::World::Current();
    return w ? w->Time() : 0;
}
}  // namespace

void EditorUI::SetStatus(const std::string& text) {
    status = text;
    if (statusText_) statusText_->text = text;
}

// Drawn again on the next frame, never inside a cell's own click.
void EditorUI::Refresh() { dirty_ = true; }

void EditorUI::Rebuild() {
    dirty_ = false;
    if (!grid_) return;
    while (grid_->ChildCount() > 0) grid_->Child(grid_->ChildCount() - 1)->Destroy();
    const int w = edit.Width(), h = edit.Height();
    cellSize_ = std::min({kGridWidth / float(w), (kGridTop - kGridBottom) / float(h), 110.f});
    gridOrigin_ = {-cellSize_ * float(w - 1) / 2, (kGridTop + kGridBottom) / 2 + cellSize_ * float(h - 1) / 2};
    ui::AddImage(*grid_, "Frame", "", {0, (kGridTop + kGridBottom) / 2},
                 {cellSize_ * float(w) + 12, cellSize_ * float(h) + 12},
                 edit.Map().IsGravityReversed ? engine::Color{70, 40, 90, 230} : engine::Color{30, 40, 60, 220})
        .raycastTarget = false;
    const auto door = tool == Tool::Link && pending_ ? edit.DoorOfButton(*pending_) : std::nullopt;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Vec2 at{gridOrigin_.x + cellSize_ * float(x), gridOrigin_.y - cellSize_ * float(y)};
            const Vec2Int p{x, y};
            engine::Node& cell = ui::AddRect(*grid_, CellName(p), at, {cellSize_, cellSize_});
            auto& back = cell.AddComponent<engine::Image>();
            const bool marked = (pending_ && *pending_ == p) || (door && *door == p);
            back.color = marked ? engine::Color{250, 200, 60, 255}
                         : (x + y) % 2 ? engine::Color{58, 70, 96, 255}
                                       : engine::Color{66, 80, 108, 255};
            auto& button = cell.AddComponent<engine::Button>();
            button.AddListener([x, y] { if (Instance) Instance->TapCell(x, y); });
            const char16_t c = edit.Cell(x, y);
            if (c == Z::VAL_FREE) continue;
            const std::string pic = PictureOf(c);
            if (!pic.empty()) {
                auto& img = ui::AddImage(cell, "Picture", pic, {0, 0}, {cellSize_ * 0.94f, cellSize_ * 0.94f});
                img.raycastTarget = false;
                img.preserveAspect = true;
                img.node().transform.localEulerAngles.z = TurnOf(c);
            } else {
                ui::AddLabel(cell, "Code", std::string(1, char(c)), {0, 0}, {cellSize_, cellSize_}, cellSize_ * 0.5f)
                    .raycastTarget = false;
            }
        }
    // Slide bars: a line between their two cells.
    const MapData& d = edit.Map();
    for (size_t k = 0; 2 * k + 1 < d.listSlideBarPos.size(); ++k) {
        const Vec2Int a = d.listSlideBarPos[2 * k], b = d.listSlideBarPos[2 * k + 1];
        const Vec2 pa{gridOrigin_.x + cellSize_ * float(a.x), gridOrigin_.y - cellSize_ * float(a.y)};
        const Vec2 pb{gridOrigin_.x + cellSize_ * float(b.x), gridOrigin_.y - cellSize_ * float(b.y)};
        const bool horizontal = a.y == b.y;
        const Vec2 size = horizontal ? Vec2{std::abs(pb.x - pa.x) + cellSize_ * 0.8f, cellSize_ * 0.22f}
                                     : Vec2{cellSize_ * 0.22f, std::abs(pb.y - pa.y) + cellSize_ * 0.8f};
        ui::AddImage(*grid_, "SlideBar_" + std::to_string(k), "", {(pa.x + pb.x) / 2, (pa.y + pb.y) / 2}, size,
                     {240, 200, 90, 200})
            .raycastTarget = false;
    }
    // Doors that start open are drawn faint; the cursor as a frame.
    for (size_t i = 0; i < d.listOpenDoorPos.size(); ++i)
        if (i < d.listOpenDoorStateClose.size() && !d.listOpenDoorStateClose[i])
            if (auto* n = grid_->Find(CellName(d.listOpenDoorPos[i]) + "/Picture"))
                if (auto* img = n->GetComponent<engine::Image>()) img->color.a = 110;
    if (edit.Map().InBounds(cursor)) {
        const Vec2 at{gridOrigin_.x + cellSize_ * float(cursor.x), gridOrigin_.y - cellSize_ * float(cursor.y)};
        ui::AddImage(*grid_, "Cursor", ui::art::kFocusRing, at, {cellSize_ * 1.1f, cellSize_ * 1.1f}).raycastTarget =
            false;
    }
    if (titleText_) {
        const std::string title = levelName.empty() ? std::string("NEW LEVEL") : levelName;
        titleText_->text = edit.Checked() ? engine::FillIn("{0} \u2713", {title}) : title;
    }
    // The chosen code and tool stand out.
    if (palette_)
        for (size_t i = 0; i < palette_->ChildCount(); ++i) {
            engine::Node* b = palette_->Child(i);
            if (auto* face = b->Find("Content/Face"))
                if (auto* img = face->GetComponent<engine::Image>())
                    img->sprite = b->name == std::string("Button_Code_") + char(code) && tool == Tool::Paint
                                      ? ui::art::kSquareOrange
                                      : ui::art::kSquareGrey;
        }
    for (size_t i = 0; i < toolButtons_.size(); ++i)
        if (auto* face = toolButtons_[i]->Find("Content/Face"))
            if (auto* img = face->GetComponent<engine::Image>())
                img->sprite = int(i) == int(tool) ? ui::art::kSquareOrange : ui::art::kSquareBlue;
}

void EditorUI::SelectCode(char16_t c) {
    Click();
    code = c;
    tool = Tool::Paint;
    pending_.reset();
    SetStatus(engine::FillIn("Pen: {0} \"{1}\"", {CodeName(c), std::string(1, char(c))}));
    Refresh();
}

void EditorUI::SelectTool(Tool t) {
    Click();
    tool = t;
    pending_.reset();
    switch (t) {
        case Tool::Paint: SetStatus(engine::FillIn("Pen: {0}", {CodeName(code)})); break;
        case Tool::Link: SetStatus("Join: tap a door button, then its door; or two teleports to pair them."); break;
        case Tool::Bar: SetStatus("Slide bar: tap its two resting cells (again to remove it)."); break;
        case Tool::Door: SetStatus("Door: tap a door to make it start open or shut."); break;
    }
    Refresh();
}

void EditorUI::TapCell(int x, int y) {
    const Vec2Int p{x, y};
    cursor = p;
    switch (tool) {
        case Tool::Paint:
            if (!edit.Paint(x, y, code)) {
                Refresh();
                return;
            }
            SetStatus("");
            break;
        case Tool::Door:
            SetStatus(edit.ToggleDoorClosed(x, y) ? "The door changed its start." : "That is no door.");
            break;
        case Tool::Link:
        case Tool::Bar:
            if (!pending_) {
                pending_ = p;
                if (tool == Tool::Link) {
                    if (auto door = edit.DoorOfButton(p))
                        SetStatus("This button works the marked door; tap another door to change it.");
                    else if (auto other = edit.PartnerOfTeleport(p))
                        SetStatus("Now tap the teleport to pair this one with.");
                    else
                        SetStatus("Now tap the door (or teleport) to join it to.");
                } else {
                    SetStatus("Now tap the bar's other cell, in the same row or column.");
                }
            } else {
                const Vec2Int first = *pending_;
                pending_.reset();
                bool ok = false;
                if (tool == Tool::Bar) {
                    ok = edit.ToggleSlideBar(first, p);
                    SetStatus(ok ? "Slide bar laid." : "A slide bar runs along one row or one column.");
                } else {
                    ok = edit.LinkButtonToDoor(first, p) || edit.PairTeleports(first, p);
                    SetStatus(ok ? "Joined." : "Join a door button to a door, or two teleports of one colour.");
                }
            }
            break;
    }
    Refresh();
}

std::optional<Vec2Int> EditorUI::CellAt(Vec2 screen) const {
    auto* w = engine::World::Current();
    if (!w || !nodePtr()) return std::nullopt;
    const engine::Canvas* canvas = nullptr;
    for (engine::Node* n = const_cast<engine::Node*>(&node()); n && !canvas; n = n->Parent())
        canvas = n->GetComponent<engine::Canvas>();
    if (!canvas) return std::nullopt;
    const auto view = engine::CanvasViewOf(*canvas, w->GetPlatform().SafeArea());
    const engine::Vec3 c = engine::ScreenToCanvas(view, screen);
    const int x = int(std::floor((c.x - gridOrigin_.x) / cellSize_ + 0.5f));
    const int y = int(std::floor((gridOrigin_.y - c.y) / cellSize_ + 0.5f));
    if (!edit.Map().InBounds({x, y})) return std::nullopt;
    return Vec2Int{x, y};
}

// A held pen paints every cell it passes, as one undo step.
void EditorUI::HandleDrag() {
    auto* w = engine::World::Current();
    if (!w || tool != Tool::Paint) return;
    auto& in = w->GetInput();
    if (in.PointerDown()) {
        lastDragCell_ = CellAt(in.PointerPosition());
        dragging_ = lastDragCell_.has_value();
        if (dragging_) edit.BeginStroke();
    } else if (dragging_ && in.PointerHeld()) {
        auto cell = CellAt(in.PointerPosition());
        if (cell && cell != lastDragCell_) {
            if (lastDragCell_ && edit.Cell(lastDragCell_->x, lastDragCell_->y) != code)
                edit.Paint(lastDragCell_->x, lastDragCell_->y, code);
            edit.Paint(cell->x, cell->y, code);
            lastDragCell_ = cell;
            cursor = *cell;
            Refresh();
        }
    }
    if (in.PointerUp() || (!in.PointerHeld() && dragging_)) {
        dragging_ = false;
        // The release's click on the pressed cell joins the same step.
        edit.EndStroke();
    }
}

void EditorUI::TypedKey(char c) {
    switch (c) {
        case 'Z': case 'z': Button_Undo(); return;
        case 'Y': case 'y': Button_Redo(); return;
        case 'G': Button_Gravity(); return;
        case 'J': if (tool != Tool::Link) SelectTool(Tool::Link); TapCell(cursor.x, cursor.y); return;
        case 'B': if (tool != Tool::Bar) SelectTool(Tool::Bar); TapCell(cursor.x, cursor.y); return;
        case 'O': SelectTool(Tool::Door); TapCell(cursor.x, cursor.y); return;
        case '[': Button_Resize(3, false); return;
        case ']': Button_Resize(3, true); return;
        case '-': Button_Resize(0, false); return;
        case '=': case '+': Button_Resize(0, true); return;
        case 'V': Button_Check(); return;
        case 'P': Button_Test(); return;
        case 'W': Button_Save(); return;
        case 'U': Button_Share(); return;
        default: break;
    }
    const auto& codes = LevelEdit::PaletteCodes();
    if (codes.find(char16_t(c)) != std::u16string::npos) {
        code = char16_t(c);
        tool = Tool::Paint;
        TapCell(cursor.x, cursor.y);
        SetStatus("Pen: " + CodeName(code));
    }
}

void EditorUI::HandleKeys() {
    auto* w = engine::World::Current();
    if (!w) return;
    auto& in = w->GetInput();
    using engine::Key;
    Vec2Int step{0, 0};
    if (in.GetKeyDown(Key::Left)) step.x = -1;
    if (in.GetKeyDown(Key::Right)) step.x = 1;
    if (in.GetKeyDown(Key::Up)) step.y = -1;
    if (in.GetKeyDown(Key::Down)) step.y = 1;
    if (step.x || step.y) {
        cursor = {std::clamp(cursor.x + step.x, 0, edit.Width() - 1), std::clamp(cursor.y + step.y, 0, edit.Height() - 1)};
        Refresh();
    }
    if (in.GetKeyDown(Key::Space)) TapCell(cursor.x, cursor.y);
    for (char c : in.Typed()) TypedKey(c);
}

void EditorUI::Update(float) {
    if (!IsShown()) return;
    if (dirty_) Rebuild();
    if (PanelManager::Instance && PanelManager::Instance->TopPanel() == this) {
        HandleKeys();
        HandleDrag();
    }
}

void EditorUI::Button_Back() {
    Click();
    StopCheckRoutine();
    if (check_) check_->Stop();
    resultHeld_ = false;
    Deactive();
    if (auto* m = MyLevelsUI::Instance) m->Open();
    else FlowScreens::Get().ShowHome();
}

void EditorUI::Button_Undo() {
    if (edit.Undo()) SetStatus("Undone.");
    pending_.reset();
    Refresh();
}

void EditorUI::Button_Redo() {
    if (edit.Redo()) SetStatus("Redone.");
    pending_.reset();
    Refresh();
}

void EditorUI::Button_Gravity() {
    Click();
    edit.SetGravityReversed(!edit.Map().IsGravityReversed);
    SetStatus(edit.Map().IsGravityReversed ? "Gravity pulls up." : "Gravity pulls down.");
    Refresh();
}

void EditorUI::Button_Resize(int side, bool grow) {
    Click();
    if (!edit.Resize(side, grow))
        SetStatus(engine::FillIn("Levels here are {0} to {1} cells a side.",
                                 {std::to_string(LevelEdit::kMinSide), std::to_string(LevelEdit::kMaxSide)}));
    else
        SetStatus(engine::FillIn("{0} x {1} cells", {std::to_string(edit.Width()), std::to_string(edit.Height())}));
    cursor = {std::min(cursor.x, edit.Width() - 1), std::min(cursor.y, edit.Height() - 1)};
    Refresh();
}

void EditorUI::Button_Check() {
    Click();
    LevelFile level;
    std::string error;
    if (!edit.Validate(level, error)) {
        SetStatus(engine::FillIn("Not a level yet: {0}", {error}));
        return;
    }
    if (!LevelCheckJob::Available()) {
        SetStatus("Checking needs the desktop game.");
        return;
    }
    if (!check_) check_ = std::make_shared<LevelCheckJob>();
    check_->maxHeldBytes = checkMaxHeldBytes ? checkMaxHeldBytes : LevelCheckJob::kMaxHeldBytes;
    StopCheckRoutine();
    level.hintData = {};
    if (!check_->Start(level, error)) {
        SetStatus(engine::FillIn("The check could not start: {0}", {error}));
        return;
    }
    checkRevision_ = edit.Revision();
    checkStartedAt_ = Now();
    resultHeld_ = false;
    if (checkBox_) checkBox_->SetActive(true);
    if (checkFill_) checkFill_->fillAmount = 0;
    if (checkText_) checkText_->text = "Checking...";
    SetStatus("Checking...");
    if (auto* runner = engine::RoutineRunner::Current()) checkRoutine_ = runner->Start(check_.get(), CheckIE(check_));
}

void EditorUI::StopCheckRoutine() {
    if (!checkRoutine_) return;
    if (auto* runner = engine::RoutineRunner::Current()) runner->Stop(checkRoutine_);
    checkRoutine_ = {};
}

engine::Routine EditorUI::CheckIE(std::shared_ptr<LevelCheckJob> check) {
    while (check->Step(kCheckSlice)) {
        if (checkFill_) checkFill_->fillAmount = float(std::min(1.0, check->Fraction()));
        if (checkText_)
            checkText_->text = check->Measuring()
                                   ? engine::FillIn("Solvable in {0}; measuring...", {Moves(check->moves.size())})
                                   : engine::FillIn("Checking: {0}, {1} deep", {Positions(check->states), Moves(check->depth)});
        co_await engine::WaitNextFrame{};
    }
    // A check done within a blink still shows its bar for a moment; one done
    // during a test play is told when the editor is back.
    resultHeld_ = true;
    while (Now() - checkStartedAt_ < kCheckShownAtLeast || !IsShown()) co_await engine::WaitNextFrame{};
    resultHeld_ = false;
    checkRoutine_ = {};
    FinishCheck();
}

void EditorUI::Button_Stop() {
    Click();
    const bool measuring = check_ && check_->Measuring();
    StopCheckRoutine();
    if (check_ && check_->Running()) check_->Stop();
    // Stopped while only the measures were left, or when the result was in:
    // the solution found stands.
    if (measuring || resultHeld_) {
        resultHeld_ = false;
        FinishCheck();
        return;
    }
    if (checkBox_) checkBox_->SetActive(false);
    SetStatus("Check stopped.");
}

void EditorUI::FinishCheck() {
    if (checkBox_) checkBox_->SetActive(false);
    if (checkRevision_ != edit.Revision()) {
        SetStatus("The level changed during the check: check it again.");
    } else if (check_->solvable == true) {
        edit.SetHint(check_->hint);
        const std::vector<std::string> args{Moves(check_->moves.size()), Positions(check_->states), check_->measures};
        SetStatus(engine::FillIn(check_->measures.empty() ? "Solvable in {0} ({1}). The solution is its hint."
                                                          : "Solvable in {0} ({1}): {2}",
                                 args));
    } else if (check_->solvable == false) {
        SetStatus(check_->error.empty() ? "No way to win this level." : engine::FillIn("Not playable: {0}", {check_->error}));
    } else {
        // Stopped by the byte budget: as many positions as it could hold.
        const size_t over = check_->heldBytesReached ? check_->states : LevelCheckJob::kMaxStates;
        SetStatus(engine::FillIn("Too big to check: over {0}.", {Positions(over)}));
    }
    Refresh();
}

void EditorUI::Button_Test() {
    Click();
    LevelFile level;
    std::string error;
    if (!edit.Validate(level, error)) {
        SetStatus(engine::FillIn("Not a level yet: {0}", {error}));
        return;
    }
    auto* gc = GameController::Instance;
    if (!gc) return;
    Deactive();
    gc->PlayGuest(level, [](bool won) {
        FlowScreens::Get().SetHud(false);
        if (auto* gc = GameController::Instance) gc->Clear();
        if (!Instance) return;
        Instance->Active();
        Instance->SetStatus(won ? "Won! Back to editing." : "Lost. Back to editing.");
        Instance->Refresh();
    }, [] {
        FlowScreens::Get().SetHud(false);
        if (!Instance) return;
        Instance->Active();
        Instance->SetStatus("Back to editing.");
        Instance->Refresh();
    });
}

void EditorUI::Button_Save() {
    Click();
    LevelFile level;
    std::string error;
    if (!edit.Validate(level, error)) {
        SetStatus(engine::FillIn("Not saved: {0}", {error}));
        return;
    }
    const bool checking = Checking();
    // A check still running says nothing yet: the level is saved unchecked.
    if (checking || !edit.Checked()) level.hintData = {};
    std::string name = levelName;
    if (!MyLevels::Save(DataFolder(), name, level, error)) {
        SetStatus(engine::FillIn("Not saved: {0}", {error}));
        return;
    }
    levelName = name;
    SetStatus(engine::FillIn(checking           ? "Saved as {0}, unchecked: the check is still running."
                             : edit.Checked() ? "Saved as {0}, checked."
                                              : "Saved as {0}, unchecked.",
                             {name}));
    Refresh();
}

void EditorUI::Button_Share() {
    Click();
    LevelFile level;
    std::string error, text;
    if (!edit.Validate(level, error) || !EncodeLevelCode(level, text, error)) {
        SetStatus(engine::FillIn("Nothing to share yet: {0}", {error}));
        return;
    }
    if (auto* w = engine::World::Current()) w->GetPlatform().SetClipboardText(text);
    engine::Log("LEVEL CODE " + text);
    SetStatus("Level code copied.");
    if (auto* m = MessageUI::Instance) m->Setup("LEVEL CODE", engine::FillIn("{0}<br><br>Copied: paste it anywhere.", {CodeLines(text)}));
}
