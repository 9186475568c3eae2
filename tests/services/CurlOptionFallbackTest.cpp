#include <gtest/gtest.h>

// Options that newer libcurl marks deprecated are named here, and curl_easy_setopt is
// defined here as a plain function.
#define CURL_DISABLE_DEPRECATION
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include "tests/helpers/LocalHttpServer.h"
#include "vlib/services/UpdateRequest.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <set>

using namespace services_testing;

// A libcurl older than its headers refuses the options it does not know. This program
// stands in for one: its own curl_easy_setopt comes before the library's for every caller
// in the program, answers the options in refusedOptions as unknown and hands every other
// on to the library.

namespace
{
std::set<CURLoption> refusedOptions;
std::map<CURLoption, long> numbersTaken;
} // namespace

extern "C" CURLcode curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    // Each option takes one long, pointer or 64-bit offset, all passed alike on x86-64.
    va_list arguments;
    va_start (arguments, option);
    auto* const value = va_arg (arguments, void*);
    va_end (arguments);

    if (refusedOptions.count (option) != 0)
        return CURLE_UNKNOWN_OPTION;

    if (option < CURLOPTTYPE_OBJECTPOINT)
        numbersTaken[option] = (long) reinterpret_cast<std::intptr_t> (value);

    using SetOption = CURLcode (*) (CURL*, CURLoption, ...);
    static const auto library = reinterpret_cast<SetOption> (dlsym (RTLD_NEXT, "curl_easy_setopt"));
    return library (handle, option, value);
}

TEST (CurlOptionFallback, OptionsAnOlderLibraryLacksFallBackOrAreLeftOut)
{
    struct Case
    {
        const char* name;
        std::set<CURLoption> refused;
        bool answered;
        bool protocolMasks;
    };

    const Case cases[] = {
        { "a library that knows every option", {}, true, false },
        { "no quick exit, as before 7.87", { CURLOPT_QUICK_EXIT }, true, false },
        { "no protocol names either, as before 7.85", { CURLOPT_QUICK_EXIT, CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR }, true, true },
        { "no protocol names for redirects", { CURLOPT_REDIR_PROTOCOLS_STR }, true, true },
        // The stand-in reaches the request: without its address there is none.
        { "no address", { CURLOPT_URL }, false, false },
    };

    constexpr auto httpOnly = (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        refusedOptions = c.refused;
        numbersTaken.clear();

        // Two redirects: the protocols left to redirects still allow http.
        LocalHttpServer server ({ LocalHttpServer::toBlock ("3.0.7"), LocalHttpServer::Behaviour::reply, 200, 2 });
        vlib::UpdateRequest request (server.getUrl(), 256, 10000);

        EXPECT_EQ (request.perform(), juce::String (c.answered ? "3.0.7" : ""));
        EXPECT_EQ (server.getNumRequests(), c.answered ? 3 : 0);

        if (c.protocolMasks)
        {
            EXPECT_EQ (numbersTaken[CURLOPT_PROTOCOLS], httpOnly);
            EXPECT_EQ (numbersTaken[CURLOPT_REDIR_PROTOCOLS], httpOnly);
        }
        else
        {
            EXPECT_EQ (numbersTaken.count (CURLOPT_PROTOCOLS), 0u);
        }
    }

    refusedOptions.clear();
}
