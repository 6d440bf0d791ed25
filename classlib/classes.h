// Streams of the class library.
#pragma once

#include "classlib/sysutils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

class EStreamError : public Exception {
    using Exception::Exception;
};

// Raised when a stream ends before a read that must be complete.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes; returns how many it read.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual size_t Position() const = 0;
    virtual void SetPosition(size_t position) = 0;
    virtual size_t Size() const = 0;

    // Reads exactly `count` bytes or raises EReadError.
    void ReadBuffer(void* buffer, size_t count);
};

// A stream in a growable block of memory.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    TMemoryStream(TMemoryStream&& other) noexcept
        : m_data(std::move(other.m_data)),
          m_capacity(std::exchange(other.m_capacity, 0)),
          m_size(std::exchange(other.m_size, 0)),
          m_position(std::exchange(other.m_position, 0))
    {
    }

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    size_t Position() const override { return m_position; }
    void SetPosition(size_t position) override { m_position = position; }
    size_t Size() const override { return m_size; }

    // Makes room for `capacity` bytes without changing the size.
    void Reserve(size_t capacity);
    // The stream's bytes; valid until the next write that grows it.
    uint8_t* Memory() { return m_data.get(); }
    const uint8_t* Memory() const { return m_data.get(); }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
    size_t m_position = 0;
};

}  // namespace platform
