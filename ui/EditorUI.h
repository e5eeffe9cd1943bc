#pragma once
// The level editor: the grid drawn with the game's pictures, a palette of
// every cell code, tools for what the grid alone cannot say (a button's door,
// teleport pairs, slide bars, a door's start), undo and redo, a check by the
// solver a slice per frame, test play, saving into "My levels" and sharing
// as a level code.
//
// Keys: arrows move the cursor, Space or Enter paints the chosen code there,
// a code's own character (1 wall, 9 head, 3 body, X portal, 0 empty...)
// paints it, Tab picks the next code. Z undo, Y redo, G gravity, J joins
// (button to door, teleport to teleport: J on one, J on the other), B lays a
// slide bar the same way, O opens or shuts a door, [ ] narrow and widen,
// - = shorten and heighten, V checks, P plays, W saves, K shares, Escape back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LevelEdit.h"
#include "ui/Panel.h"

class LevelCheckJob;

class EditorUI : public engine::ComponentT<EditorUI, Panel> {
public:
    static EditorUI* Instance;
    EditorUI();
    ~EditorUI() override;
    void PostInit() override;
    void Update(float dt) override;
    void OnBack() override { Button_Back(); }
    static void Build(engine::Node& manager);

    // Opens the editor on a level (`name` from My levels, or empty for a new one).
    void Open(const LevelFile& level, const std::string& name);
    void OpenNew();

    enum class Tool { Paint, Link, Bar, Door };
    void SelectCode(char16_t code);
    void SelectTool(Tool tool);
    void TapCell(int x, int y);

    void Button_Back();
    void Button_Undo();
    void Button_Redo();
    void Button_Gravity();
    void Button_Resize(int side, bool grow);
    void Button_Check();
    void Button_Stop();
    void Button_Test();
    void Button_Save();
    void Button_Share();

    LevelEdit edit;
    std::string levelName;
    char16_t code = u'1';
    Tool tool = Tool::Paint;
    engine::Vec2Int cursor{1, 1};
    std::string status;
    // What the check's solver may hold at once; 0: the check's own budget.
    size_t checkMaxHeldBytes = 0;

    bool Checking() const;

private:
    void Refresh();
    void Rebuild();
    bool dirty_ = true;
    void SetStatus(const std::string& text);
    void HandleKeys();
    void HandleDrag();
    // Runs the check a slice a frame, shows its progress, then its result.
    engine::Routine CheckIE(std::shared_ptr<LevelCheckJob> check);
    void StopCheckRoutine();
    void FinishCheck();
    void TypedKey(char c);
    std::optional<engine::Vec2Int> CellAt(engine::Vec2 screen) const;

    engine::Node* grid_ = nullptr;
    engine::Node* palette_ = nullptr;
    engine::Label* statusText_ = nullptr;
    engine::Label* titleText_ = nullptr;
    engine::Node* checkBox_ = nullptr;
    engine::Image* checkFill_ = nullptr;
    engine::Label* checkText_ = nullptr;
    std::vector<engine::Node*> toolButtons_;
    std::optional<engine::Vec2Int> pending_;  // first cell of a join or a bar
    float cellSize_ = 80;
    engine::Vec2 gridOrigin_{};  // reference px of cell (0, 0)'s centre
    bool dragging_ = false;
    std::optional<engine::Vec2Int> lastDragCell_;
    std::shared_ptr<LevelCheckJob> check_;  // shared: components are copyable
    // Owned by the check, not the panel: it goes on while a test play hides the editor.
    engine::RoutineHandle checkRoutine_;
    // Search time per frame: the frame stays short.
    static constexpr double kCheckSlice = 0.004;
    int checkRevision_ = -1;
    // A check done within a blink still shows its bar for a moment (a bar that
    // flashes reads as a fault); its result waits here until then.
    static constexpr double kCheckShownAtLeast = 0.6;
    double checkStartedAt_ = 0;
    bool resultHeld_ = false;
};
