// properties-writer KEY ROUNDS
// properties-writer --hold-lock MILLISECONDS [LOCK]
//
// ROUNDS times: opens the global settings (loading them), sets KEY to the round's number
// and closes them again (saving them). Ends with 0, with 2 when a load found a file it
// could not read, and with 1 on wrong arguments.
//
// With --hold-lock: takes the settings' inter-process lock (or the one named LOCK),
// waiting for it as long as it takes, holds it for the given time and ends with 0.

#include <juce_events/juce_events.h>

#include "vlib/services/GlobalPropertiesFile.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::String key (argc > 1 ? argv[1] : "");
    if (argc != 3 && ! (argc == 4 && key == "--hold-lock"))
    {
        std::cerr << "usage: properties-writer KEY ROUNDS | properties-writer --hold-lock MILLISECONDS [LOCK]\n";
        return 1;
    }

    const auto number = juce::String (argv[2]).getIntValue();
    if (key.isEmpty() || number <= 0)
    {
        std::cerr << "properties-writer: a key and a positive number are needed\n";
        return 1;
    }

    if (key == "--hold-lock")
    {
        juce::InterProcessLock lock (argc == 4 ? juce::String (argv[3]) : vlib::GlobalPropertiesFile::getLockName());
        const juce::InterProcessLock::ScopedLockType held (lock);
        if (! held.isLocked())
            return 1;

        juce::Thread::sleep (number);
        return 0;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    for (int round = 1; round <= number; ++round)
    {
        const vlib::GlobalPropertiesFile settings;
        if (! settings.getFile().isValidFile())
            return 2;

        settings.getFile().setValue (key, round);
    }

    return 0;
}
