// properties-writer KEY ROUNDS
//
// ROUNDS times: opens the global settings (loading them), sets KEY to the round's number
// and closes them again (saving them). Ends with 0, with 2 when a load found a file it
// could not read, and with 1 on wrong arguments.

#include <juce_events/juce_events.h>

#include "vlib/services/GlobalPropertiesFile.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: properties-writer KEY ROUNDS\n";
        return 1;
    }

    const juce::String key (argv[1]);
    const auto rounds = juce::String (argv[2]).getIntValue();
    if (key.isEmpty() || rounds <= 0)
    {
        std::cerr << "properties-writer: a key and a positive number of rounds are needed\n";
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    for (int round = 1; round <= rounds; ++round)
    {
        const vlib::GlobalPropertiesFile settings;
        if (! settings.getFile().isValidFile())
            return 2;

        settings.getFile().setValue (key, round);
    }

    return 0;
}
