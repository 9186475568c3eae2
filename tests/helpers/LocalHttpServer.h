#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace services_testing
{

/** A real HTTP server on 127.0.0.1 and a port of its own, on a thread of its own.

    It answers every GET the same way, as its Answer says: a status and a body, sent whole
    or in one of the ways a slow, stalled or broken server sends them, optionally after a
    number of redirects.
*/
class LocalHttpServer : private juce::Thread
{
public:
    enum class Behaviour
    {
        reply,       // the whole answer at once
        inPieces,    // the answer three bytes at a time, 10 ms apart
        trickle,     // the headers, then one byte of the body every half second
        neverAnswer, // reads the request and holds the connection open, silent
        headersOnly, // the headers, then silence
        partOfBody,  // the headers and the first two bytes of the body, then silence
        resetInBody, // the headers and the first two bytes of the body, a pause, then a reset
        neverAccept  // a full queue of connections: a client's connect never completes
    };

    // Redirects to the very address asked for, every time.
    static constexpr int redirectForEver = -1;

    struct Answer
    {
        juce::MemoryBlock body;
        Behaviour behaviour = Behaviour::reply;
        int status = 200;

        // Each of the first this many requests is sent on to a new address with a 302.
        int redirects = 0;
    };

    explicit LocalHttpServer (Answer answer);
    explicit LocalHttpServer (const juce::String& body, Behaviour behaviour = Behaviour::reply);
    explicit LocalHttpServer (const juce::MemoryBlock& body, Behaviour behaviour = Behaviour::reply);
    ~LocalHttpServer() override;

    /** The address of the latest-version text on this server. */
    juce::URL getUrl() const;

    int getNumRequests() const noexcept { return numRequests.load(); }

    /** The first line of every request received, in order. */
    juce::StringArray getRequestLines() const;

    /** Waits until at least this many requests have arrived; false when they did not in time. */
    bool waitForRequest (int timeoutMs, int count = 1) const;

    /** Waits until this many bytes of the body (of the last answer) have been sent. */
    bool waitForBodyBytesSent (int count, int timeoutMs) const;

    static juce::MemoryBlock toBlock (const juce::String& text);

private:
    void run() override;
    void serve (std::unique_ptr<juce::StreamingSocket> client);
    bool readRequest (juce::StreamingSocket& client, juce::String& requestLine);
    bool send (juce::StreamingSocket& client, const void* data, int size);
    juce::String makeHeaders (int requestNumber, const juce::String& requestLine) const;

    const Answer answer;
    juce::StreamingSocket listener;

    std::atomic<int> numRequests { 0 };
    std::atomic<int> bodyBytesSent { 0 };
    juce::CriticalSection lock;
    juce::StringArray requestLines;
    std::vector<std::unique_ptr<juce::StreamingSocket>> heldConnections;
};

/** An address on 127.0.0.1 where nothing listens: every request to it fails at once. */
juce::URL makeRefusingUrl();

/** A body of one byte repeated, as long as asked. */
inline juce::MemoryBlock repeated (char c, size_t size)
{
    juce::MemoryBlock block (size);
    block.fillWith ((juce::uint8) c);
    return block;
}

} // namespace services_testing
