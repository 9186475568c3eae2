#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace host
{

/**
    Plays noise through a prepared plug-in on a thread of its own, one block of the
    prepared size at a time at about the pace of real time, as a host's audio thread does
    while its transport runs.
*/
class NoisePlayer : private juce::Thread
{
public:
    /** Starts at once, with white noise of the given peak amplitude on every channel. */
    NoisePlayer (juce::AudioPluginInstance& instance, float peakLevel);
    ~NoisePlayer() override;

    int getBlocksPlayed() const noexcept { return blocksPlayed.load(); }

private:
    void run() override;

    juce::AudioPluginInstance& instance;
    const float peakLevel;
    std::atomic<int> blocksPlayed { 0 };

    JUCE_DECLARE_NON_COPYABLE (NoisePlayer)
};

} // namespace host
