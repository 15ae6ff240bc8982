/*
 * Tests zelutil::CBuffer through its public calls, with helpers that build a buffer from a byte
 * list, read it back as a vector and catch the message of a thrown zelutil::Exception. One
 * table-driven test checks that each misuse throws its exact message with code -1 and leaves both
 * the bytes and the storage pointer as they were. The other tests cover what writes, appends and
 * assigns do on null sources, zero counts, overlapping ranges and sources inside the buffer's own
 * array. They also check that a buffer with no storage (null data) differs from one with empty
 * storage, and that the adopting constructor and attach take over an array.
 */
#include "util/CBuffer.h"
#include "util/Exception.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using zelutil::CBuffer;
using zelutil::Exception;

namespace {

// Appends to a default-constructed buffer, so each test starts from exactly the listed bytes.
CBuffer bytesOf(std::vector<unsigned char> bytes)
{
    CBuffer buffer;
    buffer.append(bytes.data(), bytes.size());
    return buffer;
}

// Copies exactly getLength() bytes from getData(), so a comparison checks the length as well as
// the content.
std::vector<unsigned char> contents(const CBuffer& buffer)
{
    return std::vector<unsigned char>(buffer.getData(), buffer.getData() + buffer.getLength());
}

// Runs `action` and returns the message of the zelutil::Exception it threw ("" when none), checking code -1.
std::string thrownText(const std::function<void()>& action)
{
    // Only zelutil::Exception is caught; any other exception leaves the helper and fails the test.
    // The code check runs inside the handler, so a wrong code is reported while the message is
    // still returned.
    try {
        action();
    } catch (const Exception& e) {
        EXPECT_EQ(-1, e.getCode());
        return e.what();
    }
    // An empty result means nothing was thrown, so an expected message can never match a call that
    // quietly succeeds.
    return std::string();
}

// The array holds only eight bytes, so the cases with huge counts depend on the call throwing
// before it reads.
const unsigned char source[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The action gets a four-byte buffer to misuse and a second four-byte buffer to use as a source.
struct MisuseCase {
    const char* name;
    std::function<void(CBuffer& four, CBuffer& other)> action;
    const char* text;
};

} // namespace

// Every misuse throws the exact text with code -1 and leaves the buffer as it was.
TEST(CBufferTest, MisuseThrowsExactTextAndChangesNothing)
{
    // Each huge case makes offset plus count wrap, which a plain sum test against length 4 would
    // let through. For example, write(2, source, huge) sums to 2 + huge = 1, append(o, 1, huge)
    // sums to 0, and append(source, huge - 1) on length 4 sums to 2.
    const size_t huge = std::numeric_limits<size_t>::max();
    // The arguments of append(other, a, b) are count then offset. So append(o, 2, 3) takes two
    // bytes from offset 3 and ends at 5, past the four-byte source.
    const std::vector<MisuseCase> cases = {
        {"write past end", [](CBuffer& b, CBuffer&) { b.write(1, source, 4); }, "invalid buffer space"},
        {"write offset past end", [](CBuffer& b, CBuffer&) { b.write(5, source, 1); }, "invalid buffer space"},
        {"write offset+count wraps", [huge](CBuffer& b, CBuffer&) { b.write(2, source, huge); },
         "invalid buffer space"},
        {"write huge offset wraps", [huge](CBuffer& b, CBuffer&) { b.write(huge, source, 2); },
         "invalid buffer space"},
        {"write from own data", [](CBuffer& b, CBuffer&) { b.write(0, b.getData(), 1); },
         "buffer cannot be appended to itself"},
        {"at past end", [](CBuffer& b, CBuffer&) { b.at(4); }, "buffer index out of range"},
        {"const at past end", [](CBuffer& b, CBuffer&) { static_cast<const CBuffer&>(b).at(100); },
         "buffer index out of range"},
        {"append itself", [](CBuffer& b, CBuffer&) { b.append(b); }, "buffer cannot be appended to itself"},
        {"append range past source", [](CBuffer& b, CBuffer& o) { b.append(o, 2, 3); },
         "invalid buffer length specified"},
        {"append offset+count wraps", [huge](CBuffer& b, CBuffer& o) { b.append(o, huge, 2); },
         "invalid buffer length specified"},
        {"append offset past source", [huge](CBuffer& b, CBuffer& o) { b.append(o, 1, huge); },
         "invalid buffer length specified"},
        {"append raw length+count wraps", [huge](CBuffer& b, CBuffer&) { b.append(source, huge - 1); },
         "invalid buffer length specified"},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh buffers for each case keep one case's effect from leaking into the next. The
        // recorded pointer is compared at the end.
        CBuffer four = bytesOf({10, 20, 30, 40});
        CBuffer other = bytesOf({1, 2, 3, 4});
        const unsigned char* storage = four.getData();
        EXPECT_EQ(c.text, thrownText([&] { c.action(four, other); }));
        EXPECT_EQ((std::vector<unsigned char>{10, 20, 30, 40}), contents(four));
        // An unchanged pointer shows the failing call did not replace the array; matching contents
        // alone could not show that.
        EXPECT_EQ(storage, four.getData());
    }
}

TEST(CBufferTest, WriteWithinBoundsAndNoOps)
{
    // The length constructor gives four bytes of storage, which the first write fills completely.
    CBuffer buffer(4);
    buffer.write(0, source, 4);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}), contents(buffer));
    buffer.write(2, source + 6, 2); // ends exactly at the length
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 7, 8}), contents(buffer));
    // A zero count or a null source is a no-op even with offset 99, far past the length of 4, so
    // no range test applies to these calls.
    buffer.write(4, source, 0);
    buffer.write(99, nullptr, 3);
    buffer.write(99, source, 0);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 7, 8}), contents(buffer));
    EXPECT_EQ(8, buffer.at(3));
}

