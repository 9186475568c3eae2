#include "tests/footer/FooterTestSupport.h"

#include "tests/helpers/LocalHttpServer.h"

namespace footer_testing
{

FooterTest::FooterTest()
{
    installChecker (services_testing::makeRefusingUrl(), false);
}

FooterTest::~FooterTest()
{
    // Gone while this test's settings folder is still the current one.
    vlib::VersionChecker::deleteInstance();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

vlib::VersionChecker& FooterTest::installChecker (const juce::URL& address, bool checkDue)
{
    vlib::VersionChecker::deleteInstance();

    // Read before it is installed: a fresh settings folder makes a check due.
    auto* checker = new vlib::VersionChecker (address);
    checker->shouldCheck = checkDue;
    vlib::VersionChecker::singletonHolder.instance.store (checker);
    return *checker;
}

void FooterTest::announceVersion (const juce::String& version)
{
    checker().setLatestVersion (version);
    checker().sendChangeMessage();
    checker().dispatchPendingMessages();
}

} // namespace footer_testing
