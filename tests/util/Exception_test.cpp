/*
 * Checks the exception types and the cleanup stack. Exception keeps its message both as UTF-8 for
 * what() and as wide text for getMessage, cut at the first NUL, together with an integer code and
 * a class name. IOException is caught through Exception, Throwable and std::exception. The stack
 * tests track deletion order through a shared log to show when the stack deletes objects and when
 * it hands them back.
 */
#include "util/CleanupStack.h"
#include "util/Exception.h"
#include "util/IOException.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using zelutil::CZELObject;
using zelutil::Exception;
using zelutil::IOException;
using zelutil::Throwable;

TEST(ExceptionTest, CarriesMessageCodeAndClassName)
{
    const Exception e("buffer index out of range", -1);
    EXPECT_STREQ("buffer index out of range", e.what());
    EXPECT_STREQ(L"buffer index out of range", e.getMessage());
    EXPECT_EQ(-1, e.getCode());
    EXPECT_STREQ("Exception", e.getClassName());
}

TEST(ExceptionTest, NonAsciiMessageIsUtf8BytesAndSameWideText)
{
    // Built from UTF-8 bytes so that what() can be compared byte for byte with the same literal.
    const wxString text = wxString::FromUTF8("Verbindung gest\xC3\xB6rt \xE2\x82\xAC");
    const Exception e(text, 7);
    EXPECT_EQ(std::string("Verbindung gest\xC3\xB6rt \xE2\x82\xAC"), std::string(e.what()));
    EXPECT_EQ(text.ToStdWstring(), std::wstring(e.getMessage()));
    EXPECT_EQ(7, e.getCode());
}

TEST(ExceptionTest, MessageEndsAtFirstNul)
{
    // The explicit length of 12 keeps the embedded NUL and the text after it inside the wxString.
    const wxString text(L"before\0after", 12);
    const Exception e(text, 1);
    EXPECT_STREQ("before", e.what());
    EXPECT_STREQ(L"before", e.getMessage());
}

TEST(ExceptionTest, EmptyMessageStaysEmptyOnEveryCall)
{
    const Exception e("", 0);
    EXPECT_STREQ("", e.what());
    EXPECT_STREQ(L"", e.getMessage());
    // A second call must return the same empty text, not something built differently on later
    // calls.
    EXPECT_STREQ(L"", e.getMessage());
}

TEST(ExceptionTest, CopyBuildsItsOwnWideText)
{
    const IOException original(wxString::FromUTF8("Ger\xC3\xA4t"), -1);
    const wchar_t* originalWide = original.getMessage();
    const IOException copy(original);
    EXPECT_STREQ(originalWide, copy.getMessage());
    // A different pointer shows the copy owns its own wide buffer rather than sharing the
    // original's.
    EXPECT_NE(static_cast<const void*>(originalWide), static_cast<const void*>(copy.getMessage()));
    EXPECT_STREQ(original.what(), copy.what());
    EXPECT_EQ(-1, copy.getCode());
    EXPECT_STREQ("IOException", copy.getClassName());
}

TEST(ExceptionTest, IOExceptionIsCaughtByEveryBaseHandler)
{
    auto throwIO = [] { throw IOException("port closed", -1); };
    // The lambda throws a fresh exception on each call, so every handler check below starts from a
    // new throw.
    EXPECT_THROW(throwIO(), Exception);
    EXPECT_THROW(throwIO(), Throwable);
    try {
        throwIO();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ("port closed", e.what());
    }
    try {
        throwIO();
        FAIL();
    } catch (const Throwable& e) {
        EXPECT_STREQ("IOException", e.getClassName());
    }
}

namespace {

// Records the order in which objects are deleted.
class Tracked : public CZELObject {
public:
    // Holds the log by reference, so the log must outlive every Tracked object that is deleted
    // into it.
    Tracked(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Tracked() override { log.push_back(id); }

private:
    std::vector<int>& log;
    int id;
};

} // namespace

TEST(CleanupStackTest, DestroysBottomFirstAndSkipsNull)
{
    std::vector<int> deleted;
    zelutil::CleanupStack stack;
    stack.push(new Tracked(deleted, 1));
    stack.push(nullptr);
    stack.push(new Tracked(deleted, 2));
    // Objects are deleted in push order (1 before 2), and the null entry is passed over without
    // any effect.
    stack.popAndDestroyAll();
    EXPECT_EQ((std::vector<int>{1, 2}), deleted);
    EXPECT_EQ(0u, stack.size());
    // The stack reports its base class name.
    EXPECT_STREQ("CZELObject", stack.getClassName());
}

TEST(CleanupStackTest, PopHandsOwnershipBackAndDestructorDeletesTheRest)
{
    std::vector<int> deleted;
    Tracked* popped = new Tracked(deleted, 1);
    Tracked* second = new Tracked(deleted, 2);
    Tracked* third = new Tracked(deleted, 3);
    {
        zelutil::CleanupStack stack;
        stack.push(popped);
        // Hands popped back to the caller undeleted; this test deletes it itself at the end.
        stack.pop();
        stack.pop(); // empty: nothing happens
        stack.push(second);
        stack.push(third);
        // Releases second and third without deleting them, which the empty log confirms.
        stack.popAll();
        EXPECT_TRUE(deleted.empty());
        stack.push(new Tracked(deleted, 4));
        stack.push(new Tracked(deleted, 5));
    }
    EXPECT_EQ((std::vector<int>{4, 5}), deleted);
    delete popped;
    delete second;
    delete third;
}
