// The port's meta-object lives in this library, whatever implements the port.
#include "model/ComplexPort.h"