TEST(CBufferTest, OverlappingWriteInsideOwnStorage)
{
    CBuffer buffer = bytesOf({1, 2, 3, 4, 5, 6});
    // The source starts one byte after the destination. Indices 1 to 5 move to 0 to 4 and the last
    // byte stays, giving 2,3,4,5,6,6. The next write copies 3,4,5 from index 1 to index 2, where
    // source and destination overlap the other way round.
    buffer.write(0, buffer.getData() + 1, 5); // overlapping source: moved, not garbled
    EXPECT_EQ((std::vector<unsigned char>{2, 3, 4, 5, 6, 6}), contents(buffer));
    buffer.write(2, buffer.getData() + 1, 3);
    EXPECT_EQ((std::vector<unsigned char>{2, 3, 3, 4, 5, 6}), contents(buffer));
}

TEST(CBufferTest, AppendGrowsByExactlyTheCount)
{
    CBuffer buffer = bytesOf({9, 8});
    buffer.append(source, 3);
    EXPECT_EQ((std::vector<unsigned char>{9, 8, 1, 2, 3}), contents(buffer));
    // A null source with count 4 and a zero count both leave the length at 5.
    buffer.append(nullptr, 4);
    buffer.append(source, 0);
    EXPECT_EQ(5u, buffer.getLength());

    const CBuffer other = bytesOf({1, 2, 3, 4});
    // Offset 99 is far past the four-byte source, but with count 0 the call returns before
    // checking it.
    buffer.append(other, 0, 99); // count 0: nothing, not even the range test
    // Count 2 from offset 1 appends bytes 2 and 3.
    buffer.append(other, 2, 1);
    EXPECT_EQ((std::vector<unsigned char>{9, 8, 1, 2, 3, 2, 3}), contents(buffer));
    // Appending the whole of other adds four bytes, 7 + 4 = 11, and its last byte 4 lands at index
    // 10.
    buffer.append(other);
    EXPECT_EQ(11u, buffer.getLength());
    EXPECT_EQ(4, buffer.at(10));
}

TEST(CBufferTest, AppendOfOwnBytesCopiesBeforeFreeing)
{
    CBuffer buffer = bytesOf({1, 2, 3});
    // The source lies inside the array that the append must grow, so its bytes have to be read
    // before the old array goes away.
    buffer.append(buffer.getData() + 1, 2);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 2, 3}), contents(buffer));
}

