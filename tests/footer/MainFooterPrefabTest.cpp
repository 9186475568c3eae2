/*
 * Builds real footers at known sizes and checks where their parts land, which names and version
 * text they show, what a click opens and which pixels get painted. Layout depends on the width, on
 * whether the bypass switch is visible and on how wide the version text is, so tests vary one of
 * these and read the bounds back. Version news reaches a footer through one shared checker: a test
 * announces a version, stores one in the settings before building the footer, or lets a local
 * server answer. The checker must therefore be installed before the footers that are to use it.
 */
#include "tests/footer/FooterTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/helpers/LocalHttpServer.h"
#include "tests/helpers/MessageLoop.h"
#include "tests/helpers/VersionTexts.h"
#include "vlib/gui/MainFooterPrefab.h"
#include "vlib/gui/Palette.h"

#include "BuildSettings.h"

using namespace footer_testing;
using namespace gui_testing;

namespace
{

// The bytes e2 80 94 are one em dash in UTF-8, and CharPointer_UTF8 makes juce::String decode them
// as such. A hex escape swallows any hex digits that follow it, so the character after \x94 must
// not be one; here it is a space, in the notices a '>'.
const juce::String fullNames (juce::CharPointer_UTF8 ("VARNEL \xe2\x80\x94 CALMOR PRIMO"));
const juce::String productOnly ("CALMOR PRIMO");
const juce::String updateNotice (juce::CharPointer_UTF8 ("3.0.6 \xe2\x80\x94> 3.1.0"));

// Gives the notice for a version known only at run time; for "3.1.0" the result equals
// updateNotice.
juce::String noticeOf (const juce::String& version)
{
    return juce::String (juce::CharPointer_UTF8 ("3.0.6 \xe2\x80\x94> ")) + version;
}
// Compared with a tolerance of 0 in the painting test, so it has to match the painted strip
// exactly.
const juce::Colour footerBackground (0xff191919);

using MainFooterPrefabTest = FooterTest;

struct MouseDownSpy : public juce::MouseListener
{
    void mouseDown (const juce::MouseEvent&) override { ++count; }
    int count = 0;
};

// The narrowest footer, found by narrowing one pixel at a time, that still shows both names.
int narrowestWidthWithFullNames (vlib::MainFooterPrefab& footer)
{
    // Expects both names to fit at 584; if they did not, the result would be 585. The footer keeps
    // the width that failed, one less than the result: when 300 is the first width to drop a name,
    // 301 is returned and the footer stays 300 wide. Callers that need the narrowest fitting width
    // must set it again.
    for (int width = 584; width > 0; --width)
    {
        footer.setSize (width, 25);
        if (footer.nameButton.getButtonText() != fullNames)
            return width + 1;
    }

    return 0;
}

//==============================================================================
TEST_F (MainFooterPrefabTest, StripOf584By25IsLaidOutFromBothEnds)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);

    // The logo's box is 37 high in a strip of 25, so it sticks out by 6 pixels above and 6 below.
    // Its right edge at 33 also reaches past the names' start at 29.
    EXPECT_EQ (footer.logoButton.getBounds(), juce::Rectangle<int> (1, -6, 32, 37));
    EXPECT_EQ (footer.nameButton.getX(), 29);
    EXPECT_EQ (footer.nameButton.getButtonText(), fullNames);
    // From the right end, two squares of 25 take 584 down to 559 and then 534, and one free pixel
    // leaves 533 for the version's right edge.
    EXPECT_EQ (footer.versionButton.getRight(), 533);
    EXPECT_EQ (footer.cogMenu.getBounds(), juce::Rectangle<int> (534, 0, 25, 25));
    EXPECT_EQ (footer.bypassButton.getBounds(), juce::Rectangle<int> (559, 0, 25, 25));

    EXPECT_LE (footer.nameButton.getRight(), footer.versionButton.getX());
    EXPECT_EQ (footer.nameButton.getHeight(), 25);
    EXPECT_EQ (footer.versionButton.getHeight(), 25);

    // Only the controls a user acts on are offered to accessibility clients.
    EXPECT_FALSE (footer.nameButton.isAccessible());
    EXPECT_FALSE (footer.logoButton.isAccessible());
    EXPECT_TRUE (footer.versionButton.isAccessible());
    EXPECT_TRUE (footer.bypassButton.isToggleable());
    EXPECT_FALSE (footer.bypassButton.getToggleState());
    EXPECT_EQ (footer.cogMenu.getTitle(), "Main settings");

    EXPECT_EQ (footer.logoButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (footer.versionButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (MainFooterPrefabTest, HiddenBypassSwitchGivesItsSquareToTheOthers)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);
    const auto versionWidth = footer.versionButton.getWidth();

    footer.bypassButton.setVisible (false);
    // Hiding a child does not change the footer's own size, so the layout has to be run by hand
    // before the bounds are read.
    footer.resized();

    EXPECT_EQ (footer.cogMenu.getBounds(), juce::Rectangle<int> (559, 0, 25, 25));
    EXPECT_EQ (footer.versionButton.getRight(), 558);
    EXPECT_EQ (footer.versionButton.getWidth(), versionWidth);
    EXPECT_EQ (footer.nameButton.getX(), 29);

    // With the switch hidden, the names should survive 25 pixels further down. No resized() call
    // is needed after showing the switch again, because the helper begins by setting the width
    // back to 584, which lays the footer out.
    const auto narrowest = narrowestWidthWithFullNames (footer);
    footer.bypassButton.setVisible (true);
    EXPECT_EQ (narrowestWidthWithFullNames (footer), narrowest + 25);
}

