#pragma once
// Words the situation view's parts share, in the "situation" translation context (every text of
// the folder is there, through QCoreApplication::translate): distances and run states.

#include <QString>

namespace situation {

/// "%1 м" / "%1 км": metres as a grid or scale label (kilometres from 1 km on).
QString distanceText(double metres);
/// The run state's name as the main structure carries it (0 preinit … 4 closed).
QString runStateText(int state);

} // namespace situation
