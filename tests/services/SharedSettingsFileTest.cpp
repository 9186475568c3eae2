#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/helpers/MessageLoop.h"
#include "tests/helpers/SettingsTestSupport.h"
#include "vlib/services/GlobalPropertiesFile.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace services_testing;

namespace
{

std::unique_ptr<juce::ChildProcess> startWriter (juce::StringArray arguments)
{
    auto writer = std::make_unique<juce::ChildProcess>();
    arguments.insert (0, CALMOR_PROPERTIES_WRITER);
    return writer->start (arguments, juce::ChildProcess::wantStdErr) ? std::move (writer) : nullptr;
}

std::unique_ptr<juce::ChildProcess> startWriter (const juce::String& key, int rounds)
{
    return startWriter ({ key, juce::String (rounds) });
}

// Takes the settings' lock, or the one of that name, in a process of its own, for far
// longer than opening and closing the settings may take.
std::unique_ptr<juce::ChildProcess> startLockHolder (const juce::String& lockName = vlib::GlobalPropertiesFile::getLockName())
{
    return startWriter ({ "--hold-lock", juce::String (4 * maximumSettingsWaitMs), lockName });
}

// True while another process holds the lock; this process holds no handle meanwhile.
bool isLockHeldElsewhere (const juce::String& lockName = vlib::GlobalPropertiesFile::getLockName())
{
    juce::InterProcessLock probe (lockName);
    if (! probe.enter (0))
        return true;

    probe.exit();
    return false;
}

// The child's settings folder is this process's: it inherits the environment.
class SharedSettingsFileTest : public ::testing::Test
{
protected:
    SharedSettingsFileTest() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    ~SharedSettingsFileTest() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    static float currentScale() { return juce::Desktop::getInstance().getGlobalScaleFactor(); }

    SettingsFolder settings;
    const juce::File file = settings.getSettingsFile();
};

} // namespace

TEST_F (SharedSettingsFileTest, AnotherProcessWaitsForTheLockToLoadAndSave)
{
    juce::InterProcessLock lock (vlib::GlobalPropertiesFile::getLockName());
    auto held = std::make_unique<juce::InterProcessLock::ScopedLockType> (lock);
    ASSERT_TRUE (held->isLocked());

    auto writer = startWriter ("Writer", 1);
    ASSERT_NE (writer, nullptr);

    // Within the time it waits for the lock, the writer cannot load while the lock is held here.
    EXPECT_FALSE (writer->waitForProcessToFinish (300));
    EXPECT_FALSE (file.exists());

    held.reset();

    ASSERT_TRUE (writer->waitForProcessToFinish (30000));
    EXPECT_EQ (writer->getExitCode(), 0u);
    EXPECT_EQ (readSettings (file)["Writer"], "1");
}

TEST_F (SharedSettingsFileTest, ConcurrentProcessesKeepTheFileReadable)
{
    constexpr int numWriters = 4;
    constexpr int rounds = 40;

    std::vector<std::unique_ptr<juce::ChildProcess>> writers;
    for (int i = 0; i < numWriters; ++i)
    {
        writers.push_back (startWriter ("Writer" + juce::String (i), rounds));
        ASSERT_NE (writers.back(), nullptr);
    }

    // Meanwhile this process loads the file as the plug-in does, again and again.
    const auto anyRunning = [&writers] {
        for (auto& w : writers)
            if (w->isRunning())
                return true;
        return false;
    };

    int loads = 0;
    while (anyRunning())
    {
        const vlib::GlobalPropertiesFile reader;
        EXPECT_TRUE (reader.getFile().isValidFile());
        ++loads;
    }

    for (auto& w : writers)
    {
        ASSERT_TRUE (w->waitForProcessToFinish (30000));
        EXPECT_EQ (w->getExitCode(), 0u) << w->readAllProcessOutput();
    }

    // The last save replaces what the others saved before, so not every key need be
    // there; but what is there is whole: the writers' keys only, each with a round
    // number, and the last save's own key at its final round.
    ASSERT_TRUE (isBinaryPropertiesFile (file));
    const auto values = readSettings (file);
    ASSERT_FALSE (values.empty());

    bool someWriterFinished = false;
    for (const auto& [key, value] : values)
    {
        SCOPED_TRACE (key + " = " + value);
        EXPECT_TRUE (key.startsWith ("Writer"));
        EXPECT_TRUE (value.containsOnly ("0123456789"));
        EXPECT_GE (value.getIntValue(), 1);
        EXPECT_LE (value.getIntValue(), rounds);
        someWriterFinished = someWriterFinished || value.getIntValue() == rounds;
    }

    EXPECT_TRUE (someWriterFinished);
    EXPECT_GT (loads, 0);
}