TEST_F (MainFooterPrefabTest, NarrowingShowsTheProductNameAloneAndWideningRestoresBoth)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    // Zero means that both names are still showing; otherwise it holds the first width at which
    // they gave way.
    auto switchedAt = 0;

    for (int width = 584; width >= 0; --width)
    {
        SCOPED_TRACE (width);
        footer.setSize (width, 25);
        const auto text = footer.nameButton.getButtonText();

        if (switchedAt == 0 && text != fullNames)
            switchedAt = width;

        // Once the switch has happened, the product name alone is required at each smaller width,
        // so a text that flips back while narrowing fails here.
        EXPECT_EQ (text, switchedAt == 0 ? fullNames : productOnly);
        EXPECT_LE (footer.nameButton.getRight(), footer.versionButton.getX());
        EXPECT_LE (footer.versionButton.getRight(), footer.cogMenu.getX());
        // Below 29 pixels the names cannot start at their usual place, so the limit follows the
        // width: at width 10 they must start at 10 or beyond.
        EXPECT_GE (footer.nameButton.getX(), juce::jmin (width, 29));
    }

    // Both names need far more than the product's; the switch lies well inside the range.
    EXPECT_GT (switchedAt, 200);
    EXPECT_LT (switchedAt, 584);

    // The sweep ended at width 0, so these widths, taken in rising order, test widening. The
    // change must happen at the same pixel in both directions.
    for (const auto width : { switchedAt, switchedAt + 1, 584 })
    {
        footer.setSize (width, 25);
        EXPECT_EQ (footer.nameButton.getButtonText(), width == switchedAt ? productOnly : fullNames) << width;
    }
}

TEST_F (MainFooterPrefabTest, VersionLabelShowsTheBuiltInVersionOrTheUpdateNotice)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);

    EXPECT_EQ (footer.versionButton.getButtonText(), "3.0.6");
    EXPECT_EQ (footer.versionButton.findColour (juce::TextButton::textColourOffId), vlib::Palette::defaultText);
    EXPECT_EQ (footer.versionButton.getTitle(), "Version 3.0.6");
    const auto plainWidth = footer.versionButton.getWidth();

    // At this width the names have no pixel to spare, so a wider version text must cost them the
    // longer form. The right edge is read after the resize, since it moves with the width.
    footer.setSize (narrowestWidthWithFullNames (footer), 25);
    const auto right = footer.versionButton.getRight();

    // No setSize follows this call, so the new text and the shorter names below depend on the
    // footer laying itself out when the news arrives.
    announceVersion ("3.1.0");

    EXPECT_EQ (footer.versionButton.getButtonText(), updateNotice);
    EXPECT_EQ (footer.versionButton.findColour (juce::TextButton::textColourOffId), vlib::Palette::rose);
    EXPECT_EQ (footer.versionButton.getTitle(), "Version 3.0.6 : update available 3.1.0");

    // The notice grows leftwards and the names make room for it.
    EXPECT_GT (footer.versionButton.getWidth(), plainWidth + 40);
    EXPECT_EQ (footer.versionButton.getRight(), right);
    EXPECT_EQ (footer.nameButton.getButtonText(), productOnly);
    EXPECT_LE (footer.nameButton.getRight(), footer.versionButton.getX());
}

