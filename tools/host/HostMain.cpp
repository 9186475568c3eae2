// calmor-host: loads the VST3 bundle as a host does.
//
//   calmor-host describe [--plugin <bundle>]
//   calmor-host render --in <input.wav> --out <output.wav> [--plugin <bundle>] [--block <samples>]
//                      [--set "<parameter name>=<value text>"]...
//   calmor-host screenshot --out <picture.png> [--plugin <bundle>] [--seconds <s>] [--level <peak>]
//                          [--set "<parameter name>=<value text>"]... [--skip-update-check yes]
//
// screenshot opens the editor in a window on the X display, plays noise through the plug-in
// for a while and writes what the window shows. --skip-update-check records a check just
// made in the current user's settings, so that the plug-in asks no server.

#include "tools/host/EditorWindow.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/NoisePlayer.h"
#include "vlib/services/GlobalPropertiesFile.h"
#include "vlib/services/VersionChecker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{

// The parsed command line. The initial values are the defaults for options that are not given, and
// each command reads only the fields it needs.
struct Arguments
{
    juce::String command;
    juce::File plugin { juce::String (CALMOR_DEFAULT_BUNDLE) };
    juce::File input, output;
    int blockSize = 512;
    juce::StringArray settings;
    double seconds = 2.0;
    float level = 0.05f;
    bool skipUpdateCheck = false;
};

// Reads the command and then pairs of option and value. An unknown option, or one without a value,
// fails the whole parse. The command's name is only stored here; main checks it.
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

        // Stepping i here makes the loop continue at the next option. Numbers are clamped rather
        // than refused: --block 0 becomes 1, --seconds 90 becomes 60 and --level 2 becomes 1.
        const juce::String value (argv[++i]);
        // A relative path is taken from the working directory and an absolute one stays as it is.
        // It is worked out for each value but used only by the options that name a file.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);

        // clang-format off
        if (option == "--plugin")      arguments.plugin = file;
        else if (option == "--in")     arguments.input = file;
        else if (option == "--out")    arguments.output = file;
        else if (option == "--block")  arguments.blockSize = juce::jmax (1, value.getIntValue());
        else if (option == "--set")    arguments.settings.add (value);
        else if (option == "--seconds") arguments.seconds = juce::jlimit (0.0, 60.0, value.getDoubleValue());
        else if (option == "--level")  arguments.level = juce::jlimit (0.0f, 1.0f, value.getFloatValue());
        else if (option == "--skip-update-check") arguments.skipUpdateCheck = value == "yes";
        else                           return false;
        // clang-format on
    }

    return true;
}

// Prints the plug-in as it is right after loading: nothing has called prepare or changed a
// parameter, so the latency and the values are those the fresh instance reports.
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

// Applies the settings in the order given and stops at the first unknown name; those before it
// stay applied, and the callers then give up.
bool applySettings (host::HostedPlugin& plugin, const Arguments& arguments)
{
    for (const auto& setting : arguments.settings)
    {
        // The split is at the first "=", so the text may hold more of them: "Mode = A=B" sets
        // "Mode" to "A=B". Without any "=" the whole setting is the name and the text is empty.
        if (! plugin.setParameterText (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                       setting.fromFirstOccurrenceOf ("=", false, false).trim()))
        {
            std::cerr << "no parameter for " << setting << "\n";
            return false;
        }
    }

    return true;
}

int render (host::HostedPlugin& plugin, const Arguments& arguments)
{
    juce::WavAudioFormat wav;
    // release() hands the stream to the reader, and true has it deleted even when the file turns
    // out not to be a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (arguments.input.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::cerr << "cannot read " << arguments.input.getFullPathName() << "\n";
        return 1;
    }

    const auto channels = (int) reader->numChannels;
    // A mono file still gets a buffer of two channels, but the bus layout and the written file
    // follow the file's own count.
    juce::AudioBuffer<float> audio (juce::jmax (2, channels), (int) reader->lengthInSamples);
    audio.clear();
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);

    if (! applySettings (plugin, arguments))
        return 1;

    // Prepared at the file's own sample rate, with as many channels out as in, since nothing here
    // resamples or remixes.
    if (! plugin.prepare (reader->sampleRate, arguments.blockSize, channels, channels))
    {
        std::cerr << "the plug-in refuses " << channels << " channels\n";
        return 1;
    }

    // Works in place and keeps the length, so the output has as many samples as the input, which
    // calmor-example's measure command insists on.
    plugin.process (audio);

    // The output stream would otherwise continue at the end of an existing file.
    arguments.output.deleteFile();
    // The writer takes over the stream, and completes the WAV header when it is destroyed on
    // return.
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

