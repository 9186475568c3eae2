/*
 * Loads the built bundle and checks what a host gets from it: identity, parameter texts, a state
 * passed from one instance to another, and the functions its shared library imports. The first
 * three tests load their own HostedPlugin instances, so no value carries over between tests; the
 * last loads no instance and reads the library's symbols through nm. Texts are compared literally,
 * so new wording, units or parameter order in the plug-in need the same change here.
 */
#include <gtest/gtest.h>

#include "tests/integration/TestBundle.h"

TEST (PluginBundle, HostSeesTheProductsIdentity)
{
    auto plugin = loadTestBundle();
    // The loader has already reported its error with an EXPECT; this stops the test before the
    // null pointer is used.
    ASSERT_NE (plugin, nullptr);
    const auto& description = plugin->getDescription();

    EXPECT_EQ (description.name, "Calmor Primo");
    EXPECT_EQ (description.manufacturerName, "Varnel Audio");
    EXPECT_EQ (description.version, "3.0.6");
    EXPECT_EQ (description.category, "Fx|Restoration");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");

    auto& instance = plugin->getInstance();
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_TRUE (instance.hasEditor());
    EXPECT_EQ (instance.getLatencySamples(), 0);
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getUnitProgramNames(), juce::StringArray ("Dummy Factory Preset"));
}

TEST (PluginBundle, PublishesFourteenParametersWithTheirTexts)
{
    auto plugin = loadTestBundle();
    ASSERT_NE (plugin, nullptr);

    // One row per parameter, in index order. defaultText is read from the untouched instance,
    // while text is what getText makes of the normalised probe without moving the parameter. The
    // frequency rows fit a logarithmic map from 25 to 16000 Hz: 0.5 gives 25 * 640^0.5 = 632 Hz,
    // and 0.75 gives 25 * 640^0.75 = 3181 Hz, shown as 3.2 kHz.
    struct Expected
    {
        const char* name;
        const char* defaultText;
        float normalised;
        const char* text;
    };
    // clang-format off
    const Expected table[] {
        { "Threshold",   "-140.0 dB", 0.5f,  "-44.7 dB" },
        { "Range 1",     "0.0 dB",    0.0f,  "-24.0 dB" },
        { "Range 2",     "0.0 dB",    1.0f,  "6.0 dB" },
        { "Range 3",     "0.0 dB",    0.0f,  "-24.0 dB" },
        { "Range 4",     "0.0 dB",    0.0f,  "-24.0 dB" },
        { "Range 5",     "0.0 dB",    0.0f,  "-24.0 dB" },
        { "Range 6",     "0.0 dB",    0.0f,  "-24.0 dB" },
        { "Low Freq",    "25 Hz",     0.5f,  "632 Hz" },
        { "High Freq",   "16.0 kHz",  0.75f, "3.2 kHz" },
        { "HPF Enable",  "Off",       1.0f,  "On" },
        { "LPF Enable",  "Off",       1.0f,  "On" },
        { "HF Bias",     "Off",       1.0f,  "On" },
        { "Stereo Link", "0%",        1.0f,  "100" },
        { "Bypass",      "Normal",    1.0f,  "Bypassed" },
    };
    // clang-format on

    const auto& parameters = plugin->getInstance().getParameters();
    ASSERT_EQ (parameters.size(), 14);

    for (int index = 0; index < 14; ++index)
    {
        auto* parameter = parameters[index];
        const auto& expected = table[index];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getText (expected.normalised, 100), expected.text);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    EXPECT_EQ (plugin->getInstance().getBypassParameter(), parameters[13]);
}

