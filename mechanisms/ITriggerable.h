#pragma once
// Something worked by a floor button.
class ITriggerable {
public:
    virtual ~ITriggerable() = default;
    virtual void OnTrigger_Triggered() = 0;  // the button is pressed
    virtual void OnTrigger_Cooled() = 0;     // the button is up
};
