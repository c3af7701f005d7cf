/*
 * Measures a path by its bytes in the local 8-bit encoding against a fixed limit.
 */
#include "state/StatePort.h"

bool StatePort::icPathFits(const QString &path)
{
    return path.toLocal8Bit().size() <= kIcPathMaxBytes;
}

int StatePort::icPathMaxCharacters(const QString &path)
{
    int characters = 0;
    int bytes = 0;
    for (int i = 0; i < path.size();) {
        // A surrogate pair is encoded whole and counts as one character.
        const int width = path.at(i).isHighSurrogate() && i + 1 < path.size() ? 2 : 1;
        bytes += path.mid(i, width).toLocal8Bit().size();
        if (bytes > kIcPathMaxBytes)
            return characters;
        ++characters;
        i += width;
    }
    return characters;
}
