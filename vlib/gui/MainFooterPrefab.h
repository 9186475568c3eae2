#pragma once

#include "vlib/gui/MainCogMenuPrefab.h"
#include "vlib/gui/OnOffPathButton.h"
#include "vlib/gui/PathButton.h"
#include "vlib/gui/TextOnlyButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlib
{

class VersionChecker;

/**
    The bar along the bottom of a plug-in window: the maker's logo, the maker's and the
    product's names, the version or the notice of a newer one, the settings button and the
    bypass switch. The logo and the version open the maker's home page.

    The first footer of the process creates the update checker and starts its request when
    one is due; every footer follows the checker's news. Use it on the message thread.
*/
class MainFooterPrefab : public juce::Component,
                         public juce::ChangeListener
{
public:
    explicit MainFooterPrefab (juce::StringRef productName);
    ~MainFooterPrefab() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows the built-in version, or the newer one the checker knows of. */
    void updateVersionLabel();

    /** Opens an address in the system's browser; the logo and the version call it with the
        home page. Replaceable, so a test can see the click without starting a browser.
    */
    std::function<void (const juce::URL&)> openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    const juce::String makerPrefix;
    const juce::String productName;

public:
    PathButton logoButton { juce::String() };
    TextOnlyButton nameButton;
    TextOnlyButton versionButton;
    MainCogMenuPrefab cogMenu;

    /** The owner attaches it to its bypass parameter. */
    OnOffPathButton bypassButton;

    /** Pixels kept free at the right end. */
    int rightMargin = 0;

private:
    void openHomePage();

    VersionChecker* versionChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainFooterPrefab)
};

} // namespace vlib
