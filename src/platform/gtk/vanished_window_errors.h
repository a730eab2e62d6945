// SPDX-License-Identifier: MIT
#pragma once

#include <X11/Xlib.h>

namespace velmora::gtk {

// While alive, watches for one X window of ours destroyed by someone else (a desktop's kill, a
// tool). The toolkit's requests about it already on their way then fail, and the toolkit would end
// the process over them with status 1 before it reads the destroy notice that ends the dialog as
// Cancel does. From the first error about that window on, errors are dropped. Filtered where the
// wire error is turned into an event, below the error handler, which the toolkit swaps in and out
// around its own traps. Until then every error goes on as before.
class VanishedWindowErrors {
public:
    VanishedWindowErrors(Display* display, Window window);
    ~VanishedWindowErrors();
    VanishedWindowErrors(const VanishedWindowErrors&) = delete;
    VanishedWindowErrors& operator=(const VanishedWindowErrors&) = delete;
};

}  // namespace velmora::gtk
