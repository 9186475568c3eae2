#pragma once

#include <gtest/gtest.h>

#include "tools/host/DirectPlugin.h"
#include "tools/host/HostedPlugin.h"

/** A new instance of the bundle this build made, loaded as a host loads it. */
inline std::unique_ptr<host::HostedPlugin> loadTestBundle()
{
    juce::String error;
    auto plugin = host::HostedPlugin::load (juce::File (CALMOR_TEST_BUNDLE), error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** A new instance of the bundle this build made, driven through the VST3 interfaces alone. */
inline std::unique_ptr<host::DirectPlugin> loadTestBundleDirectly()
{
    juce::String error;
    auto plugin = host::DirectPlugin::load (juce::File (CALMOR_TEST_BUNDLE), error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}
