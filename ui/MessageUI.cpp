/*
 * Drives one shared message box. The Setup variants all end in the four-argument Setup, which
 * fills the labels, stores the actions and switches the panel on; the button handlers later take
 * the stored actions out and run them as the box closes. callBack runs on either way out, onYes_
 * only on OK, and onNo_ only on NO, the X or Escape. Other code reaches the box through Instance
 * or through the two FlowScreens hooks, both set in PostInit.
 */
#include "ui/MessageUI.h"

#include "audio/SoundManager.h"
#include "flow/FlowScreens.h"
#include "ui/UiArt.h"
#include "ui/Widgets.h"

MessageUI* MessageUI::Instance = nullptr;

namespace {
void Click() { if (auto* s = SoundManager::Instance) s->PlaySFX(SFX::clickSFX); }
}  // namespace

// The hooks are cleared only by the box that is still Instance; if a newer box has taken over,
// they belong to it and must stay.
MessageUI::~MessageUI() {
    if (Instance != this) return;
    Instance = nullptr;
    auto& screens = FlowScreens::Get();
    screens.showMessage = nullptr;
    screens.isMessageShown = nullptr;
}

void MessageUI::Build(engine::Node& manager) {
    auto& panel = ui::AddPanel<MessageUI>(manager, "MessageUI", true);
    engine::Node& root = panel.node();
    // The dim goes on the panel itself so it does not pop with the body.
    ui::AddDim(root).node().SetSiblingIndex(0);
    engine::Node& body = *panel.body;
    body.GetComponent<engine::RectTransform>()->size = {900, 1000};
    ui::AddImage(body, "Frame", ui::art::kPanel, {0, 0}, {900, 800}).raycastTarget = true;
    ui::AddImage(body, "Ribbon", ui::art::kTitleRibbon, {0, 390}, {700, 150});
    panel.titleText = &ui::AddLabel(body, "Title", "MESSAGE", {0, 402}, {560, 90}, 64);
    panel.messageText = &ui::AddLabel(body, "Message", "", {0, 90}, {760, 380}, 54, false, ui::kInk);
    // The button actions go through Instance instead of a captured panel, so a press does nothing
    // before PostInit or once the box is gone.
    auto ok = ui::AddButton(body, "Button_Ok", ui::art::kButtonGreen, {0, -250}, {500, 150}, "OK", 64,
                            [] { if (Instance) Instance->Button_Ok(); });
    panel.okButton_ = ok.node;
    panel.okText = ok.caption;
    auto no = ui::AddButton(body, "Button_No", ui::art::kButtonGrey, {200, -250}, {340, 150}, "NO", 60,
                            [] { if (Instance) Instance->Button_Close(); });
    panel.noButton = no.node;
    panel.noText = no.caption;
    ui::AddButton(body, "Button_Close", ui::art::kSquareRed, {390, 340}, {130, 130}, "X", 64,
                  [] { if (Instance) Instance->Button_Close(); });
}

void MessageUI::PostInit() {
    Instance = this;
    auto& screens = FlowScreens::Get();
    screens.showMessage = [](const std::string& title, const std::string& text) {
        if (Instance) Instance->Setup(title, text);
    };
    screens.isMessageShown = [] { return Instance && Instance->IsShown(); };
    LayoutButtons(false);
}

// A lone OK is 500 wide in the centre. In a question both buttons are 340 wide at -200 and 200, so
// OK spans -370 to -30 and NO 30 to 370, a gap of 60. "Content" and "Face" carry their own width
// and must follow the node's.
void MessageUI::LayoutButtons(bool question) {
    if (noButton) noButton->SetActive(question);
    if (okButton_) {
        okButton_->transform.localPosition.x = question ? -200 : 0;
        okButton_->GetComponent<engine::RectTransform>()->size.x = question ? 340 : 500;
        if (auto* c = okButton_->Find("Content")) {
            c->GetComponent<engine::RectTransform>()->size.x = question ? 340 : 500;
            if (auto* f = c->Find("Face")) f->GetComponent<engine::RectTransform>()->size.x = question ? 340 : 500;
        }
    }
}

engine::Node* MessageUI::Setup(const std::string& message) { return Setup("MESSAGE", message, nullptr); }
engine::Node* MessageUI::Setup(const std::string& message, std::function<void()> callBackAction) {
    return Setup("MESSAGE", message, std::move(callBackAction));
}
engine::Node* MessageUI::Setup(const std::string& title, const std::string& message) {
    return Setup(title, message, nullptr);
}
// Calling this while the box is open replaces the pending actions without running them.
engine::Node* MessageUI::Setup(const std::string& title, const std::string& message,
                               std::function<void()> callBackAction) {
    if (titleText) titleText->text = title;
    if (messageText) messageText->text = message;
    if (okText) okText->text = "OK";
    if (noText) noText->text = "NO";
    callBack = std::move(callBackAction);
    onYes_ = nullptr;
    onNo_ = nullptr;
    LayoutButtons(false);
    Active();
    return &node();
}
engine::Node* MessageUI::SetupComingSoon() { return Setup("MESSAGE", "Coming soon.", nullptr); }

engine::Node* MessageUI::SetupQuestion(const std::string& title, const std::string& message, const std::string& yes,
                                       std::function<void()> onYes) {
    // Setup has to come first: it clears onYes_ and returns to the single-button layout, which
    // would undo the lines below.
    Setup(title, message, nullptr);
    if (okText) okText->text = yes;
    onYes_ = std::move(onYes);
    LayoutButtons(true);
    return &node();
}

engine::Node* MessageUI::SetupChoice(const std::string& title, const std::string& message, const std::string& yes,
                                     std::function<void()> onYes, const std::string& no, std::function<void()> onNo) {
    SetupQuestion(title, message, yes, std::move(onYes));
    // Set after SetupQuestion, because the Setup inside it writes "NO" and clears onNo_.
    if (noText) noText->text = no;
    onNo_ = std::move(onNo);
    return &node();
}

void MessageUI::Button_Ok() {
    Click();
    Close();
    // The actions are moved into locals and the members emptied before anything runs, so an action
    // may call Setup again: its new actions are not wiped, and Active() cancels the closing begun
    // above.
    auto yes = std::move(onYes_);
    onYes_ = nullptr;
    onNo_ = nullptr;
    auto action = std::move(callBack);
    callBack = nullptr;
    if (action) action();
    if (yes) yes();
}

void MessageUI::Button_Close() {
    onYes_ = nullptr;
    auto no = std::move(onNo_);
    onNo_ = nullptr;
    auto action = std::move(callBack);
    callBack = nullptr;
    if (action) action();
    Click();
    Close();
    // Runs after Close(), so a message opened by this action stays on screen.
    if (no) no();
}
