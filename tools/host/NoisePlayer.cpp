/*
 * Feeds random blocks to a prepared plug-in on a thread that starts with the object and is stopped
 * by its destructor. The instance must be prepared beforehand and outlive the player.
 */
#include "tools/host/NoisePlayer.h"

namespace host
{

NoisePlayer::NoisePlayer (juce::AudioPluginInstance& instanceToPlay, float peak)
    : juce::Thread ("Host audio"), instance (instanceToPlay), peakLevel (peak)
{
    startThread (juce::Thread::Priority::high);
}

NoisePlayer::~NoisePlayer()
{
    // Signals the thread, wakes it from its wait and gives it up to 5 seconds to finish its block.
    stopThread (5000);
}

void NoisePlayer::run()
{
    const auto blockSize = juce::jmax (1, instance.getBlockSize());
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const auto blockMilliseconds = 1000.0 * blockSize / juce::jmax (1.0, instance.getSampleRate());

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // The fixed seed makes each run play the same noise.
    juce::Random random (1);
    auto due = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, peakLevel * (2.0f * random.nextFloat() - 1.0f));

        midi.clear();
        instance.processBlock (buffer, midi);
        ++blocksPlayed;

        // Advancing the due time, not the current one, lets late blocks catch up; 512 samples at
        // 48 kHz add 10.67 ms.
        due += blockMilliseconds;
        const auto wait = due - juce::Time::getMillisecondCounterHiRes();
        if (wait > 1.0)
            juce::Thread::wait ((int) wait);
    }
}

} // namespace host
