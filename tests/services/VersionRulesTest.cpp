/*
 * Pins down when a version check falls due, how version texts compare, and what a checker reads
 * from and writes back to the stored settings. The plain TEST cases call static functions on
 * values held in memory. The fixture cases write a settings file, let a checker live inside a
 * nested scope and read the file once that scope has closed, because the file is written when the
 * last handle on the settings goes. Their expectations rest on 3.0.6 being the running version.
 */
#include <gtest/gtest.h>

#include "tests/helpers/SettingsTestSupport.h"
#include "tests/helpers/VersionTexts.h"
#include "vlib/services/VersionChecker.h"

using namespace services_testing;

namespace
{

// Months count from 0 as in juce::Time, so month 5 is June and month 0 is January. The final true
// makes the fields local time, the same reading that the getters used further down give.
juce::Time localTime (int year, int month, int day, int hours, int minutes, int seconds = 0, int milliseconds = 0)
{
    return { year, month, day, hours, minutes, seconds, milliseconds, true };
}

juce::PropertySet storedCheckTime (juce::Time time)
{
    juce::PropertySet settings;
    vlib::VersionChecker::storeCheckTime (settings, time);
    return settings;
}

class VersionRulesTest : public ::testing::Test
{
protected:
    // Must stay declared above file, which is initialised from it. Every test gets a new fixture
    // object, so no test starts from the settings another one left.
    SettingsFolder settings;
    const juce::File file = settings.getSettingsFile();
};

} // namespace

TEST (VersionCheckDue, SixHoursAfterTheStoredTimeToTheMillisecond)
{
    const auto stored = storedCheckTime (localTime (2024, 5, 12, 10, 0));

    EXPECT_FALSE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 10, 0)));
    EXPECT_FALSE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 15, 59, 59, 999)));
    // Exactly six hours is still too early: the comparison is strict, and one millisecond more
    // tips it.
    EXPECT_FALSE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 16, 0, 0, 0)));
    EXPECT_TRUE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 16, 0, 0, 1)));
    EXPECT_TRUE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 13, 9, 0)));
}

TEST (VersionCheckDue, StoredTimeKeepsWholeMinutesOnly)
{
    // 10:00:59 is stored as 10:00, so six hours later to the minute is already past it.
    const auto stored = storedCheckTime (localTime (2024, 5, 12, 10, 0, 59, 500));
    // Only 5 h 59 min and about half a second after the real time of 10:00:59.5, yet due, since
    // the dropped seconds move the start of the wait back to 10:00:00.
    EXPECT_TRUE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 16, 0, 0, 1)));
}

TEST (VersionCheckDue, StoredTimeInTheFutureWaitsSixHoursPastIt)
{
    // The clock was set back: the stored time lies two hours ahead of now.
    const auto stored = storedCheckTime (localTime (2024, 5, 12, 12, 0));

    // Due after 18:00, which is eight hours from this clock reading: two to reach the stored 12:00
    // and six more. A stored time ahead of the clock neither forces a check nor blocks it for
    // good.
    EXPECT_FALSE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 10, 0)));
    EXPECT_FALSE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 18, 0)));
    EXPECT_TRUE (vlib::VersionChecker::isCheckDue (stored, localTime (2024, 5, 12, 18, 0, 0, 1)));
}

TEST (VersionCheckDue, NothingStoredCountsAsTheStartOf1970)
{
    const juce::PropertySet empty;
    EXPECT_TRUE (vlib::VersionChecker::isCheckDue (empty, juce::Time::getCurrentTime()));
    // The start of 1970 is midnight in local time, so the limit lies at 06:00 local in whatever
    // zone the test runs.
    EXPECT_FALSE (vlib::VersionChecker::isCheckDue (empty, localTime (1970, 0, 1, 6, 0)));
    EXPECT_TRUE (vlib::VersionChecker::isCheckDue (empty, localTime (1970, 0, 1, 6, 0, 0, 1)));
}

