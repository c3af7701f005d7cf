#include "resources/OrvexResources.h"

#include <QtGlobal>

static void initOrvexResources()
{
    Q_INIT_RESOURCE(orvex);
}

namespace orvexresources {

void init()
{
    static const bool done = (initOrvexResources(), true);
    Q_UNUSED(done);
}

} // namespace orvexresources
