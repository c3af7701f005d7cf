#pragma once
// The host's real-time object: named fields shared by every plug-in of the process. Each
// CreateField gives a new handle that remembers the size its caller declared, so ReadField never
// copies more than that caller's buffer holds. Each field has its own lock: a large write to one
// field never delays the tick's small reads of another. Header-only so the test host double uses
// the very same semantics.

#include "contracts/HostInterface.h"
#include "contracts/SharedFieldNames.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace launcher {

class SharedFields : public host::IRealTimeObject {
public:
    static constexpr int32_t kMaxFieldBytes = 64 * 1024 * 1024;
    static constexpr int32_t kMaxHandles = 4096;
    static constexpr int32_t kMaxNameBytes = 1024;

    SharedFields() = default;
    SharedFields(const SharedFields &) = delete;
    SharedFields &operator=(const SharedFields &) = delete;
    virtual ~SharedFields() = default;

    int32_t CreateField(const char *name, int32_t /*kind*/, int32_t size, uint8_t /*flag*/,
                        int32_t *handle) override
    {
        if (!handle)
            return -1;
        *handle = -1;
        if (!name || size < 0 || size > kMaxFieldBytes)
            return -1;
        const std::size_t nameLength = strnlen(name, kMaxNameBytes + 1);
        if (nameLength == 0 || nameLength > std::size_t(kMaxNameBytes))
            return -1;
        std::lock_guard<std::mutex> lock(m_registryMutex);
        const int32_t next = m_handleCount.load(std::memory_order_relaxed);
        if (next >= kMaxHandles)
            return -1;
        const std::string key(name, nameLength);
        auto it = m_byName.find(key);
        Field *field;
        if (it == m_byName.end()) {
            m_fields.push_back(std::make_unique<Field>());
            field = m_fields.back().get();
            field->name = key;
            m_byName.emplace(key, field);
        } else {
            field = it->second;
        }
        m_handles[std::size_t(next)] = Handle{field, size};
        // Publishes the entry: readers only look at handles below the count.
        m_handleCount.store(next + 1, std::memory_order_release);
        *handle = next;
        return 0;
    }

    int32_t ReadField(int32_t handle, void *dest) override
    {
        const Handle *h = lookup(handle);
        if (!h || !dest)
            return -1;
        std::lock_guard<std::mutex> lock(h->field->mutex);
        const std::size_t n = std::min(h->field->content.size(), std::size_t(h->declaredSize));
        if (n > 0)
            std::memcpy(dest, h->field->content.data(), n);
        return 0;
    }

    int32_t QueryField(int32_t handle, int32_t *size) override
    {
        const Handle *h = lookup(handle);
        if (!h || !size)
            return -1;
        std::lock_guard<std::mutex> lock(h->field->mutex);
        *size = static_cast<int32_t>(h->field->content.size());
        return 0;
    }

    int32_t WriteField(int32_t handle, const void *source, int32_t size) override
    {
        const Handle *h = lookup(handle);
        if (!h || size < 0 || size > kMaxFieldBytes || (size > 0 && !source))
            return -1;
        const char *bytes = static_cast<const char *>(source);
        std::lock_guard<std::mutex> lock(h->field->mutex);
        h->field->content.assign(bytes, bytes + size);
        return 0;
    }

    // ------------------------------------------------ by name (host's own use and tests)
    bool exists(const std::string &name) const
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        return m_byName.count(name) != 0;
    }

    /// The content of a field, empty when it does not exist or has never been written.
    std::vector<char> content(const std::string &name) const
    {
        Field *f = find(name);
        if (!f)
            return {};
        std::lock_guard<std::mutex> lock(f->mutex);
        return f->content;
    }

    /// Replaces a field's content, creating the field when needed.
    bool setContent(const std::string &name, const void *data, int32_t size)
    {
        int32_t h = -1;
        if (CreateField(name.c_str(), sharedfields::kFieldKind, size, 0, &h) != 0)
            return false;
        return WriteField(h, data, size) == 0;
    }

    int32_t handleCount() const { return m_handleCount.load(std::memory_order_acquire); }

private:
    struct Field {
        std::string name;
        std::mutex mutex;
        std::vector<char> content;
    };
    struct Handle {
        Field *field = nullptr;
        int32_t declaredSize = 0;
    };

    const Handle *lookup(int32_t handle) const
    {
        // The fixed bound first: it is what keeps the index inside the storage.
        if (handle < 0 || handle >= kMaxHandles || handle >= m_handleCount.load(std::memory_order_acquire))
            return nullptr;
        return &m_handles[std::size_t(handle)];
    }

    Field *find(const std::string &name) const
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : it->second;
    }

    mutable std::mutex m_registryMutex;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::unordered_map<std::string, Field *> m_byName;
    // Fixed storage: an entry never moves once published, so lookups need no lock.
    std::array<Handle, kMaxHandles> m_handles{};
    std::atomic<int32_t> m_handleCount{0};
};

} // namespace launcher
