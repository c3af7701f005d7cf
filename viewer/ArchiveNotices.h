#pragma once
// What the operator hears about an archive's disk: the feed's notices (a stopped archive, a disk
// running short) as a warning box on the GUI thread, and the low-space threshold of ORVEX.conf.

#include "viewer/ViewerFeed.h"

namespace viewer {

/// Call once the feed exists, from any thread; the boxes come on the GUI thread, one per notice.
void tellOperatorAboutArchive(ViewerFeed &feed);

} // namespace viewer
