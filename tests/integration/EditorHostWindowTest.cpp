#include <gtest/gtest.h>

#include "tools/host/EditorWindow.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/NoisePlayer.h"

namespace
{

using Rect = juce::Rectangle<int>;

// Along the bottom of the screen, far from where the widget tests that share the display
// put their windows.
const juce::Point<int> rightPosition { 660, 620 };
const juce::Point<int> leftPosition { 40, 620 };

// The editor's places, in the window: the threshold and third range tracks above their
// text boxes, the high-pass switch, a strip of window background and one of the footer.
const Rect thresholdTrack { 4, 29, 72, 257 };
const Rect thirdRangeTrack { 256, 29, 72, 257 };
const juce::Point<int> highPassSwitch { 94, 16 };
const Rect backgroundStrip { 0, 100, 4, 100 };
const Rect footerStrip { 300, 316, 150, 3 };

int countNear (const juce::Image& image, Rect area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;

    return count;
}

bool sameArea (const juce::Image& a, const juce::Image& b, Rect area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

class EditorHostWindow : public ::testing::Test
{
protected:
    // The test process starts with an update check just made, so the plug-in asks no server.
    EditorHostWindow() { host::prepareXDisplay(); }

    std::unique_ptr<host::HostedPlugin> loadPrepared()
    {
        juce::String error;
        auto plugin = host::HostedPlugin::load (juce::File (CALMOR_TEST_BUNDLE), error);
        EXPECT_NE (plugin, nullptr) << error;

        if (plugin != nullptr)
        {
            EXPECT_TRUE (plugin->prepare (48000.0, 480));
        }

        return plugin;
    }

    // The view attached and drawn: our window shows the editor's background and footer.
    static bool isDrawn (const host::EditorWindow& window)
    {
        const auto image = window.capture();
        return image.isValid()
            && countNear (image, backgroundStrip, juce::Colour (0xff111111)) == backgroundStrip.getWidth() * backgroundStrip.getHeight()
            && countNear (image, footerStrip, juce::Colour (0xff191919)) == footerStrip.getWidth() * footerStrip.getHeight();
    }

    static juce::File pictureFile (const juce::String& name)
    {
        return juce::File (CALMOR_TEST_PICTURE_DIR).getChildFile (name);
    }
};

} // namespace

// One test, so that no other process of this suite puts its windows over these ones on the
// shared display.
TEST_F (EditorHostWindow, RealWindowsTalkWithTheHostWhileAudioRuns)
{
    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    auto* threshold = plugin->findParameter ("Threshold");
    auto* thirdRange = plugin->findParameter ("Range 3");
    auto* highPass = plugin->findParameter ("HPF Enable");
    ASSERT_TRUE (threshold != nullptr && thirdRange != nullptr && highPass != nullptr);

    auto window = std::make_unique<host::EditorWindow> (instance, rightPosition);
    ASSERT_NE (window->getEditor(), nullptr);

    // The plug-in's own native window inside ours, at the editor's fixed size.
    ASSERT_TRUE (host::runMessageLoopUntil ([&] { return ! window->getPluginWindowBounds().isEmpty(); }, 10000));
    EXPECT_EQ (window->getPluginWindowBounds(), Rect (0, 0, 584, 340));
    EXPECT_EQ (window->getBounds().getWidth(), 584);
    EXPECT_EQ (window->getBounds().getHeight(), 340);
    ASSERT_TRUE (host::runMessageLoopUntil ([&] { return isDrawn (*window); }, 10000));

    // Before any audio the threshold meters rest at the bottom: no bar.
    const auto silent = window->capture();
    EXPECT_EQ (countNear (silent, thresholdTrack, juce::Colour (0xff808080)), 0);

    // A parameter the host sets moves its control.
    threshold->beginChangeGesture();
    threshold->setValueNotifyingHost (1.0f);
    threshold->endChangeGesture();
    EXPECT_TRUE (host::runMessageLoopUntil ([&] { return ! sameArea (window->capture(), silent, thresholdTrack); }, 5000));
    EXPECT_TRUE (sameArea (window->capture(), silent, thirdRangeTrack));

    // A control the editor moves reaches the host.
    ASSERT_LT (highPass->getValue(), 0.5f);
    ASSERT_TRUE (window->click (highPassSwitch));
    EXPECT_TRUE (host::runMessageLoopUntil ([&] { return highPass->getValue() > 0.5f; }, 5000));

    // With audio running the meters move: everything lies below a threshold of 0 dB, so the
    // third group falls to the floor of its Range and shows it in green.
    thirdRange->setValueNotifyingHost (0.0f);
    host::NoisePlayer player (instance, 0.1f);

    const auto metersMoved = [&] {
        const auto image = window->capture();
        return countNear (image, thresholdTrack, juce::Colour (0xff808080)) > 100
            && countNear (image, thirdRangeTrack, juce::Colour (0xff6dd080)) > 100;
    };

    EXPECT_TRUE (host::runMessageLoopUntil (metersMoved, 10000));
    EXPECT_GT (player.getBlocksPlayed(), 0);

    // A moment longer, so the picture shows the meters settled.
    host::runMessageLoopUntil ([] { return false; }, 1000);
    EXPECT_TRUE (host::writePng (window->capture(), pictureFile ("editor-window.png")));

    // Closed and reopened while the audio goes on.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        window.reset();
        host::runMessageLoopUntil ([] { return false; }, 50);

        window = std::make_unique<host::EditorWindow> (instance, rightPosition);
        ASSERT_NE (window->getEditor(), nullptr);
        EXPECT_TRUE (host::runMessageLoopUntil ([&] { return isDrawn (*window) && metersMoved(); }, 10000));
    }

    // A second instance with its own window beside the first, both playing.
    auto other = loadPrepared();
    ASSERT_NE (other, nullptr);
    host::NoisePlayer otherPlayer (other->getInstance(), 0.1f);
    host::EditorWindow otherWindow (other->getInstance(), leftPosition);
    ASSERT_NE (otherWindow.getEditor(), nullptr);

    EXPECT_TRUE (host::runMessageLoopUntil ([&] { return isDrawn (otherWindow) && isDrawn (*window); }, 10000));
    EXPECT_EQ (otherWindow.getPluginWindowBounds(), Rect (0, 0, 584, 340));
    EXPECT_TRUE (host::runMessageLoopUntil ([&] { return otherPlayer.getBlocksPlayed() > 10; }, 5000));

    // Each window follows its own instance: the second still has its threshold at the bottom.
    const auto otherImage = otherWindow.capture();
    EXPECT_FALSE (sameArea (otherImage, window->capture(), thresholdTrack));
}