int screenshot (host::HostedPlugin& plugin, const Arguments& arguments)
{
    if (! applySettings (plugin, arguments))
        return 1;

    // Has to come before the NoisePlayer below, whose thread takes its block size, channels and
    // pace from the prepared instance.
    if (! plugin.prepare (48000.0, arguments.blockSize))
    {
        std::cerr << "the plug-in refuses to play in stereo\n";
        return 1;
    }

    // The corner of the screen leaves the window the most room; capture() fails for one that
    // reaches beyond the edge.
    host::EditorWindow window (plugin.getInstance(), { 0, 0 });
    if (window.getEditor() == nullptr)
    {
        std::cerr << "the plug-in has no editor\n";
        return 1;
    }

    // The view attaches its window while messages are delivered, so this polls for up to 5 seconds
    // instead of looking once.
    if (! host::runMessageLoopUntil ([&] { return ! window.getPluginWindowBounds().isEmpty(); }, 5000))
    {
        std::cerr << "the editor's view attached no window\n";
        return 1;
    }

    {
        // The inner scope ends the playing thread before the window closes, on the failing path
        // too. The picture is taken while the noise still plays, so meters and the like are in
        // motion.
        host::NoisePlayer player (plugin.getInstance(), arguments.level);
        // The condition never holds, so this is simply a wait that keeps messages flowing: 1.5
        // seconds run for 1500 ms. The false it returns is expected.
        host::runMessageLoopUntil ([] { return false; }, juce::roundToInt (arguments.seconds * 1000.0));

        if (! host::writePng (window.capture(), arguments.output))
        {
            std::cerr << "cannot write " << arguments.output.getFullPathName() << "\n";
            return 1;
        }
    }

    const auto bounds = window.getPluginWindowBounds();
    std::cout << "editor window " << bounds.getWidth() << " x " << bounds.getHeight() << ": "
              << arguments.output.getFullPathName() << "\n";
    return 0;
}

void recordUpdateCheck()
{
    // The settings file is written when its last handle goes.
    vlib::GlobalPropertiesFile settings;
    vlib::VersionChecker::storeCheckTime (settings.getFile(), juce::Time::getCurrentTime());
}

} // namespace

// Exits with 0 on success, 1 when the work fails and 2 when the command line is wrong.
int main (int argc, char** argv)
{
    Arguments arguments;
    const juce::StringArray commands { "describe", "render", "screenshot" };
    if (! parse (argc, argv, arguments) || ! commands.contains (arguments.command))
    {
        std::cerr << "usage: calmor-host describe [--plugin <bundle>]\n"
                     "       calmor-host render --in <input.wav> --out <output.wav> [--plugin <bundle>]"
                     " [--block <samples>] [--set \"<parameter>=<text>\"]...\n"
                     "       calmor-host screenshot --out <picture.png> [--plugin <bundle>] [--seconds <s>]"
                     " [--level <peak>] [--set \"<parameter>=<text>\"]... [--skip-update-check yes]\n";
        return 2;
    }

    // Only this command opens a window. The call precedes the initialiser below because the error
    // handler must be in place before the framework can open the display.
    if (arguments.command == "screenshot")
        host::prepareXDisplay();

    // Declared before the plug-in, so the framework is shut down only after the instance is gone.
    juce::ScopedJuceInitialiser_GUI juce;

    // Has to happen before the plug-in is loaded, so that the recorded time is there when it first
    // looks.
    if (arguments.skipUpdateCheck)
        recordUpdateCheck();

    juce::String error;
    auto plugin = host::HostedPlugin::load (arguments.plugin, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    if (arguments.command == "describe")
        return describe (*plugin);

    // The name was checked against the list above, so whatever is not "render" is "screenshot"
    // here.
    return arguments.command == "render" ? render (*plugin, arguments) : screenshot (*plugin, arguments);
}
