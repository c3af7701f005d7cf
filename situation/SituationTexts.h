#pragma once
// The situation view's own words, in the "situation" translation context: the objects' names,
// the run states, distances and the parameters the hover shows.

#include <QString>

namespace situation {

/// A text of the "situation" context, translated when a translator is installed.
QString text(const char *source);
/// "%1 м" / "%1 км": metres as a grid or scale label (kilometres from 1 km on).
QString distanceText(double metres);
/// The run state's name as the main structure carries it (0 preinit … 4 closed).
QString runStateText(int state);

} // namespace situation
