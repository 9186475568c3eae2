// calmor-example: the scene of the listening example, and what the plug-in made of it.
//
//   calmor-example generate --out <input.wav> [--seconds <n>]
//   calmor-example measure --in <input.wav> --out <output.wav>

#include "tools/listening-example/ToneBursts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{

// Relative paths start at the working directory; an absolute path is kept.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int generate (const juce::File& output, int seconds)
{
    example::ToneBursts scene;
    // Tone and plain noise take turns by the second, so two seconds are the least that holds both.
    scene.seconds = juce::jmax (2, seconds);
    const auto audio = scene.make();

    juce::WavAudioFormat wav;
    // Writing to an existing file would start at its end.
    output.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (output.createOutputStream().release(),
                                                                          scene.sampleRate, (unsigned int) scene.numChannels,
                                                                          24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << output.getFullPathName() << ": " << scene.seconds << " s of white noise at -70 dBFS RMS with a "
              << "1 kHz tone at -20 dBFS peak in every other second\n";
    return 0;
}

// Fills audio and sampleRate only on success; on failure both stay as the caller set them.
bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;

    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

int measure (const juce::File& inputFile, const juce::File& outputFile)
{
    juce::AudioBuffer<float> input, output;
    double inputRate = 0, outputRate = 0;

    // The reads come first, so the comparisons only ever see loaded files. Rate, channels and
    // length must agree because the two are measured against one scene, sample by sample position.
    if (! read (inputFile, input, inputRate) || ! read (outputFile, output, outputRate)
        || inputRate != outputRate || input.getNumChannels() != output.getNumChannels()
        || input.getNumSamples() != output.getNumSamples())
    {
        std::cerr << "cannot read two matching files " << inputFile.getFullPathName() << " and " << outputFile.getFullPathName() << "\n";
        return 1;
    }

    // The scene is rebuilt from the input file instead of generate's defaults, so its seconds fall
    // in the right places at another rate, channel count or length.
    example::ToneBursts scene;
    scene.sampleRate = inputRate;
    scene.numChannels = input.getNumChannels();
    scene.seconds = input.getNumSamples() / scene.samplesPerSecond();

    const auto reduction = example::measure (scene, input, output);
    std::cout << "noise between the bursts: " << juce::String (reduction.noiseDecibels, 2) << " dB\n"
              << "tone in the bursts: " << juce::String (reduction.toneDecibels, 2) << " dB\n";
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    // The value is the argument right after the name. A missing option, or one at the very end,
    // gives an empty string, which the tests below treat as not given.
    const auto option = [&arguments] (const char* name) {
        const auto index = arguments.indexOf (name);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : juce::String();
    };

    // With no arguments this is an empty string, not an error, and the usage text follows.
    const auto command = arguments[0];

    // Without --seconds the scene lasts 8 seconds. Text that is no number reads as 0, which
    // generate raises to 2.
    if (command == "generate" && option ("--out").isNotEmpty())
        return generate (fileArgument (option ("--out")), option ("--seconds").isNotEmpty() ? option ("--seconds").getIntValue() : 8);

    if (command == "measure" && option ("--in").isNotEmpty() && option ("--out").isNotEmpty())
        return measure (fileArgument (option ("--in")), fileArgument (option ("--out")));

    std::cerr << "usage: calmor-example generate --out <input.wav> [--seconds <n>]\n"
                 "       calmor-example measure --in <input.wav> --out <output.wav>\n";
    // 2 marks a wrong command line, apart from the 1 of a command that failed.
    return 2;
}
