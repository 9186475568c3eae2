// calmor-host: loads the VST3 bundle as a host does.
//
//   calmor-host describe [--plugin <bundle>]
//   calmor-host render --in <input.wav> --out <output.wav> [--plugin <bundle>] [--block <samples>]
//                      [--set "<parameter name>=<value text>"]...

#include "tools/host/HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{

struct Arguments
{
    juce::String command;
    juce::File plugin { juce::String (CALMOR_DEFAULT_BUNDLE) };
    juce::File input, output;
    int blockSize = 512;
    juce::StringArray settings;
};

bool parse (int argc, char** argv, Arguments& arguments)
{
    if (argc < 2)
        return false;

    arguments.command = argv[1];

    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (i + 1 >= argc)
            return false;

        const juce::String value (argv[++i]);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);

        if (option == "--plugin")      arguments.plugin = file;
        else if (option == "--in")     arguments.input = file;
        else if (option == "--out")    arguments.output = file;
        else if (option == "--block")  arguments.blockSize = juce::jmax (1, value.getIntValue());
        else if (option == "--set")    arguments.settings.add (value);
        else                           return false;
    }

    return true;
}

int describe (host::HostedPlugin& plugin)
{
    auto& instance = plugin.getInstance();
    const auto& description = plugin.getDescription();

    std::cout << "name: " << description.name << "\n"
              << "manufacturer: " << description.manufacturerName << "\n"
              << "version: " << description.version << "\n"
              << "category: " << description.category << "\n"
              << "latency: " << instance.getLatencySamples() << " samples\n"
              << "tail: " << instance.getTailLengthSeconds() << " s\n"
              << "programs: " << plugin.getUnitProgramNames().joinIntoString (", ") << "\n"
              << "parameters:\n";

    for (auto* parameter : instance.getParameters())
        std::cout << "  " << parameter->getName (100) << " = " << parameter->getCurrentValueAsText() << "\n";

    return 0;
}

int render (host::HostedPlugin& plugin, const Arguments& arguments)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (arguments.input.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::cerr << "cannot read " << arguments.input.getFullPathName() << "\n";
        return 1;
    }

    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> audio (juce::jmax (2, channels), (int) reader->lengthInSamples);
    audio.clear();
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);

    for (const auto& setting : arguments.settings)
    {
        if (! plugin.setParameterText (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                       setting.fromFirstOccurrenceOf ("=", false, false).trim()))
        {
            std::cerr << "no parameter for " << setting << "\n";
            return 1;
        }
    }

    if (! plugin.prepare (reader->sampleRate, arguments.blockSize, channels, channels))
    {
        std::cerr << "the plug-in refuses " << channels << " channels\n";
        return 1;
    }

    plugin.process (audio);

    arguments.output.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (arguments.output.createOutputStream().release(),
                                                                         reader->sampleRate, (unsigned int) channels,
                                                                         24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        std::cerr << "cannot write " << arguments.output.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    Arguments arguments;
    if (! parse (argc, argv, arguments) || (arguments.command != "describe" && arguments.command != "render"))
    {
        std::cerr << "usage: calmor-host describe [--plugin <bundle>]\n"
                     "       calmor-host render --in <input.wav> --out <output.wav> [--plugin <bundle>]"
                     " [--block <samples>] [--set \"<parameter>=<text>\"]...\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::String error;
    auto plugin = host::HostedPlugin::load (arguments.plugin, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    return arguments.command == "describe" ? describe (*plugin) : render (*plugin, arguments);
}
