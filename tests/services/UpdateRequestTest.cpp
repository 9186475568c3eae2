#include <gtest/gtest.h>

#include "tests/helpers/LocalHttpServer.h"
#include "vlib/services/UpdateRequest.h"

#include <atomic>
#include <cstdlib>
#include <thread>

// The same cases hold for the request that drives libcurl and for the one that reads the
// framework's stream; each test program that builds this file says which one it has.
static_assert (VLIB_UPDATE_REQUEST_USES_CURL == CALMOR_EXPECT_CURL_REQUEST, "the test program builds the other request");

using namespace services_testing;

namespace
{

constexpr int limit = 256;
constexpr int timeoutMs = 10000;

class UpdateRequestTest : public ::testing::Test
{
protected:
    UpdateRequestTest()
    {
        // A proxy named in the environment would be asked for this machine's server.
        unsetenv ("http_proxy");
        setenv ("no_proxy", "*", 1);
    }
};

} // namespace

TEST_F (UpdateRequestTest, OnlyAWholeSuccessfulAnswerWithinTheLimitIsTaken)
{
    using B = LocalHttpServer::Behaviour;

    struct Case
    {
        const char* name;
        LocalHttpServer::Answer answer;
        juce::String body;
        int requests;
    };

    const auto version = LocalHttpServer::toBlock ("3.0.7");
    const auto longest = repeated ('7', limit);

    const Case cases[] = {
        { "a 200 answer", { version }, "3.0.7", 1 },
        { "in pieces of three bytes", { version, B::inPieces }, "3.0.7", 1 },
        { "a byte every half second", { version, B::trickle }, "3.0.7", 1 },
        { "five redirects", { version, B::reply, 200, 5 }, "3.0.7", 6 },
        { "exactly the limit", { longest }, longest.toString(), 1 },
        { "an empty body", { {} }, "", 1 },
        { "six redirects", { version, B::reply, 200, 6 }, "", 6 },
        { "one byte over the limit", { repeated ('7', limit + 1) }, "", 1 },
        { "one byte over the limit, in pieces", { repeated ('7', limit + 1), B::inPieces }, "", 1 },
        { "not found", { version, B::reply, 404 }, "", 1 },
        { "part of the content", { version, B::reply, 206 }, "", 1 },
        { "a reset after two bytes of the body", { version, B::resetInBody }, "", 1 },
        // A text stops at a zero byte; the body does not.
        { "a zero byte, then a page", { juce::MemoryBlock ("3.0.7\0<html>", 12) }, "", 1 },
        { "a zero byte at the end", { juce::MemoryBlock ("3.0.7\0", 6) }, "", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (c.answer);
        vlib::UpdateRequest request (server.getUrl(), limit, timeoutMs);

        EXPECT_EQ (request.perform(), c.body);
        EXPECT_EQ (server.getNumRequests(), c.requests);
    }
}

TEST_F (UpdateRequestTest, CancelFromAnotherThreadEndsAStalledRequestAtOnce)
{
    using B = LocalHttpServer::Behaviour;

    struct Case
    {
        const char* name;
        B behaviour;
        int bodyBytesSentFirst; // -1: the request never reaches the server
    };

    const Case cases[] = {
        { "a connection that never completes", B::neverAccept, -1 },
        { "no answer", B::neverAnswer, 0 },
        { "headers only", B::headersOnly, 0 },
        { "two bytes of five, then silence", B::partOfBody, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server ("3.0.7", c.behaviour);
        vlib::UpdateRequest request (server.getUrl(), limit, timeoutMs);

        juce::String body ("not yet");
        std::atomic<bool> returned { false };
        std::thread requester ([&] {
            body = request.perform();
            returned = true;
        });

        if (c.bodyBytesSentFirst >= 0)
        {
            EXPECT_TRUE (server.waitForRequest (30000));
            EXPECT_TRUE (server.waitForBodyBytesSent (c.bodyBytesSentFirst, 30000));
        }

        juce::Thread::sleep (500);
        EXPECT_FALSE (returned.load()) << "the stall ended by itself";

        const auto startedAt = juce::Time::getMillisecondCounter();
        request.cancel();
        requester.join();

        // Woken, the request ends within milliseconds, under a sanitizer on a loaded
        // machine too; left waiting, it would end at its time-out, over nine seconds on.
        EXPECT_LT (juce::Time::getMillisecondCounter() - startedAt, (juce::uint32) timeoutMs / 2);
        EXPECT_EQ (body, "");
    }
}

TEST_F (UpdateRequestTest, AnswerNotWholeWithinTheTimeOutGivesNothing)
{
    using B = LocalHttpServer::Behaviour;

    // A second for the whole request; the trickle would take two and a half.
    constexpr auto shortTimeoutMs = 1000;

    const std::pair<const char*, B> cases[] = {
        { "a byte every half second", B::trickle },
        { "no answer", B::neverAnswer },
        { "headers only", B::headersOnly },
        { "two bytes of five, then silence", B::partOfBody },
    };

    for (const auto& [name, behaviour] : cases)
    {
        SCOPED_TRACE (name);
        LocalHttpServer server ("3.0.7", behaviour);
        vlib::UpdateRequest request (server.getUrl(), limit, shortTimeoutMs);

        const auto startedAt = juce::Time::getMillisecondCounter();
        EXPECT_EQ (request.perform(), "");

        // It ends at its time-out, well within ten times that on a loaded machine too.
        EXPECT_LT (juce::Time::getMillisecondCounter() - startedAt, (juce::uint32) shortTimeoutMs * 10);
    }
}

TEST_F (UpdateRequestTest, CancelledRequestAsksNothing)
{
    LocalHttpServer server ("3.0.7");
    vlib::UpdateRequest request (server.getUrl(), limit, timeoutMs);

    request.cancel();
    EXPECT_EQ (request.perform(), "");
    EXPECT_FALSE (server.waitForRequest (200));
}
