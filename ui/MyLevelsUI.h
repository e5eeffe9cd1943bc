#pragma once
// "My levels": the levels made in the editor, each with play, edit, share as
// a code and delete (after a question); a new level; and a level code from
// the clipboard, played as a guest level.
#include <string>
#include <vector>

#include "flow/MyLevels.h"
#include "ui/Panel.h"

class MyLevelsUI : public engine::ComponentT<MyLevelsUI, Panel> {
public:
    static MyLevelsUI* Instance;
    static constexpr int kRowsPerPage = 6;
    ~MyLevelsUI() override;
    void PostInit() override { Instance = this; }
    void Update(float) override;
    void OnBack() override { Button_Back(); }
    static void Build(engine::Node& manager);

    void Open();
    // Reads the list again (after a change).
    void Reload();
    void Button_Back();
    void Button_New();
    void Button_OpenCode();
    void Button_Next();
    void Button_Previous();
    void Play(int row);
    void Edit(int row);
    void Share(int row);
    void Delete(int row);

    // Plays a level code as a guest level; a bad code gets its one message.
    static bool OpenLevelCode(const std::string& text);

    std::vector<MyLevelEntry> entries;
    int page = 0;

private:
    void Rebuild();
    const MyLevelEntry* Entry(int row) const;
    engine::Node* list_ = nullptr;
    engine::Label* emptyText_ = nullptr;
    engine::Label* pageText_ = nullptr;
    bool dirty_ = true;
};
