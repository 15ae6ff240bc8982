// Byte-buffer operations in any order against a plain model (storage or none, and the bytes): every operation
// either does what the model does or throws the library's exception and leaves the buffer as it was.
#include "tests/fuzz/FuzzCheck.h"
#include "util/CBuffer.h"
#include "util/Exception.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using zelutil::CBuffer;

namespace {

// What a buffer should hold: no storage at all, or storage with these bytes (possibly none).
struct Model {
    bool storage = false;
    std::vector<uint8_t> bytes;
};

void requireMatches(const CBuffer& buffer, const Model& model, const char* step)
{
    FUZZ_REQUIRE((buffer.getData() != nullptr) == model.storage, "%s: storage %d, expected %d", step,
                 buffer.getData() != nullptr, model.storage);
    FUZZ_REQUIRE(buffer.getLength() == model.bytes.size(), "%s: length %zu, expected %zu", step,
                 buffer.getLength(), model.bytes.size());
    FUZZ_REQUIRE(model.bytes.empty() || std::memcmp(buffer.getData(), model.bytes.data(), model.bytes.size()) == 0,
                 "%s: bytes differ", step);
}

// The bytes of a vector, never null (an empty vector may give null, which the buffer reads as "no storage").
const uint8_t* bytesOf(const std::vector<uint8_t>& v)
{
    static const uint8_t none = 0;
    return v.empty() ? &none : v.data();
}

// A position inside the buffer's own bytes (the length itself included), or 0.
size_t ownOffset(FuzzedDataProvider& in, const Model& m)
{
    return in.ConsumeIntegralInRange<size_t>(0, m.bytes.size());
}

// Runs one buffer operation; false when the buffer refused it.
template <typename Operation>
bool tryStep(Operation op)
{
    return fuzzsupport::completes<zelutil::Exception>(op);
}

void step(FuzzedDataProvider& in, CBuffer& b, Model& m, CBuffer& other, Model& otherModel)
{
    const Model before = m;
    const std::vector<uint8_t> fresh = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 40));
    switch (in.ConsumeIntegralInRange<int>(0, 13)) {
    case 0: // assign outside bytes
        b.assign(bytesOf(fresh), fresh.size());
        m = {true, fresh};
        break;
    case 1: { // assign a part of its own bytes
        if (!m.storage)
            break;
        const size_t offset = ownOffset(in, m);
        const size_t count = in.ConsumeIntegralInRange<size_t>(0, m.bytes.size() + 2);
        if (tryStep([&] { b.assign(b.getData() + offset, count); })) {
            if (offset != 0) {
                FUZZ_REQUIRE(count <= m.bytes.size() - offset, "assign took %zu bytes past the end", count);
                m.bytes = std::vector<uint8_t>(before.bytes.begin() + offset, before.bytes.begin() + offset + count);
            }
        } else {
            FUZZ_REQUIRE(offset + count > m.bytes.size(), "assign of %zu inside bytes refused", count);
        }
        break;
    }
    case 2: // assign null
        b.assign(nullptr, fresh.size());
        m = {};
        break;
    case 3: // append outside bytes
        b.append(bytesOf(fresh), fresh.size());
        if (!fresh.empty()) {
            m.storage = true;
            m.bytes.insert(m.bytes.end(), fresh.begin(), fresh.end());
        }
        break;
    case 4: { // append a part of its own bytes
        if (!m.storage)
            break;
        const size_t offset = ownOffset(in, m);
        const size_t count = in.ConsumeIntegralInRange<size_t>(0, m.bytes.size() - offset);
        b.append(b.getData() + offset, count);
        m.bytes.insert(m.bytes.end(), before.bytes.begin() + offset, before.bytes.begin() + offset + count);
        break;
    }
    case 5: { // append a range of the other buffer
        const size_t offset = in.ConsumeIntegralInRange<size_t>(0, otherModel.bytes.size() + 2);
        const size_t count = in.ConsumeIntegralInRange<size_t>(0, otherModel.bytes.size() + 2);
        const bool fits = offset <= otherModel.bytes.size() && count <= otherModel.bytes.size() - offset;
        const bool ok = tryStep([&] { b.append(other, count, offset); });
        FUZZ_REQUIRE(ok == (fits || count == 0), "append of %zu at %zu: %d", count, offset, ok);
        if (ok && count > 0) {
            m.storage = true;
            m.bytes.insert(m.bytes.end(), otherModel.bytes.begin() + offset,
                           otherModel.bytes.begin() + offset + count);
        }
        break;
    }
    case 6: { // write outside bytes at an offset
        const size_t offset = in.ConsumeIntegralInRange<size_t>(0, m.bytes.size() + 2);
        const bool fits = offset <= m.bytes.size() && fresh.size() <= m.bytes.size() - offset;
        const bool ok = tryStep([&] { b.write(offset, bytesOf(fresh), fresh.size()); });
        FUZZ_REQUIRE(ok == (fits || fresh.empty()), "write of %zu at %zu: %d", fresh.size(), offset, ok);
        if (ok && !fresh.empty())
            std::copy(fresh.begin(), fresh.end(), m.bytes.begin() + offset);
        break;
    }
    case 7: { // write its own bytes over themselves, shifted
        if (m.bytes.size() < 2)
            break;
        const size_t from = in.ConsumeIntegralInRange<size_t>(1, m.bytes.size() - 1);
        const size_t count = in.ConsumeIntegralInRange<size_t>(1, m.bytes.size() - from);
        const size_t to = in.ConsumeIntegralInRange<size_t>(0, m.bytes.size() - count);
        b.write(to, b.getData() + from, count);
        std::copy(before.bytes.begin() + from, before.bytes.begin() + from + count, m.bytes.begin() + to);
        break;
    }
    case 8: { // read one byte, inside or past the end
        const unsigned index = in.ConsumeIntegralInRange<unsigned>(0, static_cast<unsigned>(m.bytes.size()) + 2);
        unsigned char got = 0;
        const CBuffer& constant = b;
        const bool ok = tryStep([&] { got = constant.at(index); });
        FUZZ_REQUIRE(ok == (index < m.bytes.size()), "at(%u) of %zu: %d", index, m.bytes.size(), ok);
        FUZZ_REQUIRE(!ok || got == m.bytes[index], "at(%u) gave another byte", index);
        break;
    }
    case 9: { // copies, assignment and self-assignment
        const CBuffer copy(b);
        requireMatches(copy, m, "copy");
        FUZZ_REQUIRE(copy.equals(b) && b.equals(copy), "a copy is not equal");
        CBuffer& alias = b;
        b = alias;
        other = copy;
        otherModel = m;
        break;
    }
    case 10:
        b.zero();
        std::fill(m.bytes.begin(), m.bytes.end(), 0);
        break;
    case 11:
        b.clear();
        m = {};
        break;
    case 12: { // take over a fresh array
        unsigned char* array = new unsigned char[fresh.size()];
        std::copy(fresh.begin(), fresh.end(), array);
        b.attach(array, fresh.size());
        m = {true, fresh};
        break;
    }
    default: { // equality with the other buffer
        const bool expected = m.bytes == otherModel.bytes && m.storage == otherModel.storage;
        FUZZ_REQUIRE(b.equals(other) == expected, "equals says %d", !expected);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    CBuffer buffers[2];
    Model models[2];
    while (in.remaining_bytes() > 0) {
        const int i = in.ConsumeBool() ? 1 : 0;
        const Model before = models[i];
        try {
            step(in, buffers[i], models[i], buffers[1 - i], models[1 - i]);
        } catch (const zelutil::Exception&) {
            // A refused operation loses nothing.
            models[i] = before;
        }
        requireMatches(buffers[i], models[i], "after a step");
        requireMatches(buffers[1 - i], models[1 - i], "the other buffer");
    }
    return 0;
}