TEST(CBufferTest, AppendBetweenBuffersWithoutStorageIsSelfAppend)
{
    CBuffer a;
    CBuffer b;
    // Neither buffer has storage, and the count is 0, so the call returns before any test.
    a.append(b); // count 0: nothing happens
    // With count 1, two buffers that both have null data are taken as the same storage, so the
    // self-append message is thrown.
    EXPECT_EQ("buffer cannot be appended to itself", thrownText([&] { a.append(b, 1, 0); }));
    // An empty source with storage is fine: nothing is appended.
    CBuffer c = zelutil::stringToBuffer("");
    // c has storage but no bytes, so nothing is appended and a keeps no storage at all.
    a.append(c);
    EXPECT_EQ(nullptr, a.getData());
}

TEST(CBufferTest, AtReturnsWritableReferenceAndCopiesAreIndependent)
{
    CBuffer original = bytesOf({1, 2, 3, 4});
    EXPECT_EQ(4, original.at(3));
    // The copy constructor and assignment each give an array of their own; writing through at() on
    // the copy leaves the original untouched.
    CBuffer copy(original);
    copy.at(0) = 99;
    EXPECT_EQ(1, original.at(0));
    EXPECT_EQ(99, copy.at(0));
    CBuffer assigned;
    assigned = original;
    assigned.at(1) = 77;
    EXPECT_EQ(2, original.at(1));
}

TEST(CBufferTest, EqualsDistinguishesNoStorageFromEmptyStorage)
{
    // Two buffers without storage are equal, but no storage and empty storage are unequal in
    // either order. CBuffer(size_t(0)) counts as empty storage, equal to stringToBuffer("").
    EXPECT_TRUE(CBuffer().equals(CBuffer()));
    EXPECT_FALSE(zelutil::stringToBuffer("").equals(CBuffer()));
    EXPECT_FALSE(CBuffer().equals(zelutil::stringToBuffer("")));
    EXPECT_TRUE(zelutil::stringToBuffer("").equals(CBuffer(size_t(0))));
    EXPECT_TRUE(bytesOf({5, 6}).equals(bytesOf({5, 6})));
    EXPECT_FALSE(bytesOf({5, 6}).equals(bytesOf({5, 7})));
    EXPECT_FALSE(bytesOf({5, 6}).equals(bytesOf({5, 6, 7})));
}

TEST(CBufferTest, StringToBufferCopiesBytesWithoutNul)
{
    // The explicit length keeps the embedded zero byte, so all four bytes are copied and no
    // terminator is added.
    const std::string text("a\0b\xFF", 4);
    const CBuffer buffer = zelutil::stringToBuffer(text);
    ASSERT_EQ(4u, buffer.getLength());
    EXPECT_EQ(0, std::memcmp(buffer.getData(), text.data(), 4));
    const CBuffer empty = zelutil::stringToBuffer("");
    // Even an empty string yields non-null storage.
    EXPECT_NE(nullptr, empty.getData());
    EXPECT_EQ(0u, empty.getLength());
}

TEST(CBufferTest, AssignCopiesOrLeavesNoStorage)
{
    CBuffer buffer = bytesOf({1, 2});
    buffer.assign(source, 3);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), contents(buffer));
    // A null source with a nonzero length drops the storage entirely. A real source with count 0
    // instead keeps non-null, empty storage.
    buffer.assign(nullptr, 5);
    EXPECT_EQ(nullptr, buffer.getData());
    EXPECT_EQ(0u, buffer.getLength());
    buffer.assign(source, 0);
    EXPECT_NE(nullptr, buffer.getData());
    EXPECT_EQ(0u, buffer.getLength());
}

