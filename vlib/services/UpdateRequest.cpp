#include "vlib/services/UpdateRequest.h"

#include <curl/curl.h>
#include <dlfcn.h>

namespace vlib
{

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
void keepCurlLoaded()
{
    static const bool kept = [] {
        Dl_info info {};
        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &info) == 0 || info.dli_fname == nullptr)
            return false;

        return dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();

    juce::ignoreUnused (kept);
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

bool setOptions (CURL* easy, const juce::String& address, Reply& reply, int timeoutMs)
{
    static const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

    return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        // Removing a request whose name lookup is still running then leaves the lookup
        // behind instead of waiting for it.
        && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
        // The whole request, a stalled server's included, within the time-out. Curl's
        // low-speed check would do for a stall too, but it wakes the request's wait every
        // second, which would hide a cancel that fails to wake it.
        && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) timeoutMs) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendBody) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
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

UpdateRequest::UpdateRequest (const juce::URL& url, int maximumBytes, int timeout)
    : address (url.toString (false)),
      maximumBodyBytes (maximumBytes),
      timeoutMs (timeout)
{
}

juce::String UpdateRequest::perform()
{
    keepCurlLoaded();

    Reply reply;
    reply.limit = (size_t) maximumBodyBytes;
    reply.cancelled = &cancelled;

    Handles handles;
    if (! handles.isValid() || ! setOptions (handles.easy, address, reply, timeoutMs))
        return {};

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

        // Sleeps until a socket is ready, curl has a time-out of its own due, or cancel
        // wakes it: nothing else needs a turn of the loop, so the sleep has no short limit.
        if (cancelled.load (std::memory_order_acquire)
            || curl_multi_poll (handles.multi, nullptr, 0, timeoutMs, nullptr) != CURLM_OK)
            break;
    }

    {
        const juce::ScopedLock sl (lock);
        waitingMulti = nullptr;
    }

    if (cancelled.load (std::memory_order_acquire) || ! finishedWell (handles.multi, handles.easy))
        return {};

    return reply.body.toString();
}

void UpdateRequest::cancel()
{
    cancelled.store (true, std::memory_order_release);

    // A wake-up sent before the request sleeps still ends its next sleep at once.
    const juce::ScopedLock sl (lock);
    if (waitingMulti != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (waitingMulti));
}

} // namespace vlib
