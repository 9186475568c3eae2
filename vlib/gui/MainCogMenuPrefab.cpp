/*
 * Opens a popup menu from the gear button and keeps track of the one About box it may have on
 * screen. A click runs makeMenu and shows the result asynchronously, so the lambda of the chosen
 * item runs later, after onClick has returned. showAboutBox and the destructor share aboutBox, a
 * pointer that turns null by itself once the box has been deleted.
 */
#include "vlib/gui/MainCogMenuPrefab.h"

#include "resources/paths/FooterPaths.h"
#include "vlib/services/VersionChecker.h"

#include "BuildSettings.h"

namespace vlib
{

MainCogMenuPrefab::MainCogMenuPrefab()
    : PathButton (juce::String())
{
    setPath (paths::cog);

    for (auto id : { MyColourIds::Button::outlineColourId, MyColourIds::Button::outlineOnColourId,
                     MyColourIds::Button::outlineDownColourId, MyColourIds::Button::outlineOverColourId })
        setColour (id, juce::Colours::transparentBlack);

    strokeType = juce::PathStrokeType (1.25f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);

    onClick = [this] { makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)); };

    setTitle ("Main settings");
}

MainCogMenuPrefab::~MainCogMenuPrefab()
{
    // With no box open this deletes null, which does nothing.
    delete aboutBox.getComponent();
}

juce::PopupMenu MainCogMenuPrefab::makeMenu()
{
    juce::PopupMenu menu;

    // A menu still open when the button goes must not call into it.
    menu.addItem ("About", [safeThis = juce::Component::SafePointer<MainCogMenuPrefab> (this)] {
        if (safeThis != nullptr)
            safeThis->showAboutBox();
    });

    const auto current = juce::Desktop::getInstance().getGlobalScaleFactor();
    juce::PopupMenu scaling;

    for (auto step : scalingSteps)
    {
        const auto scale = (float) step * 0.01f;
        // The tick needs exact float equality. Step 125 gives 1.25, the very value its item sets,
        // so it matches later; a scale of 1.1 set elsewhere ticks nothing.
        scaling.addItem (juce::String (step) + "%", true, scale == current,
                         [scale] { juce::Desktop::getInstance().setGlobalScaleFactor (scale); });
    }

    menu.addSubMenu ("Scaling", scaling, true);
    return menu;
}

juce::String MainCogMenuPrefab::makeAboutMessage()
{
    // The sign is given as UTF-8 bytes through CharPointer_UTF8 because juce::String takes a plain
    // char literal to be ASCII.
    const juce::String copyrightSign (juce::CharPointer_UTF8 ("\xc2\xa9"));

    return juce::String (JucePlugin_Manufacturer) + " - " + JucePlugin_Name + "\n"
         + "Version " + VersionChecker::getBuiltInVersion() + " x86-64 (AVX2)\n"
         + "\n"
         + "Copyright " + copyrightSign + " " + buildSettings::buildYear + " " + JucePlugin_Manufacturer
         + ". All rights reserved.\n"
         + buildSettings::homePage + "\n"
         + "\n"
         + "VST is a trademark of Steinberg Media Technologies GmbH.\n"
         + "Audio Unit is a trademark of Apple Inc.\n"
         + "AAX is a trademark of Avid Technology, Inc.\n";
}

void MainCogMenuPrefab::showAboutBox()
{
    // At most one box per button: a new one takes the place of the last.
    delete aboutBox.getComponent();

    auto* window = getTopLevelComponent();
    std::unique_ptr<juce::AlertWindow> box (getLookAndFeel().createAlertWindow (
        juce::String ("About ") + JucePlugin_Name, makeAboutMessage(), "Close", {}, {},
        juce::MessageBoxIconType::NoIcon, 1, window));

    if (box == nullptr)
        return;

    aboutBox = box.get();
    // The last argument hands deletion to the modal manager, so release() must give up ownership
    // here or the box would be deleted twice.
    box.release()->enterModalState (true, nullptr, true);
}

} // namespace vlib