TEST(CBufferTest, AssignFromInsideOwnStorageReadsBeforeFreeing)
{
    CBuffer buffer = bytesOf({1, 2, 3, 4, 5});
    // The three source bytes start two bytes into the buffer's own array and are read before the
    // array is replaced.
    buffer.assign(buffer.getData() + 2, 3);
    EXPECT_EQ((std::vector<unsigned char>{3, 4, 5}), contents(buffer));
    buffer.assign(buffer.getData(), buffer.getLength()); // itself: nothing happens
    EXPECT_EQ((std::vector<unsigned char>{3, 4, 5}), contents(buffer));
    // Any assign whose source is exactly getData() is a no-op, whatever the length, even 99 on a
    // three-byte buffer.
    buffer.assign(buffer.getData(), 2); // its own data, whatever the length: nothing happens
    EXPECT_EQ((std::vector<unsigned char>{3, 4, 5}), contents(buffer));
    buffer.assign(buffer.getData(), 99);
    EXPECT_EQ((std::vector<unsigned char>{3, 4, 5}), contents(buffer));
    // data + 1 with count 3 reaches index 3 of a three-byte buffer, so the call throws and leaves
    // the bytes alone.
    EXPECT_EQ("invalid buffer length specified", thrownText([&] { buffer.assign(buffer.getData() + 1, 3); }));
    EXPECT_EQ((std::vector<unsigned char>{3, 4, 5}), contents(buffer));
}

TEST(CBufferTest, SelfAssignmentKeepsStorage)
{
    CBuffer buffer = bytesOf({1, 2});
    const unsigned char* storage = buffer.getData();
    CBuffer& alias = buffer;
    // Self-assignment through a reference keeps the very same array rather than reallocating.
    buffer = alias;
    EXPECT_EQ(storage, buffer.getData());
    EXPECT_EQ((std::vector<unsigned char>{1, 2}), contents(buffer));
    CBuffer none;
    // Assigning a buffer without storage to another one leaves the target without storage.
    none = CBuffer();
    EXPECT_EQ(nullptr, none.getData());
}

TEST(CBufferTest, AttachAndAdoptTakeOwnership)
{
    // The pointer-and-length constructor and attach take over arrays made with new[]; the buffer
    // frees them, so the test deletes nothing itself.
    CBuffer adopted(new unsigned char[3]{7, 8, 9}, 3);
    EXPECT_EQ((std::vector<unsigned char>{7, 8, 9}), contents(adopted));
    adopted.attach(new unsigned char[2]{5, 6}, 2);
    EXPECT_EQ((std::vector<unsigned char>{5, 6}), contents(adopted));
    // A null pointer with length 5 gives length 0, and any at() on it throws.
    CBuffer nothing(nullptr, 5);
    EXPECT_EQ(0u, nothing.getLength());
    EXPECT_EQ("buffer index out of range", thrownText([&] { nothing.at(0); }));
}

// Attaching the buffer's own array must neither free it nor leave it owned twice (ASan build catches both).
TEST(CBufferTest, AttachOfOwnStorageKeepsItOnce)
{
    CBuffer buffer = bytesOf({1, 2, 3, 4});
    // Attaching its own array at the same length keeps it as is, and a shorter length only
    // shortens the buffer. A length of 3 after the buffer is down to 2 is rejected, and the length
    // stays 2.
    buffer.attach(buffer.getData(), 4);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}), contents(buffer));
    buffer.attach(buffer.getData(), 2);
    EXPECT_EQ((std::vector<unsigned char>{1, 2}), contents(buffer));
    EXPECT_EQ("invalid buffer length specified", thrownText([&] { buffer.attach(buffer.getData(), 3); }));
    EXPECT_EQ(2u, buffer.getLength());
}

TEST(CBufferTest, ClearAndZero)
{
    CBuffer buffer = bytesOf({1, 2, 3});
    // zero overwrites every byte in place. After clear there is no storage, and zero on that empty
    // buffer must not throw.
    buffer.zero();
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0}), contents(buffer));
    buffer.clear();
    EXPECT_EQ(nullptr, buffer.getData());
    EXPECT_EQ(0u, buffer.getLength());
    buffer.zero();
    // getClassName on a CBuffer reports "CZELObject".
    EXPECT_STREQ("CZELObject", buffer.getClassName());
}
