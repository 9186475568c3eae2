/*
 * Listens on a loopback port that the system picks and answers HTTP requests one at a time on a
 * single thread. Except with neverAccept, the constructor starts that thread, whose loop accepts a
 * connection, reads the request up to its blank line, records the first line and sends what the
 * fixed Answer asks for. Tests on other threads follow progress through two atomic counters and a
 * list guarded by a lock. Connections that must stay silent are parked in heldConnections until
 * the server is destroyed. The loops check threadShouldExit(), so the destructor can end them
 * midway.
 */
#include "tests/helpers/LocalHttpServer.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace services_testing
{

namespace
{
const juce::String versionPath { "/latestversions/calmorprimo" };

const char* getReason (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Unknown";
    }
}

// Checks the condition before the clock, so one that already holds gives true even with a timeout
// of 0. Otherwise it looks again about every 5 ms.
bool pollUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}
} // namespace

LocalHttpServer::LocalHttpServer (Answer a)
    : juce::Thread ("Local HTTP server"),
      answer (std::move (a))
{
    // A client that stops reading a long body closes its end; writing on must fail
    // with an error rather than end the test process.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the system choose a free port, so servers can run side by side; getBoundPort()
    // tells which one it was.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    if (answer.behaviour == Behaviour::neverAccept)
    {
        // With room for one waiting connection, taken here and never accepted, the system
        // ignores every later attempt to connect: the client waits as for a lost server.
        auto filler = std::make_unique<juce::StreamingSocket>();
        // The socket is listening already; calling listen again shrinks its queue.
        if (::listen (listener.getRawSocketHandle(), 0) != 0 || ! filler->connect ("127.0.0.1", listener.getBoundPort(), 5000))
            throw std::runtime_error ("cannot fill the queue of connections");

        heldConnections.push_back (std::move (filler));
        // The thread is not started, so nothing ever takes the filler out of the queue.
        return;
    }

    startThread();
}

LocalHttpServer::LocalHttpServer (const juce::String& text, Behaviour b)
    : LocalHttpServer (Answer { toBlock (text), b })
{
}

LocalHttpServer::LocalHttpServer (const juce::MemoryBlock& bodyToSend, Behaviour b)
    : LocalHttpServer (Answer { bodyToSend, b })
{
}

LocalHttpServer::~LocalHttpServer()
{
    // Stopping also wakes a thread that sleeps in wait(), so a trickling answer need not finish
    // its half second. The thread must be gone before the listener and the other members it uses.
    stopThread (10000);
    listener.close();
}

juce::MemoryBlock LocalHttpServer::toBlock (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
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

bool LocalHttpServer::waitForRequest (int timeoutMs, int count) const
{
    return pollUntil ([this, count] { return getNumRequests() >= count; }, timeoutMs);
}

bool LocalHttpServer::waitForBodyBytesSent (int count, int timeoutMs) const
{
    return pollUntil ([this, count] { return bodyBytesSent.load() >= count; }, timeoutMs);
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // Waiting in slices of 20 ms lets the loop notice a request to stop while no client
        // connects.
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
            serve (std::move (client));
    }
}

// Collects bytes until the blank line that ends the headers, however the client splits them. For
// "GET /a HTTP/1.1\r\nHost: x\r\n\r\n" the request line is "GET /a HTTP/1.1". False means that the
// client closed, the socket failed or the server is stopping.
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

        // With false as the last argument the read returns what has arrived instead of waiting for
        // a full buffer, which a short request would never fill.
        const auto numRead = client.read (buffer, (int) sizeof (buffer), false);
        if (numRead <= 0)
            return false;

        received.write (buffer, (size_t) numRead);

        const auto text = received.toString();
        if (text.contains ("\r\n\r\n"))
        {
            requestLine = text.upToFirstOccurrenceOf ("\r\n", false, false);
            return true;
        }
    }

    return false;
}

// True only when all bytes were written; a size of 0 succeeds without a write.
bool LocalHttpServer::send (juce::StreamingSocket& client, const void* data, int size)
{
    auto* bytes = static_cast<const char*> (data);

    // A client that has read enough closes early; the write then fails and ends here.
    while (size > 0 && ! threadShouldExit())
    {
        // A write may take fewer bytes than offered, so the loop goes on from what was written.
        // The limit on a piece lets a long body be abandoned between pieces when the server stops.
        const auto written = client.write (bytes, juce::jmin (size, 65536));
        if (written <= 0)
            return false;

        bytes += written;
        size -= written;
    }

    return size == 0;
}