TEST_F (SharedSettingsFileTest, LockHeldElsewhereDelaysOpeningAndClosingByAboutASecondAndNothingIsStored)
{
    struct Case
    {
        const char* name;
        bool heldWhileOpening;
    };

    // Another process takes the lock before the editor opens, or only while it is open.
    const Case cases[] = { { "held from before opening", true }, { "taken while open", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSettings (file, { { "GlobalScaleFactor", "1.5" }, { "OtherKey", "kept" } });
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

        std::unique_ptr<juce::ChildProcess> holder;
        const auto holdLock = [&holder] {
            holder = startLockHolder();
            ASSERT_NE (holder, nullptr);
            ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([] { return isLockHeldElsewhere(); }, 30000));
        };

        if (c.heldWhileOpening)
            holdLock();

        const auto openedAt = juce::Time::getMillisecondCounter();
        auto editor = std::make_unique<EditorSettings>();
        EXPECT_LT (juce::Time::getMillisecondCounter() - openedAt, maximumSettingsWaitMs);

        // Unread while held: the scale stays; read before: the stored one applies.
        EXPECT_FLOAT_EQ (currentScale(), c.heldWhileOpening ? 1.0f : 1.5f);
        juce::Desktop::getInstance().setGlobalScaleFactor (1.25f);

        if (! c.heldWhileOpening)
            holdLock();

        const auto closedAt = juce::Time::getMillisecondCounter();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - closedAt, maximumSettingsWaitMs);

        holder->kill();
        ASSERT_TRUE (holder->waitForProcessToFinish (30000));

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (after, before) << "nothing is stored without the lock";
    }
}

TEST_F (SharedSettingsFileTest, LockByTheSameNameThatAnotherUserHoldsInTheSharedTemporaryFolderIsNoHindrance)
{
    // Where the framework keeps a lock named by a bare name: a temporary folder that every
    // user shares. Here it is a file system of the test's own, so no other process on the
    // machine sees the lock this test takes there.
    juce::File sharedFolder ("/var/tmp");
    if (! sharedFolder.isDirectory())
        sharedFolder = juce::File ("/tmp");

    if (settings.getFolder().isAChildOf (sharedFolder))
        GTEST_SKIP() << "the test's folder lies in " << sharedFolder.getFullPathName();

    PrivateMounts mounts;
    if (! mounts.mount (sharedFolder, 64))
    {
        if (! mounts.isPermitted())
            GTEST_SKIP() << "no file system of the test's own: " << mounts.getProblem();

        FAIL() << mounts.getProblem();
    }

    // Another user's lock file, which another process holds.
    const auto sharedLock = sharedFolder.getChildFile (vlib::GlobalPropertiesFile::lockName);
    ASSERT_TRUE (sharedLock.create());
    const auto* nobody = ::getpwnam ("nobody");
    ASSERT_NE (nobody, nullptr);
    ASSERT_EQ (::chown (sharedLock.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid), 0);

    const auto holder = startLockHolder (vlib::GlobalPropertiesFile::lockName);
    ASSERT_NE (holder, nullptr);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([] { return isLockHeldElsewhere (vlib::GlobalPropertiesFile::lockName); }, 30000));

    writeSettings (file, { { "GlobalScaleFactor", "1.5" }, { "OtherKey", "kept" } });

    // Waiting for that lock would leave the file unread and store nothing.
    const auto openedAt = juce::Time::getMillisecondCounter();
    auto editor = std::make_unique<EditorSettings>();
    EXPECT_LT (juce::Time::getMillisecondCounter() - openedAt, maximumSettingsWaitMs);
    EXPECT_FLOAT_EQ (currentScale(), 1.5f);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.25f);

    const auto closedAt = juce::Time::getMillisecondCounter();
    editor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - closedAt, maximumSettingsWaitMs);

    auto stored = readSettings (file);
    EXPECT_EQ (stored["GlobalScaleFactor"], "1.25");
    EXPECT_EQ (stored["OtherKey"], "kept");

    holder->kill();
    ASSERT_TRUE (holder->waitForProcessToFinish (30000));
}
