// A packet copied into a heap block of exactly its size, so the sanitizer
// sees any read past it. An empty packet points at the end of a 1-byte block
// instead: a read of a 0-byte block passes unreported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class exact_copy {
public:
    exact_copy(const uint8_t *data, size_t size)
        : block_(new uint8_t[size ? size : 1]), bytes_(block_.get() + (size ? 0 : 1))
    {
        if (size != 0)
            memcpy(bytes_, data, size);
    }
    uint8_t *bytes() const { return bytes_; }

private:
    std::unique_ptr<uint8_t[]> block_;
    uint8_t *bytes_;
};
