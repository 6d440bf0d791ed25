/*
 * Implements reading and writing over one position that both directions share, so bytes just
 * written are read back only after the position is set back.
 */
#include "classlib/classes.h"

#include <algorithm>
#include <cstring>

namespace platform {

void TStream::ReadBuffer(void* buffer, size_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError();
}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    // This also keeps the subtraction below from wrapping when the position lies past the end.
    if (m_position >= m_size)
        return 0;
    const size_t n = std::min(count, m_size - m_position);
    std::memcpy(buffer, m_data.get() + m_position, n);
    m_position += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    const size_t end = m_position + count;
    if (end > m_capacity)
        Reserve(std::max(end, m_capacity * 2));
    // A position set past the end leaves a gap: with size 4 and position 10, bytes 4 to 9 become
    // zero.
    if (m_position > m_size)
        std::memset(m_data.get() + m_size, 0, m_position - m_size);
    std::memcpy(m_data.get() + m_position, buffer, count);
    m_position = end;
    m_size = std::max(m_size, end);
    return count;
}

void TMemoryStream::Reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    auto grown = std::make_unique<uint8_t[]>(capacity);
    if (m_size != 0)
        std::memcpy(grown.get(), m_data.get(), m_size);
    m_data = std::move(grown);
    m_capacity = capacity;
}

}  // namespace platform
