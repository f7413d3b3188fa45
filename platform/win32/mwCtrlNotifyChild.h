// The notification mix-in of a control: a control that derives from it can tell one
// target object that its value changed, passing the argument the target asked for.
// UI thread only; the target is a plain pointer and must outlive the control.
#pragma once

class mwCtrlNotifyTarget {
public:
    virtual void OnChildNotify(void* argument) = 0;

protected:
    ~mwCtrlNotifyTarget() = default;
};

class mwCtrlNotifyChild {
public:
    void SetNotifyTarget(mwCtrlNotifyTarget* target, void* argument)
    {
        notifyTarget = target;
        notifyArgument = argument;
    }

protected:
    void NotifyTarget() const
    {
        if (notifyTarget)
            notifyTarget->OnChildNotify(notifyArgument);
    }

private:
    mwCtrlNotifyTarget* notifyTarget = nullptr;
    void* notifyArgument = nullptr;
};
