#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "vlib/services/GlobalPropertiesFile.h"
#include "vlib/services/VersionChecker.h"

#include <cstdlib>

// Every test process gets a home and settings folder of its own, so nothing a test
// does can reach the user's real settings.
static juce::File makeProcessHome()
{
    auto home = juce::File::createTempFile ("calmor-test-home");
    home.getChildFile (".config").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    return home;
}

int main (int argc, char** argv)
{
    const auto home = makeProcessHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        // A plug-in editor opened by a test finds the update check just done, so it never
        // asks the network; tests of the checker use settings folders of their own.
        {
            vlib::GlobalPropertiesFile settings;
            vlib::VersionChecker::storeCheckTime (settings.getFile(), juce::Time::getCurrentTime());
        }

        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
