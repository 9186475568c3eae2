#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

namespace example
{

/** The noise-reduction scene a person listens to and the integration test measures:
    white noise throughout, and a tone in bursts of one second every other second,
    starting with a second of noise alone.
*/
struct ToneBursts
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    int seconds = 6;
    double toneFrequency = 1000.0;
    float tonePeak = 0.1f;          // -20 dBFS
    float noiseRms = 3.1622777e-4f; // -70 dBFS
    unsigned seed = 1;

    bool isBurst (int second) const { return second % 2 == 1; }
    int samplesPerSecond() const { return (int) sampleRate; }

    juce::AudioBuffer<float> make() const
    {
        const auto length = seconds * samplesPerSecond();
        const auto edge = (int) (0.005 * sampleRate); // short fades keep the burst edges from clicking
        juce::AudioBuffer<float> buffer (numChannels, length);
        std::mt19937 random (seed);
        std::normal_distribution<float> noise (0.0f, noiseRms);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto second = i / samplesPerSecond();
                const auto inSecond = i % samplesPerSecond();
                auto sample = noise (random);

                if (isBurst (second))
                {
                    const auto fromEdge = juce::jmin (inSecond, samplesPerSecond() - 1 - inSecond);
                    const auto envelope = juce::jmin (1.0f, (float) fromEdge / (float) edge);
                    const auto phase = juce::MathConstants<double>::twoPi * toneFrequency * (double) i / sampleRate;
                    sample += envelope * tonePeak * (float) std::sin (phase);
                }

                buffer.setSample (c, i, sample);
            }
        }

        return buffer;
    }
};

/** Level changes from input to output, on the settled second half of every second. */
struct Reduction
{
    double noiseDecibels = 0.0; // power of everything between the bursts
    double toneDecibels = 0.0;  // amplitude of the tone's own frequency during the bursts
};

// Squared amplitude of the sinusoid of a known frequency in a stretch of samples, by a
// least-squares fit of a sine and a cosine: exact for a steady sinusoid over any window,
// whole periods or not.
inline double sineAmplitudeSquared (const float* samples, int start, int length, double frequency, double sampleRate)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;

    for (int i = start; i < start + length; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate;
        const auto s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += samples[i] * s;
        yc += samples[i] * c;
    }

    const auto determinant = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / determinant;
    const auto b = (yc * ss - ys * sc) / determinant;
    return a * a + b * b;
}

inline Reduction measure (const ToneBursts& scene, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    double noiseIn = 0, noiseOut = 0, toneIn = 0, toneOut = 0;
    const auto second = scene.samplesPerSecond();
    const auto half = second / 2;

    for (int s = 0; s < scene.seconds; ++s)
    {
        const auto start = s * second + half;

        for (int c = 0; c < scene.numChannels; ++c)
        {
            const auto* in = input.getReadPointer (c);
            const auto* out = output.getReadPointer (c);

            if (scene.isBurst (s))
            {
                toneIn += sineAmplitudeSquared (in, start, half, scene.toneFrequency, scene.sampleRate);
                toneOut += sineAmplitudeSquared (out, start, half, scene.toneFrequency, scene.sampleRate);
            }
            else
            {
                for (int i = start; i < start + half; ++i)
                {
                    noiseIn += (double) in[i] * in[i];
                    noiseOut += (double) out[i] * out[i];
                }
            }
        }
    }

    return { 10.0 * std::log10 (noiseOut / noiseIn), 10.0 * std::log10 (toneOut / toneIn) };
}

} // namespace example
