#include "vlib/services/VersionChecker.h"

#include "BuildSettings.h"

namespace vlib
{

JUCE_IMPLEMENT_SINGLETON (VersionChecker)

namespace
{
const juce::String yearKey { "LatestVersionCheckYear" };
const juce::String monthKey { "LatestVersionCheckMonth" };
const juce::String dayKey { "LatestVersionCheckDay" };
const juce::String hoursKey { "LatestVersionCheckHours" };
const juce::String minutesKey { "LatestVersionCheckMinutes" };
const juce::String latestVersionKey { "LatestCheckedVersion" };

// One dot-separated number, compared as a run of digits of any length.
juce::String stripLeadingZeros (const juce::String& digits)
{
    auto start = 0;
    while (start < digits.length() && digits[start] == '0')
        ++start;

    return digits.substring (start);
}

int compareVersionFields (const juce::String& a, const juce::String& b)
{
    const auto x = stripLeadingZeros (a);
    const auto y = stripLeadingZeros (b);

    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;

    return x.compare (y);
}
} // namespace

VersionChecker::VersionChecker (const juce::URL& address)
    : juce::Thread ("Version Checker"),
      request (address, maximumReplyBytes, requestTimeoutMs)
{
    auto& file = properties.getFile();
    const auto now = juce::Time::getCurrentTime();

    // The time is stored before any request, so a request that fails still counts.
    const auto due = isCheckDue (file, now);
    shouldCheck = due;
    if (due)
        storeCheckTime (file, now);

    setLatestVersion (file.getValue (latestVersionKey, getBuiltInVersion()));
}

VersionChecker::~VersionChecker()
{
    delayedStarter.stopTimer();

    // The thread learns first that it is to stop, so an abandoned request sends no notice.
    signalThreadShouldExit();
    request.cancel();

    // The request ends moments after the cancel, so waiting this long never ends the
    // thread by force.
    stopThread (3 * requestTimeoutMs);

    const auto status = getStatus();
    properties.getFile().setValue (latestVersionKey, status.updateAvailable ? status.latestVersion
                                                                            : getBuiltInVersion());

    clearSingletonInstance();
}

void VersionChecker::DelayedStarter::timerCallback()
{
    checker.startThread (juce::Thread::Priority::background);
    stopTimer();
}

juce::URL VersionChecker::getDefaultUpdateAddress()
{
    return juce::URL (juce::String (buildSettings::updateServer) + buildSettings::updatePath);
}

juce::String VersionChecker::getBuiltInVersion()
{
    return JucePlugin_VersionString;
}

bool VersionChecker::isCheckDue (const juce::PropertySet& settings, juce::Time now)
{
    // A year from a damaged file must not overflow the calendar arithmetic.
    const auto year = juce::jlimit (1, 9999, settings.getIntValue (yearKey, 1970));

    const juce::Time last (year,
                           settings.getIntValue (monthKey, 0),
                           settings.getIntValue (dayKey, 1),
                           settings.getIntValue (hoursKey, 0),
                           settings.getIntValue (minutesKey, 0),
                           0, 0, true);

    return now.toMilliseconds() > last.toMilliseconds() + checkIntervalMs;
}

void VersionChecker::storeCheckTime (juce::PropertySet& settings, juce::Time now)
{
    settings.setValue (yearKey, now.getYear());
    settings.setValue (monthKey, now.getMonth());
    settings.setValue (dayKey, now.getDayOfMonth());
    settings.setValue (hoursKey, now.getHours());
    settings.setValue (minutesKey, now.getMinutes());
}

bool VersionChecker::isNewerVersion (const juce::String& text, const juce::String& reference)
{
    auto fields = juce::StringArray::fromTokens (text, ".", {});
    auto referenceFields = juce::StringArray::fromTokens (reference, ".", {});

    for (int i = 0; i < juce::jmax (fields.size(), referenceFields.size()); ++i)
        if (const auto order = compareVersionFields (fields[i], referenceFields[i]); order != 0)
            return order > 0;

    return false;
}

bool VersionChecker::isPlainVersion (const juce::String& text)
{
    if (text.isEmpty() || text.length() > maximumVersionLength || ! text.containsOnly ("0123456789."))
        return false;

    const auto numbers = juce::StringArray::fromTokens (text, ".", {});
    if (numbers.size() > maximumVersionNumbers)
        return false;

    // One spelling per number: "07" is not written for 7.
    for (const auto& number : numbers)
        if (number.isEmpty() || number.length() > maximumVersionDigits || (number.length() > 1 && number[0] == '0'))
            return false;

    return true;
}

void VersionChecker::setLatestVersion (const juce::String& text)
{
    if (! isPlainVersion (text) || text == getBuiltInVersion())
        return;

    const auto newer = isNewerVersion (text, getBuiltInVersion());

    const juce::ScopedLock sl (statusLock);
    latestVersion = text;
    updateAvailable = newer;
}

VersionChecker::Status VersionChecker::getStatus() const
{
    const juce::ScopedLock sl (statusLock);
    return { updateAvailable, latestVersion };
}

void VersionChecker::run()
{
    const auto reply = request.perform();
    if (threadShouldExit())
        return;

    setLatestVersion (reply);

    if (getStatus().updateAvailable)
        sendChangeMessage();
}

} // namespace vlib