TEST_F (VersionRulesTest, NoStoredTimeMakesACheckDueAndStoresTheTimeAtOnce)
{
    // The checker reads the clock somewhere between these two readings. The minute may turn in
    // between, so the stored fields may match either reading, but all five must match the same
    // one.
    const auto before = juce::Time::getCurrentTime();
    auto checker = std::make_unique<vlib::VersionChecker>();
    const auto after = juce::Time::getCurrentTime();

    EXPECT_TRUE (checker->shouldCheck.load());

    const auto storedMatches = [] (const juce::PropertySet& values, juce::Time t) {
        return values.getIntValue ("LatestVersionCheckYear") == t.getYear()
            && values.getIntValue ("LatestVersionCheckMonth") == t.getMonth()
            && values.getIntValue ("LatestVersionCheckDay") == t.getDayOfMonth()
            && values.getIntValue ("LatestVersionCheckHours") == t.getHours()
            && values.getIntValue ("LatestVersionCheckMinutes") == t.getMinutes();
    };

    // Stored in the shared settings at once; the file follows when the last handle goes.
    {
        // This handle has to go before the checker does. If it lived on, the reset below would not
        // release the last handle and the file would not be written yet.
        const vlib::GlobalPropertiesFile shared;
        EXPECT_TRUE (storedMatches (shared.getFile(), before) || storedMatches (shared.getFile(), after));
        EXPECT_FALSE (file.exists());
    }

    checker.reset();

    // The file gives its values as text. Copied into a PropertySet, they can go through the same
    // lambda, whose getIntValue turns them back into numbers.
    juce::PropertySet written;
    for (const auto& [key, value] : readSettings (file))
        written.setValue (key, value);

    EXPECT_TRUE (storedMatches (written, before) || storedMatches (written, after));
}

TEST_F (VersionRulesTest, CheckNotDueLeavesTheStoredTimeAlone)
{
    // An hour ahead leaves about seven hours until a check is due, so neither the dropped seconds
    // nor a slow run can change the answer.
    const auto soon = juce::Time::getCurrentTime() + juce::RelativeTime::hours (1);
    Settings stored { { "LatestVersionCheckYear", juce::String (soon.getYear()) },
                      { "LatestVersionCheckMonth", juce::String (soon.getMonth()) },
                      { "LatestVersionCheckDay", juce::String (soon.getDayOfMonth()) },
                      { "LatestVersionCheckHours", juce::String (soon.getHours()) },
                      { "LatestVersionCheckMinutes", juce::String (soon.getMinutes()) } };
    writeSettings (file, stored);

    {
        vlib::VersionChecker checker;
        EXPECT_FALSE (checker.shouldCheck.load());
    }

    // The checker adds this one entry as it goes. Comparing the whole set also shows that the five
    // time fields are unchanged and that no other key has appeared.
    stored["LatestCheckedVersion"] = "3.0.6";
    EXPECT_EQ (readSettings (file), stored);
}

TEST_F (VersionRulesTest, DamagedYearIsStillAnsweredSafely)
{
    // A year beyond the calendar's counts as its last year, a time still to come, so no
    // check is due and the stored time stays; one before it counts as its first, so a
    // check is due and the present time replaces the damaged one.
    const struct
    {
        const char* year;
        bool due;
    } cases[] = { { "2147483647", false }, { "99999999999999", false }, { "-2147483000", true }, { "0", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.year);
        const Settings stored { { "LatestVersionCheckYear", c.year } };
        writeSettings (file, stored);

        const auto now = juce::Time::getCurrentTime();
        {
            vlib::VersionChecker checker;
            EXPECT_EQ (checker.shouldCheck.load(), c.due);
        }

        const auto written = readSettings (file);
        // An assertion rather than an expectation, because at() below throws when the key is
        // missing.
        ASSERT_EQ (written.count ("LatestVersionCheckYear"), 1u);
        EXPECT_EQ (written.at ("LatestVersionCheckYear"), c.due ? juce::String (now.getYear()) : juce::String (c.year));
    }
}

TEST_F (VersionRulesTest, OneInstancePerProcessMadeAgainAfterDeletion)
{
    auto* first = vlib::VersionChecker::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (vlib::VersionChecker::getInstance(), first);
    EXPECT_EQ (vlib::VersionChecker::getInstanceWithoutCreating(), first);
    // Due because this test's settings start out empty. Making the instance stores the present
    // time, which the second instance then finds.
    EXPECT_TRUE (first->shouldCheck.load());

    vlib::VersionChecker::deleteInstance();
    EXPECT_EQ (vlib::VersionChecker::getInstanceWithoutCreating(), nullptr);

    // The successor judges the time its predecessor stored: not due.
    auto* second = vlib::VersionChecker::getInstance();
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->shouldCheck.load());
    // The instance is not owned by the test, so without this it would live on into later tests
    // with state from this one.
    vlib::VersionChecker::deleteInstance();
}

