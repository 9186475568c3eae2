#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace services_testing
{

/** A real HTTP server on 127.0.0.1 and a port of its own, on a thread of its own.

    It answers every GET with the same body, or, as a stalled server, reads the request
    and never answers, holding the connection open until it is destroyed.
*/
class LocalHttpServer : private juce::Thread
{
public:
    enum class Behaviour
    {
        reply,
        neverAnswer
    };

    explicit LocalHttpServer (const juce::String& body, Behaviour behaviour = Behaviour::reply);
    explicit LocalHttpServer (const juce::MemoryBlock& body, Behaviour behaviour = Behaviour::reply);
    ~LocalHttpServer() override;

    /** The address of the latest-version text on this server. */
    juce::URL getUrl() const;

    int getNumRequests() const noexcept { return numRequests.load(); }

    /** The first line of every request received, in order. */
    juce::StringArray getRequestLines() const;

    /** Waits until at least one request has arrived; false when none came in time. */
    bool waitForRequest (int timeoutMs) const;

private:
    void run() override;
    void serve (std::unique_ptr<juce::StreamingSocket> client);
    bool readRequest (juce::StreamingSocket& client, juce::String& requestLine);

    const juce::MemoryBlock body;
    const Behaviour behaviour;
    juce::StreamingSocket listener;

    std::atomic<int> numRequests { 0 };
    juce::CriticalSection lock;
    juce::StringArray requestLines;
    std::vector<std::unique_ptr<juce::StreamingSocket>> heldConnections;
};

/** An address on 127.0.0.1 where nothing listens: every request to it fails at once. */
juce::URL makeRefusingUrl();

} // namespace services_testing
