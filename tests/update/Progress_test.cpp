// Progress events of a job: the byte and text throttles (drops, not delays) on virtual time, and a download's
// progress as the HTTP client reports it.
#include "tests/update/UpdateTestSupport.h"
#include "util/SystemUtils.h"

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

class ProgressTest : public ExchangeTest {
protected:
    void advance(int64_t millis) { clock_.clock().advanceMillis(millis); }
};

} // namespace

TEST_F(ProgressTest, BytesArePostedAtMostEvery11Milliseconds)
{
    job->m_statusText = "Updating";
    job->setRange(1000);
    job->byteTxed(); // within the interval that setRange started: counted, not posted
    advance(10);
    job->byteTxed();
    EXPECT_TRUE(progress.received().empty());
    advance(1);
    job->byteTxed(); // 11 ms after setRange: posted with all three bytes
    advance(10);
    job->byteTxed();
    job->byteTxed();
    advance(1);
    job->byteTxed();

    const std::vector<Progress> events = progress.received();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(4242, events[0].id);
    EXPECT_EQ("Updating ", events[0].text);
    EXPECT_EQ(3, events[0].position);
    EXPECT_EQ(1000, events[0].maximum);
    EXPECT_EQ(6, events[1].position);
}

TEST_F(ProgressTest, TextsArePostedAtMostOnceASecondAndNeverLater)
{
    job->m_statusText = "Downloading";
    job->setRange(4096);
    advance(1000);
    job->setMessage("dropped");
    advance(1);
    job->setMessage("first");
    advance(11);
    job->byteTxed(); // a byte post counts for the text throttle too
    advance(1000);
    job->setMessage("dropped too");
    advance(1);
    job->setMessage("second");
    job->setPulse(true);
    job->setValue(77);

    const std::vector<Progress> events = progress.received();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ("Downloading<br>first", events[0].text);
    EXPECT_EQ(0, events[0].position);
    EXPECT_EQ(0, events[0].maximum);
    EXPECT_EQ("Downloading ", events[1].text);
    EXPECT_EQ("Downloading<br>second", events[2].text);
}

TEST_F(ProgressTest, ThrottlesSurviveTheClockWrapping)
{
    // The last post sits just below 2^32 ms; 20 ms later the low 32 bits have wrapped.
    job->m_lastPost = 0xFFFFFFF0u;
    job->m_position = 0;
    const int64_t wrapAt = int64_t(1) << 32;
    advance(wrapAt + 4 - zelutil::currentMillis());
    job->byteTxed();
    ASSERT_EQ(1u, progress.received().size());
}

TEST_F(ProgressTest, WithoutATargetNothingIsPosted)
{
    job->m_progressTarget = nullptr;
    job->setRange(10);
    advance(2000);
    job->byteTxed();
    job->setMessage("nobody listens");
    EXPECT_TRUE(progress.received().empty());
}

TEST_F(ProgressTest, DownloadReportsRangeAndKilobytes)
{
    // A 5000-byte file: the HTTP client announces the length (nothing posted: setRange starts the interval), and
    // on virtual time every piece arrives within the second, so no text passes the throttle either.
    server.script({ScriptedReply::file("pack.bin", std::string(5000, 'p'))});
    send(request(qorcode::pbRequest::CONTINUE));
    EXPECT_EQ(5000u, job->m_maximum);
    EXPECT_EQ(5000u, job->m_position);
    EXPECT_TRUE(progress.received().empty());
}