TEST (VersionComparison, NumberByNumberFromTheLeft)
{
    struct Case
    {
        const char* text;
        bool newer;
    };

    const Case cases[] = {
        { "3.0.7", true },
        { "3.1", true },
        { "4", true },
        { "3.0.10", true },
        { "3.0.6.1", true },
        { "10.0.0", true },
        { "3.0.5", false },
        { "2.99.99", false },
        { "3.0", false },
        { "3.0.6.0", false },
        { "3.0.6", false },
        { "3.00.006", false },
        { "3..7", true },
        { ".", false },
        { "3.0.6.", false },
        // Numbers past the 32-bit range compare by their value, not a wrapped one.
        { "3.0.4294967302", true },
        { "4294967299", true },
        { "99999999999999999999999", true },
        { "3.0.000000000000000000007", true },
        { "2.99999999999999999999", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (vlib::VersionChecker::isNewerVersion (c.text, "3.0.6"), c.newer);
    }
}

TEST_F (VersionRulesTest, StoredNewerVersionShowsAtOnceAndIsStoredAgain)
{
    // A check is not due, so nothing but the stored text can give the notice.
    const auto now = juce::Time::getCurrentTime();
    writeSettings (file, { { "LatestVersionCheckYear", juce::String (now.getYear()) },
                           { "LatestVersionCheckMonth", juce::String (now.getMonth()) },
                           { "LatestVersionCheckDay", juce::String (now.getDayOfMonth()) },
                           { "LatestVersionCheckHours", juce::String (now.getHours()) },
                           { "LatestVersionCheckMinutes", juce::String (now.getMinutes()) },
                           { "LatestCheckedVersion", "3.1.0" } });
    {
        vlib::VersionChecker checker;
        EXPECT_FALSE (checker.shouldCheck.load());

        const auto status = checker.getStatus();
        EXPECT_TRUE (status.updateAvailable);
        EXPECT_EQ (status.latestVersion, "3.1.0");

        // Spoils the shared value while the checker is alive. Finding 3.1.0 in the file afterwards
        // proves that the checker wrote it again on its way out, not that the old entry merely
        // survived.
        vlib::GlobalPropertiesFile().getFile().setValue ("LatestCheckedVersion", "overwritten");
    }

    EXPECT_EQ (readSettings (file)["LatestCheckedVersion"], "3.1.0");
}

TEST_F (VersionRulesTest, StoredTextThatIsNoNewerVersionGivesNoNotice)
{
    // Being newer is not enough for a stored text. 3..7 wins in the comparison test above but is
    // refused here for its form, as are 3.0.07, 3.0.7.1.1 and 3.0.100000. In each case the running
    // version replaces the text.
    const auto twoHundredDots = "4" + juce::String::repeatedString (".", 200) + "1";
    const auto twoHundredDigits = juce::String::repeatedString ("7", 200);

    // The two long strings are named variables because the list holds bare pointers into them,
    // which must stay valid for the whole loop.
    for (const juce::String stored : { "3.0.5", "3.0.6", "3.0.7\n", "garbage", "", "3..7", "3.0.7.", "3.0.07", "3.0.7.1.1",
                                       "3.0.100000", twoHundredDots.toRawUTF8(), twoHundredDigits.toRawUTF8() })
    {
        SCOPED_TRACE (stored);
        writeSettings (file, { { "LatestCheckedVersion", stored } });

        {
            vlib::VersionChecker checker;
            EXPECT_FALSE (checker.getStatus().updateAvailable);
        }

        EXPECT_EQ (readSettings (file)["LatestCheckedVersion"], "3.0.6");
    }
}

TEST_F (VersionRulesTest, OnlyPlainVersionsOfAnyLengthAreTakenAndStored)
{
    // Held throughout, so the settings stay in memory from one checker to the next.
    const vlib::GlobalPropertiesFile shared;
    auto& values = shared.getFile();
    const auto nowhere = makeRefusingUrl();

    for (const auto& v : makeVersionTextsOfEveryLength())
    {
        SCOPED_TRACE (v.text);

        // As an earlier run would have stored it...
        values.setValue ("LatestCheckedVersion", v.text);
        {
            vlib::VersionChecker checker (nowhere);
            const auto atStart = checker.getStatus();
            // Form and order are judged apart: a plain but older text, say 3.0.5, is still
            // reported as the latest version, only without a notice.
            EXPECT_EQ (atStart.updateAvailable, v.plain && v.newer);
            EXPECT_EQ (atStart.latestVersion, v.plain ? v.text : juce::String());

            // ...and as the server's reply, once a newer version is known.
            checker.setLatestVersion ("3.0.9");
            checker.setLatestVersion (v.text);
            const auto afterReply = checker.getStatus();
            // A text that is not plain is ignored, so 3.0.9 and its notice stay. A plain one
            // replaces 3.0.9 even when it is older, and the notice then goes.
            EXPECT_EQ (afterReply.updateAvailable, ! v.plain || v.newer);
            EXPECT_EQ (afterReply.latestVersion, v.plain ? v.text : juce::String ("3.0.9"));
        }

        // What the checker leaves behind is the newest version it accepted, but never less than
        // the running one: a plain older text ends up as 3.0.6.
        EXPECT_EQ (values.getValue ("LatestCheckedVersion"), v.plain ? (v.newer ? v.text : juce::String ("3.0.6")) : juce::String ("3.0.9"));

        // A failure stays set for the rest of the test, so this stops at the first bad text
        // instead of repeating the report for those that follow.
        if (HasFailure())
            break;
    }
}