// Request numbers start at 1. With redirects = 2, requests 1 and 2 get a 302 to /hop1 and /hop2
// below versionPath, and request 3 gets the answer's own status. As redirectForEver is negative,
// the comparison alone would never hold for it, hence the separate test.
juce::String LocalHttpServer::makeHeaders (int requestNumber, const juce::String& requestLine) const
{
    const auto redirecting = answer.redirects == redirectForEver || requestNumber <= answer.redirects;
    const auto status = redirecting ? 302 : answer.status;

    juce::String headers;
    headers << "HTTP/1.1 " << status << " " << getReason (status) << "\r\n";

    if (redirecting)
    {
        // The path stands between the first two spaces of the request line: "GET /a HTTP/1.1"
        // gives "/a", which sends the client back to where it was.
        const auto path = answer.redirects == redirectForEver
                            ? requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false)
                            : versionPath + "/hop" + juce::String (requestNumber);

        headers << "Location: http://127.0.0.1:" << listener.getBoundPort() << path << "\r\n"
                << "Content-Length: 0\r\n";
    }
    else
    {
        headers << "Content-Type: text/plain\r\n"
                << "Content-Length: " << (int) answer.body.getSize() << "\r\n";
    }

    return headers + "Connection: close\r\n\r\n";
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
    // already holds the lines it waited for.
    const auto requestNumber = ++numRequests;
    bodyBytesSent = 0;

    // Keeps the connection open beyond this call. It leaves client empty, so the callers return
    // straight after it.
    const auto holdOpen = [this, &client] { heldConnections.push_back (std::move (client)); };

    if (answer.behaviour == Behaviour::neverAnswer)
        return holdOpen();

    const auto headers = makeHeaders (requestNumber, requestLine);
    const auto isRedirect = headers.contains ("Location:");
    const auto* body = static_cast<const char*> (answer.body.getData());
    const auto bodySize = isRedirect ? 0 : (int) answer.body.getSize();

    // Counts a piece once all of it is written. A whole reply therefore moves bodyBytesSent from 0
    // to the full size in one step, and a failed piece adds nothing.
    const auto sendBody = [&] (int from, int count) {
        if (! send (*client, body + from, count))
            return false;

        bodyBytesSent += count;
        return true;
    };

    // A redirect is sent at once whatever the behaviour, which then applies to the answer at the
    // end of the chain. neverAnswer has returned above and so never redirects.
    switch (isRedirect ? Behaviour::reply : answer.behaviour)
    {
        case Behaviour::reply:
            if (send (*client, headers.toRawUTF8(), (int) headers.getNumBytesAsUTF8()))
                sendBody (0, bodySize);
            return;

        case Behaviour::inPieces:
        {
            juce::MemoryBlock whole (headers.toRawUTF8(), headers.getNumBytesAsUTF8());
            whole.append (body, (size_t) bodySize);

            // Pieces ignore the border between headers and body. A whole of 100 bytes goes out as
            // 33 pieces of three and one of a single byte.
            for (int i = 0; i < (int) whole.getSize() && ! threadShouldExit(); i += 3)
            {
                if (! send (*client, whole.begin() + i, juce::jmin (3, (int) whole.getSize() - i)))
                    return;

                wait (10);
            }

            // A piece can hold bytes of both parts, so the body is counted in one go after the
            // loop.
            bodyBytesSent = bodySize;
            return;
        }

        case Behaviour::trickle:
            if (! send (*client, headers.toRawUTF8(), (int) headers.getNumBytesAsUTF8()))
                return;

            for (int i = 0; i < bodySize && ! threadShouldExit(); ++i)
            {
                // The pause comes before the byte, so a body of 4 bytes takes about 2 seconds
                // after the headers.
                wait (500);
                if (! sendBody (i, 1))
                    return;
            }
            return;

        case Behaviour::headersOnly:
        case Behaviour::partOfBody:
        case Behaviour::resetInBody:
            if (! send (*client, headers.toRawUTF8(), (int) headers.getNumBytesAsUTF8()))
                return;

            // Content-Length has announced the full size, so a client with a longer body than
            // these two bytes keeps expecting more.
            if (answer.behaviour != Behaviour::headersOnly && ! sendBody (0, juce::jmin (2, bodySize)))
                return;

            if (answer.behaviour == Behaviour::resetInBody)
            {
                // Closed with a zero linger time, a connection ends with a reset. The socket
                // class would shut it down in order first, so a fresh socket takes its
                // descriptor instead, which closes the connection there and then. The client
                // has had the first bytes by then.
                wait (200);
                const auto fd = client->getRawSocketHandle();
                const ::linger abort { 1, 0 };
                ::setsockopt (fd, SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));

                const auto placeholder = ::socket (AF_INET, SOCK_STREAM, 0);
                ::dup2 (placeholder, fd);
                ::close (placeholder);
                // The client object still owns the descriptor number, so its destructor closes the
                // substitute socket.
                return;
            }

            return holdOpen();

        // Listed so that the switch names each behaviour: the first has returned above, and the
        // second never starts the thread that calls this.
        case Behaviour::neverAnswer:
        case Behaviour::neverAccept:
            return;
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
