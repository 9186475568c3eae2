#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "vlib/services/GlobalPropertiesFile.h"
#include "vlib/services/VersionChecker.h"

#include <cstdlib>
#include <iostream>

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

// A plug-in editor opened by a test finds the update check just done, so it never asks
// the network; tests of the checker use settings folders of their own. Settings loaded
// while another process holds their lock for long are never stored, so this tries until
// the time is in the file.
static void storeUpdateCheckAsDone()
{
    for (int attempt = 0; attempt < 60; ++attempt)
    {
        {
            vlib::GlobalPropertiesFile settings;
            vlib::VersionChecker::storeCheckTime (settings.getFile(), juce::Time::getCurrentTime());
        }

        if (! vlib::VersionChecker::isCheckDue (vlib::GlobalPropertiesFile().getFile(), juce::Time::getCurrentTime()))
            return;
    }

    std::cerr << "the test settings would let an editor ask the network\n";
    std::abort();
}

int main (int argc, char** argv)
{
    const auto home = makeProcessHome();

    // Requests for the test servers on this machine go straight to them, whatever proxy
    // the environment names.
    setenv ("no_proxy", "*", 1);
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        storeUpdateCheckAsDone();
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