TEST_F (MainFooterPrefabTest, NewerVersionStoredByAnEarlierRunShowsAtOnce)
{
    struct Case
    {
        juce::String stored;
        juce::String shown;
    };

    // Only a plain version shows; whatever else is stored leaves the layout as it is.
    const Case cases[] = {
        { "3.1.0", updateNotice },
        { "99999.99999.99999.99999", noticeOf ("99999.99999.99999.99999") },
        { juce::String::repeatedString ("7", 200), "3.0.6" },
        { "4" + juce::String::repeatedString (".", 200) + "1", "3.0.6" },
        { "3.0.07", "3.0.6" },
    };

    // Reference bounds from a footer that shows the plain version; the stored texts, long notice
    // included, must leave the names exactly here at width 584.
    juce::Rectangle<int> names;
    {
        vlib::MainFooterPrefab nothingStored ("Calmor Primo");
        nothingStored.setSize (584, 25);
        names = nothingStored.nameButton.getBounds();
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // The previous checker goes before the settings are rewritten, and a new one is installed
        // after that and before the footer is built. Nothing is announced in this test, so a
        // notice can come only from the stored text.
        vlib::VersionChecker::deleteInstance();
        services_testing::writeSettings (settings.getSettingsFile(), { { "LatestCheckedVersion", c.stored } });
        installChecker (services_testing::makeRefusingUrl(), false);

        vlib::MainFooterPrefab footer ("Calmor Primo");
        footer.setSize (584, 25);
        EXPECT_EQ (footer.versionButton.getButtonText(), c.shown);
        EXPECT_EQ (footer.nameButton.getButtonText(), fullNames);
        EXPECT_EQ (footer.nameButton.getBounds(), names);
        EXPECT_LE (footer.nameButton.getRight(), footer.versionButton.getX());
        EXPECT_EQ (footer.versionButton.getRight(), 533);
    }
}

TEST_F (MainFooterPrefabTest, AnswersOfAnyLengthLeaveTheNamesInPlace)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);
    const auto names = footer.nameButton.getBounds();
    ASSERT_EQ (footer.nameButton.getButtonText(), fullNames);

    for (const auto& v : services_testing::makeVersionTextsOfEveryLength())
    {
        SCOPED_TRACE (v.text);

        // A newer version is known; an answer that is not a plain version leaves it.
        announceVersion ("3.0.9");
        announceVersion (v.text);

        // Each round starts from the 3.0.9 notice, which separates three outcomes. A newer plain
        // version replaces the notice, a plain one that is not newer, such as 3.0.5, brings back
        // the bare 3.0.6, and any other text leaves 3.0.9 showing.
        const auto shown = v.plain ? (v.newer ? noticeOf (v.text) : juce::String ("3.0.6")) : noticeOf ("3.0.9");
        EXPECT_EQ (footer.versionButton.getButtonText(), shown);
        EXPECT_EQ (footer.versionButton.getRight(), 533);

        EXPECT_EQ (footer.nameButton.getButtonText(), fullNames);
        EXPECT_EQ (footer.nameButton.getBounds(), names);
        EXPECT_LE (footer.nameButton.getRight(), footer.versionButton.getX());

        // Stops at the first text that fails, so one broken rule does not repeat its messages for
        // all the remaining texts.
        if (HasFailure())
            break;
    }
}

TEST_F (MainFooterPrefabTest, FootersShareOneCheckerAndChangeTogether)
{
    // The address is taken before any footer exists, so the comparison below shows that building
    // two footers neither replaced the checker nor made another.
    auto* const installed = &checker();
    vlib::MainFooterPrefab first ("Calmor Primo"), second ("Calmor Primo");

    EXPECT_EQ (vlib::VersionChecker::getInstanceWithoutCreating(), installed);

    announceVersion ("3.1.0");
    EXPECT_EQ (first.versionButton.getButtonText(), updateNotice);
    EXPECT_EQ (second.versionButton.getButtonText(), updateNotice);

    // A change message from any other broadcaster is not the checker's news.
    juce::ChangeBroadcaster other;
    // The checker now holds 3.0.5, yet the label must stay as it is until a callback names the
    // checker as its source. That callback then shows the bare version, since 3.0.5 is older than
    // 3.0.6.
    checker().setLatestVersion ("3.0.5");
    first.changeListenerCallback (&other);
    EXPECT_EQ (first.versionButton.getButtonText(), updateNotice);

    first.changeListenerCallback (&checker());
    EXPECT_EQ (first.versionButton.getButtonText(), "3.0.6");
}

