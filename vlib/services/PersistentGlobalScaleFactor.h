#pragma once

#include "vlib/services/GlobalPropertiesFile.h"

namespace vlib
{

/** Keeps the interface scale from one run to the next.

    The first handle of the process applies the stored scale to the desktop; when the
    last one goes, the scale in force is written back into the global settings. Every
    editor holds one while its window is open. Use it on the message thread.
*/
class PersistentGlobalScaleFactor
{
public:
    PersistentGlobalScaleFactor();

    static constexpr float minimumScale = 0.5f;
    static constexpr float maximumScale = 2.0f;

private:
    struct SharedInternal;
    std::shared_ptr<SharedInternal> shared;
};

} // namespace vlib
