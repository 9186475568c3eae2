#include <gtest/gtest.h>

#include "tests/helpers/LocalHttpServer.h"
#include "tests/helpers/SettingsTestSupport.h"
#include "vlib/services/VersionChecker.h"

using namespace services_testing;

namespace
{

// A footer's part: counts the change messages, delivered on the message thread.
struct NoticeCounter : public juce::ChangeListener
{
    explicit NoticeCounter (vlib::VersionChecker& c) : checker (c) { checker.addChangeListener (this); }
    ~NoticeCounter() override { checker.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++count;
        seen = checker.getStatus();
    }

    vlib::VersionChecker& checker;
    int count = 0;
    vlib::VersionChecker::Status seen;
};

// Runs the message loop until the predicate holds or the time is up.
bool dispatchUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

void dispatchFor (int milliseconds)
{
    dispatchUntil ([] { return false; }, milliseconds);
}

class VersionCheckerTest : public ::testing::Test
{
protected:
    // Runs one request, as the checker's thread does, and waits until it is over and
    // any notice has been delivered.
    static void runRequest (vlib::VersionChecker& checker)
    {
        ASSERT_TRUE (checker.startThread());
        ASSERT_TRUE (checker.waitForThreadToExit (30000));
        dispatchFor (50);
    }

    juce::String storedLatestVersion() const { return readSettings (file)["LatestCheckedVersion"]; }

    SettingsFolder settings;
    const juce::File file = settings.getSettingsFile();
};

} // namespace

