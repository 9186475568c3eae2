/*
 * Lays out the footer and keeps its version label in step with the shared update checker. The
 * constructor registers as a listener and fills the label once; after that each change message
 * leads through changeListenerCallback to updateVersionLabel. That method sets the text first and
 * then calls resized, which measures it to share out the width. Clicks on the logo and on the
 * version both end in openHomePage.
 */
#include "vlib/gui/MainFooterPrefab.h"

#include "resources/paths/FooterPaths.h"
#include "vlib/gui/MyColourIds.h"
#include "vlib/gui/Palette.h"
#include "vlib/services/VersionChecker.h"

#include "BuildSettings.h"

#include <cmath>

namespace vlib
{

namespace
{
const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

// The width a text button needs for a text at the footer's height.
int textWidth (juce::TextButton& button, const juce::String& text, int height)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, height);
    // Rounding up avoids cutting the last glyph, and a quarter of the height is added as padding:
    // at height 20 a text 53.2 wide gets 54 + 5 = 59 pixels.
    return (int) std::ceil (font.getStringWidthFloat (text)) + height / 4;
}
} // namespace

MainFooterPrefab::MainFooterPrefab (juce::StringRef name)
    : makerPrefix (juce::String ("Varnel").toUpperCase() + " " + emDash + " "),
      productName (juce::String (name).toUpperCase()),
      versionChecker (VersionChecker::getInstance())
{
    jassert (versionChecker != nullptr);

    // The names are a caption: clicks on them fall through to the footer.
    nameButton.setInterceptsMouseClicks (false, false);
    nameButton.setColour (juce::TextButton::textColourOffId, Palette::defaultText);

    versionButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    logoButton.setPath (paths::makerLogo);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    for (auto id : { MyColourIds::Button::outlineColourId, MyColourIds::Button::outlineDownColourId,
                     MyColourIds::Button::outlineOverColourId })
        logoButton.setColour (id, juce::Colours::transparentBlack);
    logoButton.strokeType = juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    versionButton.onClick = [this] { openHomePage(); };
    logoButton.onClick = [this] { openHomePage(); };

    addAndMakeVisible (nameButton);
    addAndMakeVisible (versionButton);
    addAndMakeVisible (logoButton);
    addAndMakeVisible (cogMenu);
    addAndMakeVisible (bypassButton);

    nameButton.setAccessible (false);
    logoButton.setAccessible (false);

    bypassButton.setToggleable (true);

    versionChecker->addChangeListener (this);

    // Only the first footer after a check fell due starts the request.
    if (versionChecker->shouldCheck.exchange (false))
        versionChecker->delayedStarter.startTimer (500);

    // A change broadcaster reports only later changes, so a status already known has to be read
    // here.
    updateVersionLabel();
}

MainFooterPrefab::~MainFooterPrefab()
{
    // The broadcaster holds a plain pointer to this listener, so a message sent after destruction
    // would reach a dead object.
    versionChecker->removeChangeListener (this);
}

void MainFooterPrefab::paint (juce::Graphics& g)
{
    g.fillAll (Palette::windowBackground.contrasting (0.03f));
}

void MainFooterPrefab::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == versionChecker)
        updateVersionLabel();
}

void MainFooterPrefab::updateVersionLabel()
{
    const auto builtIn = VersionChecker::getBuiltInVersion();
    const auto status = versionChecker->getStatus();

    if (status.updateAvailable)
    {
        versionButton.setButtonText (builtIn + " " + emDash + "> " + status.latestVersion);
        versionButton.setColour (juce::TextButton::textColourOffId, Palette::rose);
        versionButton.setTitle ("Version " + builtIn + " : update available " + status.latestVersion);
    }
    else
    {
        versionButton.setButtonText (builtIn);
        versionButton.setColour (juce::TextButton::textColourOffId, Palette::defaultText);
        versionButton.setTitle ("Version " + builtIn);
    }

    // The version's width decides how much room the names get.
    resized();
    repaint();
}

void MainFooterPrefab::resized()
{
    // x is the left edge of the free strip and r its width. Room goes to the logo, the margin, the
    // bypass and settings buttons, the version and last the names, so the names suffer first in a
    // narrow footer. With width 600, height 24 and no margin, the strip after the logo starts at
    // 28 and is 572 wide; bypass lands at 576 and settings at 552.
    const auto h = getHeight();
    auto x = 0;
    auto r = getWidth();

    const auto leftGap = juce::jmin (2, r);
    x += leftGap;
    r -= leftGap;

    const auto logoX = x;
    const auto logoWidth = juce::jmin (h - 5, r);
    x += logoWidth;
    r -= logoWidth;

    const auto logoGap = juce::jmin (7, r);
    x += logoGap;
    r -= logoGap;

    r -= juce::jmin (rightMargin, r);

    // Visibility is read only during layout, so hiding the button later frees its slot at the next
    // resized().
    if (bypassButton.isVisible())
    {
        const auto b = juce::jmin (h, r);
        bypassButton.setBounds (x + r - b, 0, b, h);
        r -= b;
    }

    const auto c = juce::jmin (h, r);
    cogMenu.setBounds (x + r - c, 0, c, h);
    r -= c;

    // One pixel between the version and the settings button.
    r = juce::jmax (0, r - 1);

    const auto versionWidth = juce::jmin (textWidth (versionButton, versionButton.getButtonText(), h), r);
    versionButton.setBounds (x + r - versionWidth, 0, versionWidth, h);

    const auto available = r - versionWidth;
    const auto fullName = makerPrefix + productName;
    // The maker's prefix is dropped whole when the full name does not fit. Both choices are const
    // strings that outlive the reference, so no temporary is bound.
    const auto& name = textWidth (nameButton, fullName, h) <= available ? fullName : productName;

    nameButton.setButtonText (name);
    nameButton.setBounds (x, 0, juce::jmin (available, textWidth (nameButton, name, h)), h);

    // The logo's box overhangs its slot; the path button's margin brings the drawing back in.
    logoButton.setBounds (logoX - 1, -6, juce::jmax (0, logoWidth + 12), juce::jmax (0, h + 12));
}

void MainFooterPrefab::openHomePage()
{
    const juce::URL homePage (buildSettings::homePage);

    // openUrl can be replaced by an empty function, and calling that would throw.
    if (homePage.isWellFormed() && openUrl != nullptr)
        openUrl (homePage);
}

} // namespace vlib
