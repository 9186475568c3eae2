/*
 * Exercises the settings file through real loads and saves, then checks both the desktop's scale
 * and what lies on disk. Opening the first handle loads the file and applies the stored scale, and
 * closing the last one saves, so the tests use scopes and reset pointers to play the start and end
 * of a run. The desktop's scale belongs to the whole process, which is why tests set it to a known
 * value before opening a handle. The larger tests go through tables of cases that each put a
 * different file, link, pipe or file system in place, and some also bound the time that opening
 * and closing take.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/helpers/SettingsTestSupport.h"
#include "vlib/services/GlobalPropertiesFile.h"
#include "vlib/services/PersistentGlobalScaleFactor.h"
#include "vlib/services/VersionChecker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

// Frees a reader stuck on the FIFO after a while, so that a fault shows as a slow
// opening rather than as a test that never ends. It waits twice the time the opening
// may take, so a stuck opening always breaks the bound.
class FifoReleaser : private juce::Thread
{
public:
    // The thread starts in the body, after fifo has been initialised, because run may read it at
    // once.
    explicit FifoReleaser (const juce::File& f) : juce::Thread ("FIFO releaser"), fifo (f)
    {
        startThread();
    }

    // Stopping has to happen here, while fifo still exists for run to use. It also wakes the
    // thread from its wait, so a test that was not stuck does not sit out the delay.
    ~FifoReleaser() override { stopThread (5000); }

private:
    void run() override
    {
        wait ((int) (2 * maximumSettingsWaitMs));

        // With O_NONBLOCK an open for writing fails at once when no reader has the FIFO open.
        // Without it the thread would block in open and not see the request to exit. The loop goes
        // on after a success, as the reader may open the FIFO again.
        while (! threadShouldExit())
        {
            // Succeeds only while a reader waits; closing then gives it the end of the file.
            if (const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);

            wait (50);
        }
    }

    const juce::File fifo;
};

// What lies at the settings' place, so a test sees whether it was replaced.
juce::String describe (const juce::File& file)
{
    namespace fs = std::filesystem;
    const fs::path path (file.getFullPathName().toStdString());
    // With an error code the calls report a missing path as a file type instead of throwing.
    std::error_code error;

    // symlink_status looks at the link itself and status at what it leads to, so a link to a FIFO
    // is described as a link plus the type of a FIFO. Replacing the link by a regular file changes
    // both parts.
    juce::String text (fs::is_symlink (fs::symlink_status (path, error)) ? "a link to " : "");
    const auto status = fs::status (path, error);
    text << "type " << (int) status.type();

    // Size and time are added for regular files only; for anything else the type alone is
    // compared.
    if (fs::is_regular_file (status))
        text << ", " << file.getSize() << " bytes, changed " << file.getLastModificationTime().toMilliseconds();

    return text;
}

// Keys and values are written without escaping, so they must already be valid inside an XML
// attribute. The document type case relies on this to get an entity reference into a value. The
// document type itself goes between the XML declaration and the root element, the place XML allows
// it.
juce::String makeXmlProperties (const Entries& entries, const juce::String& documentType = {})
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << documentType << "<PROPERTIES>\n";

    for (const auto& [key, value] : entries)
        text << "  <VALUE name=\"" << key << "\" val=\"" << value << "\"/>\n";

    text << "</PROPERTIES>\n";
    return text.toString();
}

// A binary file of exactly the given size: the entries and a padding key that fills it.
juce::MemoryBlock makeBinaryPropertiesOfSize (Entries entries, juce::int64 size)
{
    // The size is measured with an empty padding value first, and the value is then lengthened by
    // what is missing. If the entries take 100 bytes and 1000 are wanted, the padding becomes 900
    // letters. This needs a format in which a letter adds one byte, so the data is not packed, and
    // a size no smaller than the one measured.
    entries.emplace_back ("Padding", juce::String());
    const auto paddingLength = size - (juce::int64) makeBinaryProperties (entries).getSize();
    entries.back().second = juce::String::repeatedString ("a", (int) paddingLength);
    return makeBinaryProperties (entries);
}

// The keys run from Key0 to Key(count - 1), so none repeats; a count of zero gives no entries.
Entries numberedKeys (int count, const juce::String& value)
{
    Entries entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back ("Key" + juce::String (i), value);

    return entries;
}

// The scale is reset on both sides of a test because it outlives the fixture: a value left by one
// test would otherwise be stored or compared by the next.
class GlobalSettingsTest : public ::testing::Test
{
protected:
    GlobalSettingsTest() { setScale (1.0f); }
    ~GlobalSettingsTest() override { setScale (1.0f); }

    // Must stay declared before file, whose initialiser asks it for the path.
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

    // A location remembered from the check above would fail here, so it has to be worked out again
    // after the variable changes.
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
            // Set through the second handle and read through the first once the second is gone,
            // which works only if both reach the same object.
            second.getFile().setValue ("Probe", "written");
        }

        // The first handle still holds the object, so neither the new value nor the end of the
        // second handle may have caused a save.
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
    // Differs from the fixture's 1.0, so a default applied on opening would be noticed.
    setScale (1.25f);
    {
        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), 1.25f);
    }

    // The scale in use is stored on closing even though nothing changed it during the run.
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
    // Checked before the lookup below, because at throws for a missing key.
    ASSERT_EQ (values.count ("GlobalScaleFactor"), 1u);
    EXPECT_DOUBLE_EQ (values.at ("GlobalScaleFactor").getDoubleValue(), 1.5);

    // The next run applies it.
    setScale (1.0f);
    // The scale was put back to 1.0 just before, so 1.5 can come only from the file.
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

    // The limits are 0.5 and 2: a stored 3.0 gives 2.0 and 0.25 gives 0.5. Texts without a number
    // and NaN end at the lower limit, the infinities at the limit on their side.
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
        // No case expects 1.0, so a stored value that was not applied fails the check.
        setScale (1.0f);

        // This handle goes at the end of each pass, so the next pass loads the file it has written
        // itself.
        vlib::PersistentGlobalScaleFactor scale;
        EXPECT_FLOAT_EQ (currentScale(), c.applied);
    }
}

TEST_F (GlobalSettingsTest, KeyIsMatchedWithExactCase)
{
    // Both keys hold 1.5 while the scale is 1.25, so a lookup that ignored case would show at
    // once.
    writeSettings (file, { { "globalscalefactor", "1.5" }, { "GLOBALSCALEFACTOR", "1.5" } });
    setScale (1.25f);

    vlib::PersistentGlobalScaleFactor scale;
    EXPECT_FLOAT_EQ (currentScale(), 1.25f);
}

TEST_F (GlobalSettingsTest, TwoEditorsApplyOnceAndStoreOnce)
{
    writeSettings (file, { { "GlobalScaleFactor", "1.25" } });
    // Made after the file is written, so that it loads the 1.25. It keeps the shared object alive,
    // which lets the test see what each editor stores without waiting for a save.
    vlib::GlobalPropertiesFile observer;
    const auto stored = [&observer] { return observer.getFile().getValue ("GlobalScaleFactor"); };

    // Held by pointers so that the first editor can close before the second, an order that scopes
    // cannot give.
    auto first = std::make_unique<vlib::PersistentGlobalScaleFactor>();
    EXPECT_FLOAT_EQ (currentScale(), 1.25f);

    setScale (1.75f);
    auto second = std::make_unique<vlib::PersistentGlobalScaleFactor>();
    EXPECT_FLOAT_EQ (currentScale(), 1.75f) << "opening the second editor applies nothing";

    first.reset();
    EXPECT_EQ (stored(), "1.25") << "closing the first editor stores nothing";

    // Set between the two closings: 0.75 can have been stored only by the second.
    setScale (0.75f);
    second.reset();
    EXPECT_EQ (stored(), "0.75") << "closing the last editor stores the scale of that moment";
}

TEST_F (GlobalSettingsTest, UnreadableFileGivesDefaultsAndIsReplacedOnTheNextSave)
{
    // The folder must exist before a file can be put in it.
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
    // The whole map is compared, so a key picked out of the unreadable text would fail as well.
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
        // Differs from the 1.5 in the file, so that closing has something new to save.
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
    // The month is stored as getMonth gives it, counted from 0. With the last check dated to this
    // moment, none is due.
    writeSettings (file, { { "GlobalScaleFactor", "1.5" },
                           { "LatestVersionCheckYear", juce::String (now.getYear()) },
                           { "LatestVersionCheckMonth", juce::String (now.getMonth()) },
                           { "LatestVersionCheckDay", juce::String (now.getDayOfMonth()) },
                           { "LatestVersionCheckHours", juce::String (now.getHours()) },
                           { "LatestVersionCheckMinutes", juce::String (now.getMinutes()) },
                           { "LatestCheckedVersion", "3.0.6" } });

    // A rewrite with the very same bytes would escape a comparison of contents, but it would move
    // the modification time away from this old one.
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

TEST_F (GlobalSettingsTest, FileUnfitToReadIsNotReadHoldsNothingUpAndIsReplacedOnlyWhenRegular)
{
    const auto folder = file.getParentDirectory();
    // Lies in the settings' own folder, so the relative name "pipe" in the link and in the
    // document type leads to it.
    const auto pipe = folder.getChildFile ("pipe");
    // A failed ASSERT leaves only the lambda it stands in, not the test; the case then goes on and
    // is judged by the checks in the loop.
    const auto makePipe = [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); };
    const auto makeLink = [] (const juce::String& target, const juce::File& link) { ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0); };
    const auto write = [] (const juce::File& f, const juce::MemoryBlock& data) { ASSERT_TRUE (f.replaceWithData (data.getData(), data.getSize())); };
    // The oversized files all carry this scale, so one that was read after all would show as 1.5
    // instead of 1.0.
    const Entries scale { { "GlobalScaleFactor", "1.5" } };
    const auto withScale = [&scale] (Entries entries) {
        entries.insert (entries.end(), scale.begin(), scale.end());
        return entries;
    };

    struct Case
    {
        const char* name;
        std::function<void()> make;
        // The pipe on which a reader could get stuck. A default File does not exist, so cases
        // without a pipe start no releaser.
        juce::File fifo;
        bool replaced; // a regular file is replaced by the next save; anything else is left alone
    };

    // clang-format off
    const Case cases[] = {
        { "a FIFO", [&] { makePipe (file); }, file, false },
        { "a link to a FIFO", [&] { makePipe (pipe); makeLink ("pipe", file); }, pipe, false },
        { "a folder", [&] { file.createDirectory(); }, {}, false },
        { "a link to a device", [&] { makeLink ("/dev/zero", file); }, {}, false },
        { "100,000 keys", [&] { write (file, makeBinaryProperties (withScale (numberedKeys (100000, "value")))); }, {}, true },
        { "6 MB of XML", [&] { file.replaceWithText (makeXmlProperties (withScale (numberedKeys (150000, "value")))); }, {}, true },
        { "4 MB packed", [&]
          {
              // Random digits pack far worse than a repeated letter, so this file stays large on
              // disk even when packed. The fixed seed gives the same data in each run.
              juce::Random random (7);
              Entries entries;
              for (int i = 0; i < 120000; ++i)
                  entries.emplace_back ("Key" + juce::String (i), juce::String::toHexString (random.nextInt64()) + juce::String::toHexString (random.nextInt64()));

              write (file, makeBinaryProperties (withScale (entries), true));
          }, {}, true },
        { "a small packed file that unpacks to 8 MB", [&]
          {
              auto entries = scale;
              // 8 << 20 is 8388608 letters, which pack into very little. A bound on the file's
              // size alone would let this one through.
              entries.emplace_back ("Padding", juce::String::repeatedString ("a", 8 << 20));
              write (file, makeBinaryProperties (entries, true));
          }, {}, true },
        { "XML whose document type has the reader read a FIFO", [&]
          {
              makePipe (pipe);
              // The entity could be defined only in the external document type, which is the pipe.
              // A reader that tries to resolve it opens the pipe and waits there.
              file.replaceWithText (makeXmlProperties ({ { "GlobalScaleFactor", "&scale;" } }, "<!DOCTYPE PROPERTIES SYSTEM \"pipe\">\n"));
          }, pipe, true },
        { "one byte over the size bound", [&]
          {
              // The smallest size that must be refused; the test of sane files takes one at
              // exactly the bound.
              write (file, makeBinaryPropertiesOfSize (scale, vlib::GlobalPropertiesFile::maximumFileBytes + 1));
          }, {}, true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes whatever the previous case left, including pipes and links, so that each case
        // builds its own place.
        folder.deleteRecursively();
        folder.createDirectory();
        c.make();

        const juce::Time longAgo (2020, 0, 1, 12, 0, 0, 0, true);
        file.setLastModificationTime (longAgo);
        const auto before = describe (file);
        setScale (1.0f);

        // Started before the opening and kept to the end of the pass, so it covers the closing and
        // the next run too.
        const std::unique_ptr<FifoReleaser> releaser (c.fifo.exists() ? new FifoReleaser (c.fifo) : nullptr);

        const auto openedAt = juce::Time::getMillisecondCounter();
        auto editor = std::make_unique<EditorSettings>();
        // The counter is unsigned, so the difference stays right even if it wraps round between
        // the two readings.
        EXPECT_LT (juce::Time::getMillisecondCounter() - openedAt, maximumSettingsWaitMs);

        EXPECT_FLOAT_EQ (currentScale(), 1.0f) << "nothing is read";
        // Gives the closing a new value to save, so leaving a pipe, folder or device alone is put
        // to the test.
        setScale (1.25f);

        const auto closedAt = juce::Time::getMillisecondCounter();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - closedAt, maximumSettingsWaitMs);

        if (! c.replaced)
        {
            EXPECT_EQ (describe (file), before);
            continue;
        }

        // The new file holds this run's values alone, and the next run finds them: the
        // scale, and an update check that is not due again.
        const auto rewritten = isBinaryPropertiesFile (file) && file.getSize() <= vlib::GlobalPropertiesFile::maximumFileBytes;
        EXPECT_TRUE (rewritten) << "still " << describe (file);
        // Reading the old file back would only add failures that follow from this one.
        if (! rewritten)
            continue;

        const auto stored = readSettings (file);
        EXPECT_EQ (stored.count ("GlobalScaleFactor") ? stored.at ("GlobalScaleFactor") : juce::String(), "1.25");

        // Keys beginning with "Latest" may be there because this run keeps its update check under
        // them. Anything else, such as Key0 or Padding, would have been carried over from the file
        // that must not be read.
        juce::StringArray otherKeys;
        for (const auto& entry : stored)
            if (entry.first != "GlobalScaleFactor" && ! entry.first.startsWith ("Latest"))
                otherKeys.add (entry.first);

        EXPECT_TRUE (otherKeys.isEmpty()) << otherKeys.joinIntoString (", ");

        setScale (1.0f);
        EditorSettings nextRun;
        EXPECT_FLOAT_EQ (currentScale(), 1.25f);
        EXPECT_FALSE (nextRun.checker.shouldCheck.load());
    }
}

TEST_F (GlobalSettingsTest, SaveThatCannotBeWrittenWholeKeepsTheOldFile)
{
    const auto root = settings.getFolder();
    // The padding takes the file past 10000 bytes, so the 4096 left free in one of the cases hold
    // only part of a new one.
    const Entries old { { "GlobalScaleFactor", "1.5" }, { "OtherKey", "kept" }, { "Padding", juce::String::repeatedString ("a", 10000) } };

    struct Case
    {
        const char* name;
        std::function<bool (PrivateMounts&)> spoil;
    };

    // The old file fits; a new one, as large, does not.
    const Case cases[] = {
        { "a full file system", [&] (PrivateMounts&) { return fillFileSystem (root, 0); } },
        { "room for part of the file", [&] (PrivateMounts&) { return fillFileSystem (root, 4096); } },
        { "a read-only file system", [&] (PrivateMounts& mounts) { return mounts.makeReadOnly (root); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PrivateMounts mounts;
        if (! mounts.mount (root, 64))
        {
            // Lacking the permission to mount says nothing about the settings, so the test is
            // skipped; any other problem with the mount fails it.
            if (! mounts.isPermitted())
                GTEST_SKIP() << "no file system of the test's own: " << mounts.getProblem();

            FAIL() << mounts.getProblem();
        }

        // Done after mounting, because a mount hides what the folder held before.
        file.getParentDirectory().createDirectory();
        const auto oldData = makeBinaryProperties (old);
        ASSERT_TRUE (file.replaceWithData (oldData.getData(), oldData.getSize()));
        // Comes after the old file is written, since a full or read-only file system would not
        // take it.
        ASSERT_TRUE (c.spoil (mounts));
        setScale (1.0f);

        const auto openedAt = juce::Time::getMillisecondCounter();
        auto editor = std::make_unique<EditorSettings>();
        EXPECT_LT (juce::Time::getMillisecondCounter() - openedAt, maximumSettingsWaitMs);
        // Reading must still work where saving cannot, so the stored scale is applied as usual.
        EXPECT_FLOAT_EQ (currentScale(), 1.5f);
        setScale (1.25f);

        const auto closedAt = juce::Time::getMillisecondCounter();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - closedAt, maximumSettingsWaitMs);

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (after, oldData) << "the old file is kept byte for byte; " << after.getSize() << " bytes are left of " << oldData.getSize();

        // Nothing half-written is left beside it to take up the room.
        for (const auto& child : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
            EXPECT_TRUE (child == file || child.getFileName() == vlib::GlobalPropertiesFile::lockName) << child.getFileName();
    }
}

TEST_F (GlobalSettingsTest, SaneFileIsReadInEveryFormAndItsOtherKeysSurvive)
{
    // OtherKey stands for a setting this code does not know: it has to survive being loaded and
    // written back.
    const Entries values { { "OtherKey", "kept" }, { "GlobalScaleFactor", "1.5" } };
    const auto write = [this] (const juce::MemoryBlock& data) { ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize())); };

    struct Case
    {
        const char* name;
        std::function<void()> make;
    };

    // clang-format off
    const Case cases[] = {
        { "binary", [&] { write (makeBinaryProperties (values)); } },
        { "packed binary", [&] { write (makeBinaryProperties (values, true)); } },
        { "XML", [&] { ASSERT_TRUE (file.replaceWithText (makeXmlProperties (values))); } },
        { "a link to a binary file", [&]
          {
              const auto data = makeBinaryProperties (values);
              ASSERT_TRUE (file.getSiblingFile ("elsewhere.bin").replaceWithData (data.getData(), data.getSize()));
              ASSERT_EQ (::symlink ("elsewhere.bin", file.getFullPathName().toRawUTF8()), 0);
          } },
        { "many keys, just within the size bound", [&]
          {
              auto entries = numberedKeys (1000, "v");
              entries.insert (entries.end(), values.begin(), values.end());
              write (makeBinaryPropertiesOfSize (entries, vlib::GlobalPropertiesFile::maximumFileBytes));
              // Confirms that the padding hit the bound exactly; a file one byte larger would be
              // refused and a smaller one would not test the limit.
              ASSERT_EQ (file.getSize(), vlib::GlobalPropertiesFile::maximumFileBytes);
          } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.getParentDirectory().deleteRecursively();
        file.getParentDirectory().createDirectory();
        c.make();
        setScale (1.0f);

        {
            EditorSettings editor;
            EXPECT_FLOAT_EQ (currentScale(), 1.5f);
            // Makes the save necessary, so OtherKey below must have come through a rewrite.
            setScale (1.25f);
        }

        const auto stored = readSettings (file);
        // A missing key is turned into an empty text, so it fails the comparison instead of
        // throwing out of the loop.
        EXPECT_EQ (stored.count ("OtherKey") ? stored.at ("OtherKey") : juce::String(), "kept");
        EXPECT_EQ (stored.count ("GlobalScaleFactor") ? stored.at ("GlobalScaleFactor") : juce::String(), "1.25");
    }
}
