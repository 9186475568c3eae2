#pragma once

#include "vlib/gui/PathButton.h"

namespace vlib
{

/**
    The footer's settings button: a gear that opens a menu with the About box and a
    "Scaling" submenu, which sets the desktop scale of every window of the process.
*/
class MainCogMenuPrefab : public PathButton
{
public:
    MainCogMenuPrefab();
    ~MainCogMenuPrefab() override;

    /** A fresh menu, so its ticks show the scale in force at the moment it opens. */
    juce::PopupMenu makeMenu();

    /** The steps of the scaling submenu, in percent. */
    static constexpr int scalingSteps[] = { 50, 75, 100, 125, 150, 175, 200 };

    /** The About box's message, one line break after every line. */
    static juce::String makeAboutMessage();

private:
    void showAboutBox();

    // The About box shown last, while it is open. Owned by the modal manager, which deletes
    // it when its button closes it; replacing or destroying this menu deletes it earlier.
    juce::Component::SafePointer<juce::AlertWindow> aboutBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainCogMenuPrefab)
};

} // namespace vlib