TEST (PluginBundle, StateSavedByTheHostRestoresIntoASecondInstance)
{
    auto source = loadTestBundle();
    auto destination = loadTestBundle();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (destination, nullptr);

    // The order matters: with High Freq at 8 kHz first, a Low Freq of 2 kHz leaves the low limit
    // at 8000 / 10 = 800 Hz, while the parameter itself keeps 2 kHz.
    const std::pair<const char*, const char*> settings[] {
        { "Threshold", "-52" },
        { "Range 3", "-12.5" },
        { "Range 6", "4" },
        { "High Freq", "8 kHz" },
        { "Low Freq", "2 kHz" },
        { "HPF Enable", "On" },
        { "HF Bias", "On" },
        { "Stereo Link", "35" },
    };
    for (const auto& [name, text] : settings)
        ASSERT_TRUE (source->setParameterText (name, text)) << name;

    destination->restoreState (source->saveState());

    const auto& sourceParameters = source->getInstance().getParameters();
    const auto& destinationParameters = destination->getInstance().getParameters();
    ASSERT_EQ (sourceParameters.size(), destinationParameters.size());

    for (int index = 0; index < sourceParameters.size(); ++index)
    {
        EXPECT_EQ (destinationParameters[index]->getValue(), sourceParameters[index]->getValue())
            << sourceParameters[index]->getName (100);
        EXPECT_EQ (destinationParameters[index]->getCurrentValueAsText(), sourceParameters[index]->getCurrentValueAsText());
    }

    // The low limit was clamped by the factor-10 rule and stays so after the restore.
    EXPECT_EQ (destination->findParameter ("Low Freq")->getCurrentValueAsText(), "2.0 kHz");
    // The state also holds the two band limits, which the parameter texts do not show, so this
    // comparison covers them too.
    EXPECT_EQ (destination->saveState(), source->saveState());
}

// The bundle loads beside every libcurl since 7.28: of the library it imports only
// functions that old, and looks up later ones when it runs. nm comes with the compiler.
TEST (PluginBundle, ImportsNoCurlFunctionNewerThanItsOldestLibrary)
{
    // Exact names, so an import missing here fails even if it is old. curl_multi_wait, which came
    // with 7.28.0, sets the floor.
    const juce::StringArray oldEnough { "curl_easy_cleanup", "curl_easy_getinfo", "curl_easy_init",
                                        "curl_easy_setopt", "curl_global_init", "curl_multi_add_handle",
                                        "curl_multi_cleanup", "curl_multi_fdset", "curl_multi_info_read",
                                        "curl_multi_init", "curl_multi_perform", "curl_multi_remove_handle",
                                        "curl_multi_timeout", "curl_multi_wait", "curl_slist_append",
                                        "curl_slist_free_all", "curl_version_info" };

    const auto library = juce::File (CALMOR_TEST_BUNDLE).getChildFile ("Contents/x86_64-linux/Calmor Primo.so");
    ASSERT_TRUE (library.existsAsFile());

    juce::ChildProcess nm;
    // -D reads the dynamic symbol table, which stripping leaves in place. Passing an array keeps
    // the space in the library's file name inside one argument.
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--undefined-only", library.getFullPathName() }));
    // Reads until nm has finished, so the exit code checked next is final.
    const auto symbols = nm.readAllProcessOutput();
    ASSERT_EQ (nm.getExitCode(), 0u) << symbols;

    juce::StringArray imported;
    for (const auto& line : juce::StringArray::fromLines (symbols))
    {
        // "U curl_easy_init@VERSION" becomes "curl_easy_init". Without an "@" the rest of the line
        // stays whole; without "U " the name is empty and is passed over.
        const auto name = line.fromFirstOccurrenceOf ("U ", false, false).upToFirstOccurrenceOf ("@", false, false);
        if (name.startsWith ("curl_"))
            imported.add (name);
    }

    // If the parsing stopped matching nm's output, the list would be empty and the loop below
    // would pass; this line would fail instead.
    EXPECT_TRUE (imported.contains ("curl_easy_init")) << symbols;

    for (const auto& name : imported)
        EXPECT_TRUE (oldEnough.contains (name)) << name;
}
