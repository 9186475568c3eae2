#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/services/SettingsTestSupport.h"
#include "vlib/services/GlobalPropertiesFile.h"
#include "vlib/services/PersistentGlobalScaleFactor.h"
#include "vlib/services/VersionChecker.h"

using namespace services_testing;

namespace
{

float currentScale()
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

void setScale (float scale)
{
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
}

class GlobalSettingsTest : public ::testing::Test
{
protected:
    GlobalSettingsTest() { setScale (1.0f); }
    ~GlobalSettingsTest() override { setScale (1.0f); }

    SettingsFolder settings;
    const juce::File file = settings.getSettingsFile();
};

} // namespace

TEST_F (GlobalSettingsTest, LivesInTheUsersConfigurationFolder)
{
    EXPECT_EQ (vlib::GlobalPropertiesFile::getLocation(), file);

    // Without the variable (or with a relative one) the folder is ~/.config, here the
    // test process's own home.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto expected = home.getChildFile (".config/Varnel Audio/Calmor Primo/properties.bin");

    setenv ("XDG_CONFIG_HOME", "relative/folder", 1);
    EXPECT_EQ (vlib::GlobalPropertiesFile::getLocation(), expected);

    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (vlib::GlobalPropertiesFile::getLocation(), expected);
}

TEST_F (GlobalSettingsTest, HandlesShareOneObjectThatSavesWhenTheLastGoes)
{
    {
        vlib::GlobalPropertiesFile first;
        {
            vlib::GlobalPropertiesFile second;
            EXPECT_EQ (&first.getFile(), &second.getFile());
            second.getFile().setValue ("Probe", "written");
        }

        EXPECT_FALSE (file.exists());
        EXPECT_EQ (first.getFile().getValue ("Probe"), "written");
    }

    EXPECT_TRUE (isBinaryPropertiesFile (file));
    EXPECT_EQ (readSettings (file)["Probe"], "written");

    // A handle made after that loads the file afresh.
    vlib::GlobalPropertiesFile later;
    EXPECT_EQ (later.getFile().getValue ("Probe"), "written");
}

TEST_F (GlobalSettingsTest, NoFileLeavesTheScaleAlone)
{
    setScale (1.25f);
    {
        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), 1.25f);
    }

    EXPECT_EQ (readSettings (file)["GlobalScaleFactor"], "1.25");
}

TEST_F (GlobalSettingsTest, ChosenScaleIsWrittenInTheBinaryFormatWhenTheLastHandleGoes)
{
    {
        vlib::PersistentGlobalScaleFactor scale;
        setScale (1.5f);
        EXPECT_FALSE (file.exists());
    }

    ASSERT_TRUE (isBinaryPropertiesFile (file));
    const auto values = readSettings (file);
    ASSERT_EQ (values.count ("GlobalScaleFactor"), 1u);
    EXPECT_DOUBLE_EQ (values.at ("GlobalScaleFactor").getDoubleValue(), 1.5);

    // The next run applies it.
    setScale (1.0f);
    vlib::PersistentGlobalScaleFactor nextRun;
    EXPECT_FLOAT_EQ (currentScale(), 1.5f);
}

TEST_F (GlobalSettingsTest, StoredScaleIsAppliedWithinItsLimits)
{
    struct Case
    {
        const char* stored;
        float applied;
    };

    const Case cases[] = {
        { "1.75", 1.75f },
        { "3.0", 2.0f },
        { "0.25", 0.5f },
        { "0.5", 0.5f },
        { "2", 2.0f },
        { "not a number", 0.5f },
        { "", 0.5f },
        { "nan", 0.5f },
        { "inf", 2.0f },
        { "-inf", 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        writeSettings (file, { { "GlobalScaleFactor", c.stored } });
        setScale (1.0f);

        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), c.applied);
    }
}

TEST_F (GlobalSettingsTest, KeyIsMatchedWithExactCase)
{
    writeSettings (file, { { "globalscalefactor", "1.5" }, { "GLOBALSCALEFACTOR", "1.5" } });
    setScale (1.25f);

    vlib::PersistentGlobalScaleFactor scale;
    EXPECT_FLOAT_EQ (currentScale(), 1.25f);
}

TEST_F (GlobalSettingsTest, TwoEditorsApplyOnceAndStoreOnce)
{
    writeSettings (file, { { "GlobalScaleFactor", "1.25" } });
    vlib::GlobalPropertiesFile observer;
    const auto stored = [&observer] { return observer.getFile().getValue ("GlobalScaleFactor"); };

    auto first = std::make_unique<vlib::PersistentGlobalScaleFactor>();
    EXPECT_FLOAT_EQ (currentScale(), 1.25f);

    setScale (1.75f);
    auto second = std::make_unique<vlib::PersistentGlobalScaleFactor>();
    EXPECT_FLOAT_EQ (currentScale(), 1.75f) << "opening the second editor applies nothing";

    first.reset();
    EXPECT_EQ (stored(), "1.25") << "closing the first editor stores nothing";

    setScale (0.75f);
    second.reset();
    EXPECT_EQ (stored(), "0.75") << "closing the last editor stores the scale of that moment";
}

TEST_F (GlobalSettingsTest, UnreadableFileGivesDefaultsAndIsReplacedOnTheNextSave)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("\x01\x02 this is no properties file \xff"));
    setScale (1.25f);

    {
        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), 1.25f);
        EXPECT_EQ (vlib::GlobalPropertiesFile().getFile().getAllProperties().size(), 0);
        setScale (0.75f);
    }

    EXPECT_TRUE (isBinaryPropertiesFile (file));
    EXPECT_EQ (readSettings (file), (Settings { { "GlobalScaleFactor", "0.75" } }));
}

TEST_F (GlobalSettingsTest, XmlFileIsReadAndRewrittenAsBinary)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<PROPERTIES><VALUE name=\"GlobalScaleFactor\" val=\"1.5\"/></PROPERTIES>\n"));
    {
        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), 1.5f);
        setScale (1.25f);
    }

    EXPECT_TRUE (isBinaryPropertiesFile (file));
    EXPECT_EQ (readSettings (file)["GlobalScaleFactor"], "1.25");
}

TEST_F (GlobalSettingsTest, UnchangedRunDoesNotRewriteTheFile)
{
    // A run in which the same scale is kept, no update check is due and the latest
    // version stays the built-in one.
    const auto now = juce::Time::getCurrentTime();
    writeSettings (file, { { "GlobalScaleFactor", "1.5" },
                           { "LatestVersionCheckYear", juce::String (now.getYear()) },
                           { "LatestVersionCheckMonth", juce::String (now.getMonth()) },
                           { "LatestVersionCheckDay", juce::String (now.getDayOfMonth()) },
                           { "LatestVersionCheckHours", juce::String (now.getHours()) },
                           { "LatestVersionCheckMinutes", juce::String (now.getMinutes()) },
                           { "LatestCheckedVersion", "3.0.6" } });

    const juce::Time longAgo (2020, 0, 1, 12, 0, 0, 0, true);
    ASSERT_TRUE (file.setLastModificationTime (longAgo));
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    {
        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), 1.5f);

        vlib::VersionChecker checker;
        EXPECT_FALSE (checker.shouldCheck.load());
    }

    EXPECT_EQ (file.getLastModificationTime(), longAgo);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
}