TEST_F (VersionCheckerTest, FirstFooterStartsOneRequestHalfASecondLaterAndEveryFooterHearsOfANewerVersion)
{
    LocalHttpServer server ("3.0.7");
    vlib::VersionChecker checker (server.getUrl());
    ASSERT_TRUE (checker.shouldCheck.load());

    NoticeCounter firstFooter (checker), secondFooter (checker);

    const auto startedAt = juce::Time::getMillisecondCounter();
    for (int footer = 0; footer < 2; ++footer)
        if (checker.shouldCheck.exchange (false))
            checker.delayedStarter.startTimer (500);

    ASSERT_TRUE (dispatchUntil ([&] { return firstFooter.count > 0 && secondFooter.count > 0; }, 30000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - startedAt, 450u);

    dispatchFor (700);
    EXPECT_EQ (server.getRequestLines(), juce::StringArray ("GET /latestversions/calmorprimo HTTP/1.1"));
    EXPECT_EQ (firstFooter.count, 1);
    EXPECT_EQ (secondFooter.count, 1);
    EXPECT_TRUE (firstFooter.seen.updateAvailable);
    EXPECT_EQ (firstFooter.seen.latestVersion, "3.0.7");
    EXPECT_EQ (secondFooter.seen.latestVersion, "3.0.7");
}

TEST_F (VersionCheckerTest, ReplyIsComparedWithTheBuiltInVersion)
{
    struct Case
    {
        const char* reply;
        bool newer;
    };

    // clang-format off
    const Case cases[] = {
        { "3.0.7", true },   { "3.1", true },     { "4", true },   { "3.0.10", true },
        { "3.0.6.1", true }, { "99999.99999.99999.99999", true },
        { "3.0.5", false },  { "2.99.99", false }, { "3.0", false }, { "3.0.6.0", false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        file.deleteFile();
        LocalHttpServer server (c.reply);

        {
            vlib::VersionChecker checker (server.getUrl());
            NoticeCounter footer (checker);
            runRequest (checker);

            EXPECT_EQ (server.getNumRequests(), 1);
            const auto status = checker.getStatus();
            EXPECT_EQ (status.updateAvailable, c.newer);
            EXPECT_EQ (status.latestVersion, c.reply);
            EXPECT_EQ (footer.count, c.newer ? 1 : 0);
        }

        EXPECT_EQ (storedLatestVersion(), c.newer ? c.reply : "3.0.6");
    }
}

TEST_F (VersionCheckerTest, ReplyThatIsNoVersionChangesNothing)
{
    const juce::String html ("<!DOCTYPE html>\n<html><body><h1>Not Found</h1></body></html>\n");

    struct Case
    {
        const char* name;
        juce::MemoryBlock reply;
    };

    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    const Case cases[] = {
        { "the built-in version", text ("3.0.6") },
        { "empty", {} },
        { "a line break after it", text ("3.0.7\n") },
        { "CR LF after it", text ("3.0.7\r\n") },
        { "a space after it", text ("3.0.7 ") },
        { "a letter in it", text ("3.0.7b") },
        { "an HTML page", text (html) },
        { "a megabyte of digits", repeated ('7', 1 << 20) },
        { "just too long for a version", repeated ('7', vlib::VersionChecker::maximumReplyBytes + 1) },
        { "the longest reply taken in, all digits", repeated ('9', vlib::VersionChecker::maximumReplyBytes) },
        { "200 dots between 4 and 1", text ("4" + juce::String::repeatedString (".", 200) + "1") },
        { "a number of six digits", text ("3.0.100000") },
        { "a number past 32 bits", text ("4294967299.0") },
        { "five numbers", text ("3.0.6.0.1") },
        { "a leading zero", text ("3.0.07") },
        { "two dots together", text ("3..7") },
        { "a dot at the end", text ("3.0.7.") },
        { "a zero byte after it", juce::MemoryBlock ("3.1.0\0", 6) },
        { "a zero byte, then a page", juce::MemoryBlock ("3.1.0\0<html></html>", 19) },
    };

    // A newer version is already known from the settings; nothing here may undo that.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSettings (file, { { "LatestCheckedVersion", "3.0.9" } });
        LocalHttpServer server (c.reply);

        {
            vlib::VersionChecker checker (server.getUrl());
            runRequest (checker);

            EXPECT_EQ (server.getNumRequests(), 1);
            const auto status = checker.getStatus();
            EXPECT_TRUE (status.updateAvailable);
            EXPECT_EQ (status.latestVersion, "3.0.9");
        }

        EXPECT_EQ (storedLatestVersion(), "3.0.9");
    }
}

TEST_F (VersionCheckerTest, StoredNewerVersionSurvivesAFailedRequest)
{
    writeSettings (file, { { "LatestCheckedVersion", "3.1.0" } });

    {
        vlib::VersionChecker checker (makeRefusingUrl());
        ASSERT_TRUE (checker.shouldCheck.load());

        NoticeCounter footer (checker);
        runRequest (checker);

        // The notice is sent again, as after a successful request.
        EXPECT_EQ (footer.count, 1);
        EXPECT_TRUE (footer.seen.updateAvailable);
        EXPECT_EQ (footer.seen.latestVersion, "3.1.0");
    }

    const auto stored = readSettings (file);
    EXPECT_EQ (stored.at ("LatestCheckedVersion"), "3.1.0");
    EXPECT_EQ (stored.count ("LatestVersionCheckYear"), 1u) << "a failed request counts as a check";
}

TEST_F (VersionCheckerTest, ServerNamingAnOlderVersionWithdrawsTheNotice)
{
    writeSettings (file, { { "LatestCheckedVersion", "3.1.0" } });
    LocalHttpServer server ("3.0.5");

    {
        vlib::VersionChecker checker (server.getUrl());
        EXPECT_TRUE (checker.getStatus().updateAvailable);

        runRequest (checker);
        EXPECT_FALSE (checker.getStatus().updateAvailable);
        EXPECT_EQ (checker.getStatus().latestVersion, "3.0.5");
    }

    EXPECT_EQ (storedLatestVersion(), "3.0.6");
}

TEST_F (VersionCheckerTest, OnlyASuccessfulAnswerIsReadAsAVersion)
{
    struct Case
    {
        int status;
        const char* body;
        const char* storedBefore;
    };

    // An error page that reads like a version names none; nor does one naming an older
    // version withdraw a notice already known.
    const Case cases[] = {
        { 404, "4.0.4", "3.0.6" },
        { 500, "9.9.9", "3.0.6" },
        { 206, "9.9.9", "3.0.6" },
        { 500, "3.0.5", "3.0.9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.body);
        writeSettings (file, { { "LatestCheckedVersion", c.storedBefore } });
        LocalHttpServer server ({ LocalHttpServer::toBlock (c.body), LocalHttpServer::Behaviour::reply, c.status });

        {
            vlib::VersionChecker checker (server.getUrl());
            NoticeCounter footer (checker);
            const auto knownBefore = checker.getStatus();
            runRequest (checker);

            EXPECT_EQ (server.getNumRequests(), 1);
            EXPECT_EQ (checker.getStatus().updateAvailable, knownBefore.updateAvailable);
            EXPECT_EQ (checker.getStatus().latestVersion, knownBefore.latestVersion);
            EXPECT_EQ (footer.count, knownBefore.updateAvailable ? 1 : 0);
        }

        EXPECT_EQ (storedLatestVersion(), juce::String (c.storedBefore));
    }
}

TEST_F (VersionCheckerTest, VersionArrivesThroughRedirectsAndInPieces)
{
    using B = LocalHttpServer::Behaviour;

    struct Case
    {
        const char* name;
        B behaviour;
        int redirects;
    };

    const Case cases[] = {
        { "one redirect", B::reply, 1 },
        { "five redirects", B::reply, 5 },
        { "in pieces of three bytes", B::inPieces, 0 },
        { "in pieces after two redirects", B::inPieces, 2 },
        { "a byte every half second", B::trickle, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        LocalHttpServer server ({ LocalHttpServer::toBlock ("3.0.7"), c.behaviour, 200, c.redirects });

        {
            vlib::VersionChecker checker (server.getUrl());
            NoticeCounter footer (checker);
            runRequest (checker);

            EXPECT_EQ (server.getNumRequests(), c.redirects + 1);
            EXPECT_TRUE (checker.getStatus().updateAvailable);
            EXPECT_EQ (checker.getStatus().latestVersion, "3.0.7");
            EXPECT_EQ (footer.count, 1);
        }

        EXPECT_EQ (storedLatestVersion(), "3.0.7");
    }
}

TEST_F (VersionCheckerTest, AnswerThatNeverArrivesWholeChangesNothing)
{
    using B = LocalHttpServer::Behaviour;

    struct Case
    {
        const char* name;
        LocalHttpServer::Answer answer;
        int requests;
    };

    const Case cases[] = {
        // "3." would be a valid version that is not newer, and would withdraw the notice.
        { "a reset after two bytes of the body", { LocalHttpServer::toBlock ("3.0.7"), B::resetInBody }, 1 },
        { "six redirects", { LocalHttpServer::toBlock ("3.0.7"), B::reply, 200, 6 }, 6 },
        { "a redirect to itself", { LocalHttpServer::toBlock ("3.0.7"), B::reply, 200, LocalHttpServer::redirectForEver }, 6 },
        { "a body far over the limit, in pieces", { repeated ('7', 4096), B::inPieces }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSettings (file, { { "LatestCheckedVersion", "3.0.9" } });
        LocalHttpServer server (c.answer);

        {
            vlib::VersionChecker checker (server.getUrl());
            runRequest (checker);

            EXPECT_EQ (server.getNumRequests(), c.requests);
            EXPECT_TRUE (checker.getStatus().updateAvailable);
            EXPECT_EQ (checker.getStatus().latestVersion, juce::String ("3.0.9"));
        }

        EXPECT_EQ (storedLatestVersion(), juce::String ("3.0.9"));
    }
}

TEST_F (VersionCheckerTest, DeletingTheCheckerPartWayReturnsPromptly)
{
    using B = LocalHttpServer::Behaviour;

    struct Case
    {
        const char* name;
        B behaviour;
        const char* body;
        int bodyBytesSentFirst;
    };

    // Each takes well past a second to end by itself; deleting the checker must not wait
    // for that, wherever the request stands. In a stall nothing but the cancel's wake-up
    // ends the request's wait before its 10 s time-out.
    const Case cases[] = {
        { "a connection that never completes", B::neverAccept, "3.0.7", -1 },
        { "no answer", B::neverAnswer, "3.0.7", 0 },
        { "headers only", B::headersOnly, "3.0.7", 0 },
        { "two bytes of five, then silence", B::partOfBody, "3.0.7", 2 },
        { "a byte every half second", B::trickle, "3.0.7.1", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        LocalHttpServer server (c.body, c.behaviour);
        auto checker = std::make_unique<vlib::VersionChecker> (server.getUrl());

        ASSERT_TRUE (checker->startThread());
        if (c.bodyBytesSentFirst >= 0)
        {
            ASSERT_TRUE (server.waitForRequest (30000));
            ASSERT_TRUE (server.waitForBodyBytesSent (c.bodyBytesSentFirst, 30000));
        }

        // Half a second on, the request has settled into its wait (curl looks at a new
        // connection once more after 200 ms).
        juce::Thread::sleep (500);
        ASSERT_TRUE (checker->isThreadRunning());

        const auto startedAt = juce::Time::getMillisecondCounter();
        checker.reset();

        // Woken, the request ends within milliseconds, under a sanitizer on a loaded
        // machine too; left asleep, it would end at its time-out, over nine seconds on.
        // Half the time-out parts the two with seconds to spare on either side.
        EXPECT_LT (juce::Time::getMillisecondCounter() - startedAt, (juce::uint32) vlib::VersionChecker::requestTimeoutMs / 2);

        dispatchFor (50);
        EXPECT_EQ (storedLatestVersion(), "3.0.6");
        EXPECT_EQ (server.getNumRequests(), c.bodyBytesSentFirst >= 0 ? 1 : 0);
    }
}

TEST_F (VersionCheckerTest, RequestTheServerNeverAnswersEndsByItself)
{
    LocalHttpServer server ("3.0.7", LocalHttpServer::Behaviour::neverAnswer);
    vlib::VersionChecker checker (server.getUrl());

    ASSERT_TRUE (checker.startThread());
    ASSERT_TRUE (server.waitForRequest (30000));

    EXPECT_TRUE (checker.waitForThreadToExit (vlib::VersionChecker::requestTimeoutMs * 3));
    EXPECT_FALSE (checker.getStatus().updateAvailable);
}

TEST_F (VersionCheckerTest, StatusIsReadWhileTheRequestWritesIt)
{
    // A footer built while the thread runs reads the status then: always a whole pair.
    LocalHttpServer server ("3.0.8");
    vlib::VersionChecker checker (server.getUrl());

    ASSERT_TRUE (checker.startThread());
    do
    {
        const auto status = checker.getStatus();
        EXPECT_EQ (status.updateAvailable, status.latestVersion == "3.0.8");
    }
    while (checker.isThreadRunning());

    EXPECT_TRUE (checker.getStatus().updateAvailable);
}
