#pragma once
// The general message box: a title, a text, OK and close, and an optional
// action that runs once when it is dismissed.
#include <functional>
#include <string>

#include "ui/Panel.h"

class MessageUI : public engine::ComponentT<MessageUI, Panel> {
public:
    static MessageUI* Instance;
    ~MessageUI() override;
    void PostInit() override;

    engine::Node* Setup(const std::string& message);
    engine::Node* Setup(const std::string& message, std::function<void()> callBackAction);
    engine::Node* Setup(const std::string& title, const std::string& message);
    engine::Node* Setup(const std::string& title, const std::string& message, std::function<void()> callBackAction);
    engine::Node* SetupComingSoon();
    // A question with a yes and a no; yes runs the action (the quit prompt).
    engine::Node* SetupQuestion(const std::string& title, const std::string& message, const std::string& yes,
                                std::function<void()> onYes);
    // Two ways on, each with its own action (the close button takes the second).
    engine::Node* SetupChoice(const std::string& title, const std::string& message, const std::string& yes,
                              std::function<void()> onYes, const std::string& no, std::function<void()> onNo);
    void Button_Ok();
    void Button_Close();
    void PurchaseFailed() {}
    // Escape dismisses like the close button: the action still runs once.
    void OnBack() override { Button_Close(); }
    bool HasPendingAction() const { return bool(callBack); }

    engine::Label* titleText = nullptr;
    engine::Label* messageText = nullptr;
    engine::Label* okText = nullptr;
    engine::Node* noButton = nullptr;  // shown only for questions
    engine::Label* noText = nullptr;
    std::function<void()> callBack;

    static void Build(engine::Node& manager);

private:
    void LayoutButtons(bool question);
    engine::Node* okButton_ = nullptr;
    std::function<void()> onYes_, onNo_;
};
