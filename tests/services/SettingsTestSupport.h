#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "tests/helpers/TemporaryFolder.h"

#include <map>

namespace services_testing
{

/** Points the user's configuration folder at a fresh folder for one test, so the global
    settings of that test start from nothing and land where the test can look at them.
*/
class SettingsFolder
{
public:
    SettingsFolder();
    ~SettingsFolder();

    const juce::File& getFolder() const noexcept { return folder.getFolder(); }

    /** The settings file the global properties use, inside this folder. */
    juce::File getSettingsFile() const;

private:
    testing_helpers::TemporaryFolder folder;
    juce::String previousConfigHome;

    JUCE_DECLARE_NON_COPYABLE (SettingsFolder)
};

using Settings = std::map<juce::String, juce::String>;

/** Writes the values as a binary properties file, as another run of the plug-in would. */
void writeSettings (const juce::File& file, const Settings& values);

/** The values a binary properties file holds; empty when it is absent or unreadable. */
Settings readSettings (const juce::File& file);

/** True when the file starts with the binary properties format's magic number. */
bool isBinaryPropertiesFile (const juce::File& file);

} // namespace services_testing
