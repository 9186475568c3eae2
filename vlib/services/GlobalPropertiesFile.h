#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vlib
{

/** A handle to the one settings file of the process, shared by every instance of the
    plug-in that the user runs.

    The file is loaded when the first handle is made and written when the last one goes,
    both under an inter-process lock; nothing is saved on a timer. Use it on the message
    thread.
*/
class GlobalPropertiesFile
{
public:
    GlobalPropertiesFile();

    juce::PropertiesFile& getFile() const noexcept;

    /** Where the settings live for the current user. */
    static juce::File getLocation();

    static constexpr const char* lockName = "Calmor PrimoGlobalPropertiesFile";

private:
    struct SharedInternal;
    std::shared_ptr<SharedInternal> shared;
};

} // namespace vlib
