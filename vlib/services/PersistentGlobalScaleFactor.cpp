#include "vlib/services/PersistentGlobalScaleFactor.h"

#include "vlib/services/SharedInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlib
{

struct PersistentGlobalScaleFactor::SharedInternal
{
    SharedInternal()
    {
        auto& file = properties.getFile();
        if (! file.containsKey (key))
            return;

        // A text that is not a number reads as 0 and ends at the lower limit; so does
        // "nan", which the parser would otherwise turn into a scale of NaN.
        auto stored = (float) file.getDoubleValue (key);
        if (std::isnan (stored))
            stored = 0.0f;

        juce::Desktop::getInstance().setGlobalScaleFactor (juce::jmax (juce::jmin (stored, maximumScale), minimumScale));
    }

    ~SharedInternal()
    {
        properties.getFile().setValue (key, (double) juce::Desktop::getInstance().getGlobalScaleFactor());
    }

    GlobalPropertiesFile properties;
    const juce::String key { "GlobalScaleFactor" };
};

PersistentGlobalScaleFactor::PersistentGlobalScaleFactor()
    : shared (getOrCreateSharedInstance<SharedInternal>())
{
}

} // namespace vlib
