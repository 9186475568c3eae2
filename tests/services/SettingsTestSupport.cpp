/*
 * Gives tests a configuration folder of their own and reads, writes and builds binary properties
 * files. SettingsFolder redirects XDG_CONFIG_HOME for the whole process while it lives, and
 * writeSettings() and readSettings() go through juce::PropertiesFile with the same options.
 * makeBinaryProperties() lays out the bytes by hand instead, so it can also produce a compressed
 * form.
 */
#include "tests/services/SettingsTestSupport.h"

#include <cstdlib>

namespace services_testing
{

namespace
{
juce::PropertiesFile::Options binaryOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.millisecondsBeforeSaving = -1;
    return options;
}
} // namespace

SettingsFolder::SettingsFolder()
    : previousConfigHome (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
{
    setenv ("XDG_CONFIG_HOME", getFolder().getFullPathName().toRawUTF8(), 1);
}

SettingsFolder::~SettingsFolder()
{
    // This runs before the folder member is destroyed, so the variable stops naming the folder
    // first.
    setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
}

juce::File SettingsFolder::getSettingsFile() const
{
    return getFolder().getChildFile ("Varnel Audio/Calmor Primo/properties.bin");
}

void writeSettings (const juce::File& file, const Settings& values)
{
    // PropertiesFile loads an existing file when constructed, so old keys would otherwise be saved
    // along with the new ones.
    file.deleteFile();
    juce::PropertiesFile properties (file, binaryOptions());

    for (const auto& [key, value] : values)
        properties.setValue (key, value);

    properties.save();
}

Settings readSettings (const juce::File& file)
{
    if (! isBinaryPropertiesFile (file))
        return {};

    juce::PropertiesFile properties (file, binaryOptions());
    const auto& all = properties.getAllProperties();

    Settings values;
    for (int i = 0; i < all.size(); ++i)
        values[all.getAllKeys()[i]] = all.getAllValues()[i];

    return values;
}

bool isBinaryPropertiesFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    char magic[4] = {};
    return stream.openedOk() && stream.read (magic, 4) == 4 && juce::String (magic, 4) == "PROP";
}

juce::MemoryBlock makeBinaryProperties (const Entries& entries, bool packed)
{
    juce::MemoryOutputStream values;
    values.writeInt ((int) entries.size());

    for (const auto& [key, value] : entries)
    {
        values.writeString (key);
        values.writeString (value);
    }

    juce::MemoryOutputStream file;
    // makeInt() puts its first character in the lowest byte and writeInt() writes that byte first,
    // so the file starts with the letters in reading order.
    file.writeInt ((int) (packed ? juce::ByteOrder::makeInt ('C', 'P', 'R', 'P')
                                 : juce::ByteOrder::makeInt ('P', 'R', 'O', 'P')));

    if (! packed)
    {
        file << values.getMemoryBlock();
        return file.getMemoryBlock();
    }

    {
        // Leaving this scope destroys the compressor, which flushes its remaining output into the
        // file stream before the block is copied out below.
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped << values.getMemoryBlock();
    }

    return file.getMemoryBlock();
}

} // namespace services_testing
