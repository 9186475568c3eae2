#include "vlib/services/UpdateRequest.h"

#include <algorithm>

#if VLIB_UPDATE_REQUEST_USES_CURL
#include <curl/curl.h>
#include <dlfcn.h>
#endif

namespace vlib
{

namespace
{
// The body as text. A text ends at a zero byte, so a body holding one would pass for
// its first part alone: it is no text, and counts as no answer.
juce::String toText (const juce::MemoryBlock& body)
{
    return std::find (body.begin(), body.end(), '\0') == body.end() ? body.toString() : juce::String();
}
} // namespace

UpdateRequest::UpdateRequest (const juce::URL& url, int maximumBytes, int timeout)
    : address (url.toString (false)),
      maximumBodyBytes (maximumBytes),
      timeoutMs (timeout)
{
}

#if VLIB_UPDATE_REQUEST_USES_CURL

namespace
{
struct Reply
{
    juce::MemoryBlock body;
    size_t limit = 0;
    const std::atomic<bool>* cancelled = nullptr;
};

size_t appendBody (char* data, size_t size, size_t count, void* userData)
{
    auto& reply = *static_cast<Reply*> (userData);
    const auto numBytes = size * count;

    // Returning less than was given ends the transfer with an error.
    if (reply.cancelled->load (std::memory_order_acquire) || reply.body.getSize() + numBytes > reply.limit)
        return 0;

    reply.body.append (data, numBytes);
    return numBytes;
}

// A name lookup that is abandoned goes on in a thread of the curl library until the
// system's resolver gives up. That thread must never find the library unloaded with
// the plug-in, so the library stays for the life of the process.
void* keepCurlLoaded()
{
    static void* const library = []() -> void* {
        Dl_info info {};
        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &info) == 0 || info.dli_fname == nullptr)
            return nullptr;

        return dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }();

    return library;
}

// A wait that cancel can wake came with libcurl 7.68, later than anything else used here.
// Its two functions are looked up in the library at run time, so the plug-in still loads
// beside an older one; there the request waits in short slices and looks at the cancel
// flag between them.
struct WakeableWait
{
    using Poll = CURLMcode (*) (CURLM*, curl_waitfd*, unsigned int, int, int*);
    using Wakeup = CURLMcode (*) (CURLM*);

    Poll poll = nullptr;
    Wakeup wakeup = nullptr;
};

// Tests build the request once more as it runs beside a libcurl without the wakeable wait.
#ifndef VLIB_UPDATE_REQUEST_FINDS_WAKEABLE_WAIT
#define VLIB_UPDATE_REQUEST_FINDS_WAKEABLE_WAIT 1
#endif

const WakeableWait& wakeableWait()
{
    static const WakeableWait found = [] {
        WakeableWait wait;
        auto* library = keepCurlLoaded();

        if (VLIB_UPDATE_REQUEST_FINDS_WAKEABLE_WAIT && library != nullptr)
        {
            wait.poll = reinterpret_cast<WakeableWait::Poll> (dlsym (library, "curl_multi_poll"));
            wait.wakeup = reinterpret_cast<WakeableWait::Wakeup> (dlsym (library, "curl_multi_wakeup"));
        }

        return wait.poll != nullptr && wait.wakeup != nullptr ? wait : WakeableWait {};
    }();

    return found;
}

// Sleeps until a socket is ready, curl has a time-out of its own due, or cancel wakes it:
// nothing else needs a turn of the request's loop, so the sleep has no short limit. A wait
// that cannot be woken sleeps a slice at most, and a slice when curl has no socket to give.
bool waitForActivity (CURLM* multi, int timeoutMs)
{
    if (const auto poll = wakeableWait().poll)
        return poll (multi, nullptr, 0, timeoutMs, nullptr) == CURLM_OK;

    constexpr int sliceMs = 50;
    int numReady = 0;

    if (curl_multi_wait (multi, nullptr, 0, sliceMs, &numReady) != CURLM_OK)
        return false;

    if (numReady == 0)
        juce::Thread::sleep (sliceMs);

    return true;
}

struct Handles
{
    Handles() : multi (curl_multi_init()), easy (curl_easy_init())
    {
        if (multi != nullptr && easy != nullptr && curl_multi_add_handle (multi, easy) != CURLM_OK)
        {
            curl_easy_cleanup (easy);
            easy = nullptr;
        }
    }

    ~Handles()
    {
        if (easy != nullptr)
        {
            if (multi != nullptr)
                curl_multi_remove_handle (multi, easy);

            curl_easy_cleanup (easy);
        }

        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    bool isValid() const noexcept { return multi != nullptr && easy != nullptr; }

    CURLM* multi;
    CURL* easy;

    JUCE_DECLARE_NON_COPYABLE (Handles)
};

// Options every libcurl in use has known for many years; the request is not made
// without any of them.
bool setRequiredOptions (CURL* easy, const juce::String& address, Reply& reply, int timeoutMs)
{
    static const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

    return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        // The whole request, a stalled server's included, within the time-out. Curl's
        // low-speed check would do for a stall too, but it wakes the request's wait every
        // second, which would hide a cancel that fails to wake it.
        && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) timeoutMs) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendBody) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
}

