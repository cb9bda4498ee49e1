/*
 * Keeps the low byte of each mt19937 output, a sequence the C++ standard fixes for each seed.
 */
#include "tests/support/random_bytes.h"

#include <random>

namespace test_support {

std::string random_bytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char &b : bytes)
        b = static_cast<char>(generator());
    return bytes;
}

} // namespace test_support
