// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantix::farm {

// Little-endian writer appending to a string (A2S byte order).
class ByteWriter
{
public:
    explicit ByteWriter(std::string &out) : m_out(out) {}
    void raw(std::string_view bytes) { m_out.append(bytes); }
    void u8(unsigned v) { m_out.push_back(char(uint8_t(v))); }
    void u16(unsigned v)
    {
        u8(v & 255);
        u8((v >> 8) & 255);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void cstr(std::string_view text)
    {
        m_out.append(text);
        m_out.push_back('\0');
    }

private:
    std::string &m_out;
};

// Bounded little-endian reader; once a read runs past the end every further
// read yields zero/empty and ok() turns false.
class ByteCursor
{
public:
    explicit ByteCursor(std::string_view bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at >= m_bytes.size(); }
    std::string take(size_t n)
    {
        if (m_bytes.size() - m_at < n) {
            m_ok = false;
            m_at = m_bytes.size();
            return {};
        }
        std::string out(m_bytes.substr(m_at, n));
        m_at += n;
        return out;
    }
    uint8_t u8()
    {
        const std::string b = take(1);
        return b.empty() ? 0 : uint8_t(b[0]);
    }
    // Each half read in its own statement: operands of | are unsequenced.
    uint16_t u16()
    {
        const unsigned lo = u8();
        const unsigned hi = u8();
        return uint16_t(lo | hi << 8);
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        const uint32_t hi = u16();
        return lo | hi << 16;
    }
    uint64_t u64()
    {
        const uint64_t lo = u32();
        const uint64_t hi = u32();
        return lo | hi << 32;
    }
    std::string cstr()
    {
        const size_t end = m_bytes.find('\0', m_at);
        if (end == std::string_view::npos) {
            m_ok = false;
            m_at = m_bytes.size();
            return {};
        }
        std::string out(m_bytes.substr(m_at, end - m_at));
        m_at = end + 1;
        return out;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

} // namespace vantix::farm
