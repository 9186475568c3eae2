#include <gtest/gtest.h>

#include "tests/helpers/SettingsTestSupport.h"
#include "tests/helpers/TemporaryFolder.h"
#include "vlib/services/VersionChecker.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

// A name server that takes the question and never answers can only be set up in a
// network and mount namespace of the test's own: there the one name server is a socket
// of this process on the loopback address, and no packet can leave the machine. The test
// runs itself again inside such namespaces and is skipped where they cannot be made.

namespace
{

constexpr const char* insideVariable = "CALMOR_TEST_INSIDE_PRIVATE_NETWORK";

bool bringLoopbackUp()
{
    const auto fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;

    ifreq request {};
    std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);
    auto ok = ::ioctl (fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl (fd, SIOCSIFFLAGS, &request) == 0;
    ::close (fd);
    return ok;
}

// Bound but never read: every question waits in its queue until the asker gives up.
int openSilentNameServer()
{
    const auto fd = ::socket (AF_INET, SOCK_DGRAM, 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (53);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

bool useOnlyNameServer (const juce::File& resolverSettings)
{
    return resolverSettings.replaceWithText ("nameserver 127.0.0.1\n")
        && ::mount (resolverSettings.getFullPathName().toRawUTF8(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

juce::String currentTestFilter()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
}

} // namespace

TEST (StalledNameServerTest, DeletingTheCheckerAbandonsANameLookupThatNeverEnds)
{
    if (std::getenv (insideVariable) == nullptr)
    {
        setenv (insideVariable, "1", 1);
        juce::ChildProcess inside;
        const auto started = inside.start (juce::StringArray { "unshare", "--user", "--map-root-user", "--net", "--mount",
                                                               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                               currentTestFilter() });
        unsetenv (insideVariable);

        if (! started)
            GTEST_SKIP() << "no unshare command";

        const auto output = inside.readAllProcessOutput();
        ASSERT_TRUE (inside.waitForProcessToFinish (30000));

        if (! output.contains ("[ RUN      ]"))
            GTEST_SKIP() << "no private network namespace here: " << output;

        EXPECT_EQ (inside.getExitCode(), 0u) << output;
        if (output.contains ("[  SKIPPED ]"))
            GTEST_SKIP() << output;

        return;
    }

    const testing_helpers::TemporaryFolder folder;
    const auto nameServer = openSilentNameServer();
    if (! bringLoopbackUp() || nameServer < 0 || ! useOnlyNameServer (folder.getChildFile ("resolv.conf")))
        GTEST_SKIP() << "cannot set up the silent name server";

    {
        const services_testing::SettingsFolder settings;
        auto checker = std::make_unique<vlib::VersionChecker> (juce::URL ("http://update-server.invalid/latestversions/calmorprimo"));
        ASSERT_TRUE (checker->startThread());

        // The system's resolver asks for some ten seconds before it gives up.
        juce::Thread::sleep (500);
        ASSERT_TRUE (checker->isThreadRunning()) << "the name lookup did not stall";

        const auto startedAt = juce::Time::getMillisecondCounter();
        checker.reset();

        // Left behind, the lookup costs the deletion milliseconds, under a sanitizer on a
        // loaded machine too; waited for, it takes the resolver's ten seconds, two tries of
        // five. Five seconds part the two with room on either side.
        EXPECT_LT (juce::Time::getMillisecondCounter() - startedAt, 5000u);
    }

    ::close (nameServer);
}
