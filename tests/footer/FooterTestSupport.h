#pragma once

#include <gtest/gtest.h>

#include "tests/helpers/SettingsTestSupport.h"
#include "vlib/gui/MyLookAndFeel.h"
#include "vlib/services/VersionChecker.h"

namespace footer_testing
{

/**
    Fresh settings, the shared look-and-feel, and a process-wide update checker of the
    test's own that no footer can send to the real server: by default it asks an address
    on this machine where nothing listens, and no check is due.
*/
class FooterTest : public ::testing::Test
{
protected:
    FooterTest();
    ~FooterTest() override;

    /** Replaces the process's checker with one asking the given address. */
    vlib::VersionChecker& installChecker (const juce::URL& address, bool checkDue);

    /** Tells every footer of a newer version, as the checker's request does. */
    void announceVersion (const juce::String& version);

    vlib::VersionChecker& checker() const { return *vlib::VersionChecker::getInstanceWithoutCreating(); }

    services_testing::SettingsFolder settings;
    std::shared_ptr<vlib::MyLookAndFeel> lookAndFeel = vlib::MyLookAndFeel::getSharedInstance();
};

} // namespace footer_testing
