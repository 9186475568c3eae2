/*
 * Serves one fixed body over HTTP from a background thread, so tests can use a real client without
 * leaving the machine. The constructor binds the listener and starts the thread; run() then takes
 * one connection at a time and hands it to serve(), which reads the request, records it, and
 * either replies or parks the socket. The request lines are shared with the test's thread under a
 * lock, while the atomic counter is what waitForRequest() polls.
 */
#include "tests/services/LocalHttpServer.h"

#include <csignal>

namespace services_testing
{

namespace
{
const juce::String versionPath { "/latestversions/calmorprimo" };
}

LocalHttpServer::LocalHttpServer (const juce::String& text, Behaviour b)
    : LocalHttpServer (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), b)
{
}

LocalHttpServer::LocalHttpServer (const juce::MemoryBlock& bodyToSend, Behaviour b)
    : juce::Thread ("Local HTTP server"),
      body (bodyToSend),
      behaviour (b)
{
    // A client that stops reading a long body closes its end; writing on must fail
    // with an error rather than end the test process.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system pick a free port, which getUrl() reads back from the listener.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    // The thread must end first, since run() still uses the listener; its 20 ms waits let it
    // notice the exit request soon.
    stopThread (10000);
    listener.close();
}

juce::URL LocalHttpServer::getUrl() const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + versionPath);
}

juce::StringArray LocalHttpServer::getRequestLines() const
{
    const juce::ScopedLock sl (lock);
    return requestLines;
}

bool LocalHttpServer::waitForRequest (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (getNumRequests() == 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
            serve (std::move (client));
    }
}

bool LocalHttpServer::readRequest (juce::StreamingSocket& client, juce::String& requestLine)
{
    juce::MemoryOutputStream received;
    char buffer[512];

    while (! threadShouldExit())
    {
        const auto ready = client.waitUntilReady (true, 20);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;

        const auto numRead = client.read (buffer, (int) sizeof (buffer), false);
        if (numRead <= 0)
            return false;

        received.write (buffer, (size_t) numRead);

        // The blank line that ends the headers may be split between two reads, so the search
        // covers everything received so far, not just the latest piece.
        const auto text = received.toString();
        if (text.contains ("\r\n\r\n"))
        {
            requestLine = text.upToFirstOccurrenceOf ("\r\n", false, false);
            return true;
        }
    }

    return false;
}

void LocalHttpServer::serve (std::unique_ptr<juce::StreamingSocket> client)
{
    juce::String requestLine;
    if (! readRequest (*client, requestLine))
        return;

    {
        const juce::ScopedLock sl (lock);
        requestLines.add (requestLine);
    }
    // Counted after the line is stored, so once waitForRequest() returns true, getRequestLines()
    // holds at least one line.
    ++numRequests;

    if (behaviour == Behaviour::neverAnswer)
    {
        // Keeping the socket here leaves the connection open; otherwise returning would destroy
        // the client and close it.
        heldConnections.push_back (std::move (client));
        return;
    }

    juce::MemoryOutputStream reply;
    reply << "HTTP/1.1 200 OK\r\n"
          << "Content-Type: text/plain\r\n"
          << "Content-Length: " << (int) body.getSize() << "\r\n"
          << "Connection: close\r\n\r\n";
    reply.write (body.getData(), body.getSize());

    const auto* data = static_cast<const char*> (reply.getData());
    auto remaining = (int) reply.getDataSize();

    // A client that has read enough closes early; the write then fails and ends here.
    while (remaining > 0 && ! threadShouldExit())
    {
        // Sending at most 65536 bytes at a time lets the loop check for exit in between: 150000
        // bytes go out as 65536, 65536 and 18928 if each write is taken whole.
        const auto written = client->write (data, juce::jmin (remaining, 65536));
        if (written <= 0)
            break;

        data += written;
        remaining -= written;
    }
}

juce::URL makeRefusingUrl()
{
    // Bind a port, then free it: nothing listens there for the rest of the test.
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto port = probe.getBoundPort();
    probe.close();

    return juce::URL ("http://127.0.0.1:" + juce::String (port) + versionPath);
}

} // namespace services_testing
