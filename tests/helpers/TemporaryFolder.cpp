/*
 * Reserves a unique temporary path, makes it a directory and deletes it with its contents on
 * destruction.
 */
#include "tests/helpers/TemporaryFolder.h"

namespace testing_helpers
{

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::createTempFile ("calmor-test"))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

} // namespace testing_helpers
