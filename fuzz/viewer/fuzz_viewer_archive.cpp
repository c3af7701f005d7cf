// The archive's header and data readers on arbitrary files, through the data library alone. The
// first byte picks the viewer (even: Plotter's, odd: ORVEX's built-in one) and which parameters are
// marked for loading.

#include "viewer/ArchiveReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const viewer::ViewerVariant variant = (selector & 1) ? viewer::builtInVariant() : viewer::plotterVariant();
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    buffer->open(QIODevice::ReadOnly);

    viewer::ArchiveReader reader(variant);
    viewer::Catalogue objects;
    // A refused file always says why; an accepted one leaves no reason behind.
    if (!reader.readHeader(std::move(buffer), objects)) {
        if (reader.errorString().isEmpty())
            __builtin_trap();
        return 0;
    }
    if (!reader.errorString().isEmpty())
        __builtin_trap();
    viewer::SelectionMarks marks;
    for (int i = 0; i < objects.size(); ++i) {
        QVector<int> m(objects[i].descriptors.size(), 0);
        for (int j = 0; j < m.size(); ++j)
            m[j] = ((selector >> 1) + i + j) % 3 == 0 ? 1 : 0;
        marks.append(m);
    }
    const bool read = reader.readData(objects, marks);
    if (read != reader.errorString().isEmpty())
        __builtin_trap();
    if (read) {
        for (const viewer::SceneObjectRecord &o : objects)
            for (int j = 0; j < o.values.size(); ++j)
                if (o.values[j].size() > o.times.size())
                    __builtin_trap();
    }
    return 0;
}