// The options below came with later versions. The library loaded at run time may be
// older than the headers, and then refuses them; each refusal falls back or leaves the
// option out, so the request is still made.

// Only http and https, for the address and for every redirect.
void restrictProtocols (CURL* easy)
{
#if LIBCURL_VERSION_NUM >= 0x075500
    if (curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK)
        return;
#endif

    // The bit masks that the names replaced, known since libcurl 7.19.4.
    constexpr auto httpOnly = (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    curl_easy_setopt (easy, CURLOPT_PROTOCOLS, httpOnly);
    curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS, httpOnly);
#pragma GCC diagnostic pop
}

// Removing a request whose name lookup is still running then leaves the lookup behind
// instead of waiting for it. Without it (before libcurl 7.87) a cancel during a name
// lookup waits until the lookup ends.
void abandonNameLookupsOnRemoval (CURL* easy)
{
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);
#else
    juce::ignoreUnused (easy);
#endif
}

bool finishedWell (CURLM* multi, CURL* easy)
{
    int numLeft = 0;
    while (auto* message = curl_multi_info_read (multi, &numLeft))
    {
        if (message->msg != CURLMSG_DONE || message->easy_handle != easy)
            continue;

        long status = 0;
        return message->data.result == CURLE_OK
            && curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK
            && status == 200;
    }

    return false;
}
} // namespace

juce::String UpdateRequest::perform()
{
    keepCurlLoaded();

    Reply reply;
    reply.limit = (size_t) maximumBodyBytes;
    reply.cancelled = &cancelled;

    Handles handles;
    if (! handles.isValid() || ! setRequiredOptions (handles.easy, address, reply, timeoutMs))
        return {};

    restrictProtocols (handles.easy);
    abandonNameLookupsOnRemoval (handles.easy);

    {
        const juce::ScopedLock sl (lock);
        if (cancelled.load (std::memory_order_acquire))
            return {};

        waitingMulti = handles.multi;
    }

    for (;;)
    {
        int numRunning = 0;
        if (curl_multi_perform (handles.multi, &numRunning) != CURLM_OK || numRunning == 0)
            break;

        if (cancelled.load (std::memory_order_acquire) || ! waitForActivity (handles.multi, timeoutMs))
            break;
    }

    {
        const juce::ScopedLock sl (lock);
        waitingMulti = nullptr;
    }

    if (cancelled.load (std::memory_order_acquire) || ! finishedWell (handles.multi, handles.easy))
        return {};

    return toText (reply.body);
}

void UpdateRequest::cancel()
{
    cancelled.store (true, std::memory_order_release);

    // A wake-up sent before the request sleeps still ends its next sleep at once.
    const juce::ScopedLock sl (lock);
    if (const auto wakeup = wakeableWait().wakeup; wakeup != nullptr && waitingMulti != nullptr)
        wakeup (static_cast<CURLM*> (waitingMulti));
}

#else

namespace
{
// The body of a 200 answer, read whole within the size limit before the deadline; empty
// otherwise. The framework bounds the connection and each read by the time-out, and the
// stream's cancel ends either while under way.
juce::String readBody (juce::WebInputStream& stream, int maximumBodyBytes, double deadline, const std::atomic<bool>& cancelled)
{
    if (! stream.connect (nullptr) || stream.isError() || stream.getStatusCode() != 200)
        return {};

    const auto length = stream.getTotalLength();
    if (length > maximumBodyBytes)
        return {};

    // A read waits until all it asks for has come, so the body is read a byte at a time:
    // the deadline is then looked at whenever a byte comes, or the read's own time-out ends.
    juce::MemoryBlock body;
    while (length < 0 || (juce::int64) body.getSize() < length)
    {
        if (cancelled.load (std::memory_order_acquire) || juce::Time::getMillisecondCounterHiRes() > deadline)
            return {};

        char byte = 0;
        if (stream.read (&byte, 1) != 1)
            break;

        body.append (&byte, 1);
        if (body.getSize() > (size_t) maximumBodyBytes)
            return {};
    }

    const auto whole = length < 0 ? stream.isExhausted() && ! stream.isError()
                                  : (juce::int64) body.getSize() == length;

    return whole ? toText (body) : juce::String();
}
} // namespace

juce::String UpdateRequest::perform()
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    juce::WebInputStream stream (juce::URL (address), false);
    stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (lock);
        if (cancelled.load (std::memory_order_acquire))
            return {};

        waitingStream = &stream;
    }

    const auto body = readBody (stream, maximumBodyBytes, deadline, cancelled);

    {
        const juce::ScopedLock sl (lock);
        waitingStream = nullptr;
    }

    return cancelled.load (std::memory_order_acquire) ? juce::String() : body;
}

void UpdateRequest::cancel()
{
    cancelled.store (true, std::memory_order_release);

    const juce::ScopedLock sl (lock);
    if (waitingStream != nullptr)
        waitingStream->cancel();
}

#endif

} // namespace vlib