TEST_F (MainFooterPrefabTest, FirstFooterStartsTheDueRequestAndEveryFooterShowsItsAnswer)
{
    services_testing::LocalHttpServer server ("3.1.0");
    auto& due = installChecker (server.getUrl(), true);

    const auto startedAt = juce::Time::getMillisecondCounter();
    vlib::MainFooterPrefab first ("Calmor Primo"), second ("Calmor Primo");
    // The flag is already cleared once the footers are built, before the message loop has run, so
    // a later footer finds no check due.
    EXPECT_FALSE (due.shouldCheck.load());

    // The labels change while messages are being dispatched, so the loop has to run here. The
    // 30000 is an upper limit, and the wait ends as soon as both labels show the notice.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return first.versionButton.getButtonText() == updateNotice
            && second.versionButton.getButtonText() == updateNotice;
    },
                                                       30000));
    // The answer must not show sooner than 450 ms after construction. Unsigned subtraction keeps
    // the difference right even if the millisecond counter wraps in between.
    EXPECT_GE (juce::Time::getMillisecondCounter() - startedAt, 450u);

    // A third editor opened later asks nothing more.
    vlib::MainFooterPrefab third ("Calmor Primo");
    // Runs well past the 450 ms seen above, so that a request made by the third footer would have
    // time to be counted.
    testing_helpers::runMessageLoop (700);
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (third.versionButton.getButtonText(), updateNotice);
}

TEST_F (MainFooterPrefabTest, LogoAndVersionOpenTheHomePageAndTheNamesLetClicksThrough)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);

    juce::Array<juce::URL> opened;
    // Replaces the opening of a page with a recorder, so clicks can be checked without starting a
    // browser.
    footer.openUrl = [&] (const juce::URL& url) { opened.add (url); };

    MouseDownSpy footerSpy;
    // Passing false leaves out events that land on child components. The count therefore rises
    // only when the footer itself is hit, which is how a click falling through the names is told
    // from one that a button keeps.
    footer.addMouseListener (&footerSpy, false);

    {
        DesktopMouse mouse (footer);

        mouse.click (footer.nameButton.getBounds().getCentre().toFloat());
        EXPECT_TRUE (opened.isEmpty());
        EXPECT_EQ (footerSpy.count, 1) << "the click on the names reaches the footer";

        // The middle of the logo's box, which spans 1 to 33 across, and left of the names' start
        // at 29.
        mouse.click ({ 17.0f, 12.0f });
        ASSERT_EQ (opened.size(), 1);
        EXPECT_EQ (opened[0].toString (false), juce::String (vlib::buildSettings::homePage));

        mouse.click (footer.versionButton.getBounds().getCentre().toFloat());
        ASSERT_EQ (opened.size(), 2);
        EXPECT_EQ (opened[1].toString (false), juce::String (vlib::buildSettings::homePage));
        EXPECT_EQ (footerSpy.count, 1);
    }

    // The spy is declared after the footer and so is destroyed first; it must be unregistered
    // while both still exist.
    footer.removeMouseListener (&footerSpy);
}

TEST_F (MainFooterPrefabTest, PaintsTheStripWithTheLogoInsideItsSlot)
{
    vlib::MainFooterPrefab footer ("Calmor Primo");
    footer.setSize (584, 25);

    const auto isBackground = [] (juce::Colour c) { return isNear (c, footerBackground, 0); };
    const auto isDrawn = [&] (juce::Colour c) { return ! isBackground (c); };

    // The order matters: one footer serves both rounds, and the plain version has to be painted
    // before the update is announced.
    for (const auto announce : { false, true })
    {
        SCOPED_TRACE (announce);
        if (announce)
            announceVersion ("3.1.0");

        const auto image = paintToImage (footer);

        // Between the names and the version only the background shows.
        const auto gap = juce::Rectangle<int>::leftTopRightBottom (footer.nameButton.getRight(), 0,
                                                                   footer.versionButton.getX(), 25);
        EXPECT_EQ (countPixels (image, gap, isDrawn), 0);
        // An empty gap would contain no drawn pixels either, so its width is checked as well.
        EXPECT_GT (gap.getWidth(), 10);

        // The logo's box overhangs, but the drawing keeps to the slot left of the names.
        juce::Image logoArea = image.getClippedImage ({ 0, 0, 29, 25 });
        const auto across = extentInRow (logoArea, 12, isDrawn);
        const auto down = extentInColumn (logoArea, 17, isDrawn);
        EXPECT_GE (across.getStart(), 5);
        EXPECT_LE (across.getEnd(), 28);
        EXPECT_LE (down.getStart(), 3);
        EXPECT_GE (down.getEnd(), 21);

        // The version text is drawn in its colour: rose pixels only once an update is known.
        const auto rosePixels = countPixels (image, footer.versionButton.getBounds(),
                                             [] (juce::Colour c) { return isNear (c, vlib::Palette::rose, 40); });
        // Works in both directions: more than 20 rose pixels are required after the announcement,
        // and at most 20 are accepted before it. The tolerance of 40 lets softened glyph edges
        // count.
        EXPECT_EQ (rosePixels > 20, announce);

        EXPECT_TRUE (savePicture (paintToImage (footer, 2.0f), announce ? "footer-update-available.png"
                                                                        : "footer-version.png")
                         .existsAsFile());
    }
}

} // namespace
